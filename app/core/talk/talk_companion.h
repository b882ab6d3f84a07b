#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace quillarene {

class AgentLink;
class Clock;
class CustomerAuth;
class EventQueue;
class GameLibrary;
class SessionClock;
class TalkInstaller;
class TalkPlugin;
struct TalkInstallResult;

// What a plug-in progress report carries besides its stage and percentage.
struct PluginReport {
    std::optional<QString> message;
    std::optional<QString> version;
    bool terminal = false;
};

// The controller's talk glue: opening the companion for the signed-in customer, and its
// installation on the hub's order, reported to the hub as "plugin-progress".
class TalkCompanion : public QObject {
public:
    static constexpr qint64 kSessionPollMs = 5000;

    struct Deps {
        Clock& clock;
        TalkPlugin& plugin;
        TalkInstaller& installer;
        GameLibrary& library;
        SessionClock& session;
        EventQueue& events;
        std::function<AgentLink*()> link;
        std::function<CustomerAuth*()> auth;
        bool developer = false;
    };

    explicit TalkCompanion(Deps deps, QObject* parent = nullptr);

    // done gets nothing once the companion started, else the Persian reason.
    void openTalk(std::function<void(std::optional<QString>)> done);
    // The hub's "plugin-install" for "talk". Nothing in developer mode or while one runs.
    void installTalk();
    bool installing() const { return installing_; }

    // Terminal reports wait in the event queue; running ones go directly, or not at all.
    void pluginProgress(const QString& stage, int percent, const PluginReport& report = {});

    // The customer's session ended (and at start-up): no session file outlives it.
    void removeSessionFiles();

private:
    void installWhenIdle();
    void installed(const std::optional<TalkInstallResult>& result);

    Deps deps_;
    bool installing_ = false;
};

}  // namespace quillarene
