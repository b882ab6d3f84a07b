#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/runtime/config_saver.h"
#include "game_share/library/launch_item.h"

namespace quillarene {

class AppLauncher;
class GameLibrary;
class SessionClock;
class StartedProcess;
struct AgentConfig;

// The launch list and starting its items: the recent list, the app name for telemetry, and
// the home launcher's return when a game ends in shell mode.
class Launching : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lastLaunchedName READ lastLaunchedNameText NOTIFY launchedChanged)
public:
    struct Deps {
        AppLauncher& launcher;
        GameLibrary& library;
        AgentConfig& config;
        SessionClock& session;
        ConfigSaver save;
        bool shell = false;
        // Starts the talk companion for the signed-in customer: nothing, or the Persian reason.
        std::function<void(std::function<void(std::optional<QString>)>)> openTalk;
    };
    explicit Launching(Deps deps, QObject* parent = nullptr);
    ~Launching() override;

    QList<LaunchItem> launchItems() const;
    QList<LaunchItem> recentItems() const;
    void refreshLaunchItems();
    // done gets nothing on success or the Persian reason.
    void launch(const LaunchItem& item, std::function<void(std::optional<QString>)> done);
    // The session ended: a game still running no longer brings the launcher back.
    void forgetProcess() { launchedProcess_.reset(); }

    const std::optional<QString>& lastLaunchedName() const { return lastLaunchedName_; }
    QString lastLaunchedNameText() const { return lastLaunchedName_.value_or(QString()); }
    void setLastLaunchedName(std::optional<QString> name);

signals:
    void launchedChanged();
    // The launch list changed (a scan finished).
    void itemsChanged();

private:
    void launched(const LaunchItem& item, const std::shared_ptr<StartedProcess>& process);
    void watchLaunched(const std::shared_ptr<StartedProcess>& process);

    Deps deps_;
    std::optional<QString> lastLaunchedName_;
    std::shared_ptr<StartedProcess> launchedProcess_;
};

}  // namespace quillarene
