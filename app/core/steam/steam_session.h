#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "core/cloud/api.h"
#include "core/steam/agent_services.h"
#include "core/steam/steam_link.h"

namespace quillarene {

class Clock;
class SessionCleaner;
class SteamAccountGuard;
class SteamLinkProbe;
class SteamVault;
class Timer;
struct AgentConfig;

// What one ended session hands to its own end-of-session work.
struct SteamSessionEnd {
    std::optional<TokenPair> tokens;
    bool remember = false;
    std::optional<QString> vaultId;
    std::optional<QByteArray> vaultKey;
};

// The controller's side of Steam: the customer's saved sign-in across sessions, the Steam
// state the screens show and the customer's Steam actions. All work on the PC's Steam (session
// end, restore, connect, sign-out) runs through one serial queue, so one customer's work never
// meets the next customer's Steam.
class SteamSession : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 20'000;
    static constexpr int kRefreshMs = 15'000;
    static constexpr int kConnectWatchMs = 4'000;
    static constexpr int kConnectWatchTicks = 45;
    // The session end's steps before the wipe (status, cleaner, capture, upload) get at most
    // this long; the wipe runs after them in any case.
    static constexpr int kEndBeforeWipeMs = 150'000;
    // The wipe's own bound; with the one above the whole session end stays within kEndBoundMs.
    static constexpr int kWipeBoundMs = 150'000;
    static constexpr int kEndBoundMs = kEndBeforeWipeMs + kWipeBoundMs;

    struct Deps {
        Clock& clock;
        SteamAccountGuard& guard;
        const SteamVault& vault;
        SessionCleaner& cleaner;
        SteamLinkProbe& probe;
        SteamLinkNotifier& link;
        ApiClient* api = nullptr;
        const AgentConfig& config;
        bool developer = false;
        // The signed-in customer's tokens.
        std::function<CustomerAuth*()> auth;
        std::function<bool()> adminMode;
        std::function<bool()> sessionActive;
        std::function<void(const QString& kind, const QJsonObject& data)> queueEvent;
        qint64 ownPid = 0;
    };
    explicit SteamSession(Deps deps, QObject* parent = nullptr);
    ~SteamSession() override;

    // The fields the screens read.
    const SteamStatus& steamStatus() const { return status_; }
    SteamLinkNotifier& link() { return deps_.link; }
    bool steamChecking() const { return checking_; }
    bool steamBusy() const { return busy_; }
    const std::optional<QString>& steamError() const { return error_; }
    const std::optional<QString>& steamNotice() const { return notice_; }
    const std::optional<QString>& vaultId() const { return vaultId_; }
    bool hasVaultKey() const { return vaultKey_.has_value(); }
    bool steamRemember() const { return remember_; }
    bool steamSaved() const { return saved_; }
    bool steamCloudSaved() const { return cloudSaved_; }
    bool steamRestoring() const { return restoring_; }
    // Queued jobs, the running one included.
    int queuedWork() const { return int(queue_.size()) + (working_ ? 1 : 0); }

    // The login's step before the ticket; done always comes.
    void prepareSteam(const QString& accessToken, std::function<void()> done);
    // Clears the vault fields (not the status, link or notices).
    void resetSession();
    // Takes what the ended session's work needs and clears it here, stopping the refresh.
    SteamSessionEnd takeSessionEnd(const std::optional<TokenPair>& tokens);
    void restoreSteam();
    void endSteamSession(SteamSessionEnd ended);
    void startSteamPolling();
    void checkSteamLink();
    void refreshSteamStatus(std::function<void()> done = {});

    void connectSteam(std::function<void()> done = {});
    void disconnectSteam(std::function<void()> done = {});
    void setSteamRemember(bool on);
    void forgetSteamEverywhere(std::function<void(std::optional<QString>)> done = {});

    // The hooks the customer login calls, the rest forwarded to the given services.
    AgentServices& servicesOver(AgentServices& inner);

signals:
    void changed();

private:
    using Job = std::function<void(std::function<void()> finished)>;
    void enqueue(Job job);
    void runNext();
    void startSteamRefresh();
    void stopTimer(std::unique_ptr<Timer>& timer);
    void setError(std::optional<QString> error);
    bool saving() const;
    void endWork(std::shared_ptr<SteamSessionEnd> ended, std::function<void()> finished);
    void restoreWork(quint64 generation, std::function<void()> finished);

    Deps deps_;
    SteamStatus status_ = SteamStatus::none();
    std::unique_ptr<Timer> pollTimer_;
    bool checking_ = false;
    bool busy_ = false;
    std::optional<QString> error_;
    std::optional<QString> notice_;
    std::unique_ptr<Timer> connectTimer_;
    int connectTicks_ = 0;
    std::optional<QString> vaultId_;
    std::optional<QByteArray> vaultKey_;
    std::optional<QByteArray> cloudBlob_;
    bool remember_ = false;
    bool saved_ = false;
    bool cloudSaved_ = false;
    bool restoring_ = false;
    std::unique_ptr<Timer> refreshTimer_;
    // Bumped when opening Steam stops the session's refresh; a restore finishing later leaves
    // it stopped.
    quint64 refreshEpoch_ = 0;
    // Bumped whenever a session's Steam details are dropped; work of an older one stops.
    quint64 generation_ = 0;
    std::deque<Job> queue_;
    bool working_ = false;
    std::unique_ptr<AgentServices> services_;
};

}  // namespace quillarene
