#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "core/runtime/config_saver.h"

namespace quillarene {

class Clock;
class EventQueue;
class SessionClock;
struct AgentConfig;

// The way out of the kiosk: the admin login with its lock-out, admin mode from the hub, and
// entering Windows (shell mode starts Explorer for the admin).
class AdminGate : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool adminMode READ adminMode NOTIFY adminModeChanged)
    Q_PROPERTY(bool hasAdminPassword READ hasAdminPassword NOTIFY recordChanged)
    Q_PROPERTY(bool canEnterWindows READ canEnterWindows NOTIFY recordChanged)
    Q_PROPERTY(bool shell READ shell CONSTANT)
public:
    struct Deps {
        AgentConfig& config;
        Clock& clock;
        EventQueue& events;
        SessionClock& session;
        ConfigSaver save;
        bool developer = false;
        bool shell = false;
    };
    explicit AdminGate(Deps deps, QObject* parent = nullptr);

    // Nothing on success, else the Persian reason. A record whose salt is not hex gives the
    // format error without counting a failure.
    void adminLogin(const QString& user, const QString& password,
                    std::function<void(std::optional<QString>)> done);
    void enterFromHub();
    void endAdminMode();
    void enterWindows();

    bool adminMode() const { return adminMode_; }
    bool hasAdminPassword() const;
    bool canEnterWindows() const;
    bool shell() const { return deps_.shell; }
    // Re-reads the configuration after it changed.
    void publish();

signals:
    void adminModeChanged();
    void recordChanged();

private:
    void setAdminMode(bool admin);
    void startExplorer();

    Deps deps_;
    bool adminMode_ = false;
    bool shownRecord_ = false;
    bool shownCanEnter_ = false;
};

}  // namespace quillarene
