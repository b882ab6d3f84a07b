#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/wire_json.h"
#include "core/areas/agent_view.h"
#include "core/runtime/app_version.h"

Q_MOC_INCLUDE("core/areas/admin_gate.h")
Q_MOC_INCLUDE("core/areas/copy_jobs.h")
Q_MOC_INCLUDE("core/areas/customer_login.h")
Q_MOC_INCLUDE("core/areas/event_queue.h")
Q_MOC_INCLUDE("core/areas/launching.h")
Q_MOC_INCLUDE("core/areas/session_clock.h")
Q_MOC_INCLUDE("core/areas/topup_flow.h")
Q_MOC_INCLUDE("core/areas/update_watch.h")
Q_MOC_INCLUDE("core/steam/steam_link.h")
Q_MOC_INCLUDE("core/steam/steam_session.h")
Q_MOC_INCLUDE("core/catalogue/game_info_library.h")

namespace quillarene {

class AdminGate;
class AgentLink;
class AgentServices;
class ApiClient;
class AppLauncher;
class Clock;
class ConfigStore;
class CopiedGames;
class CopyJobs;
class CustomerAuth;
class CustomerLogin;
class DeviceSettings;
class EventQueue;
class GameLibrary;
class GameInfoLibrary;
class GameTransferServer;
class Launching;
class ProcessRunner;
class ProgramStarter;
class SessionClock;
class SteamLinkNotifier;
class SteamSession;
class SteamParts;
class SystemSampler;
class TalkCompanion;
class TalkInstaller;
class TalkPlugin;
class TelemetryExtra;
class Timer;
class TopupFlow;
class UpdateWatch;
struct AgentConfig;
struct AgentState;
struct CopyCommand;
struct CopyProgress;
struct DeviceSnapshot;
struct DiscoveredHub;
struct DiscoveryTarget;
struct HubConfig;
struct LaunchItem;
struct LaunchSpec;
struct PhoneLogin;
struct TopupStatus;
struct UpdateProgress;
struct WeatherInfo;
struct ControllerDeps;
enum class LinkStatus;

// The agent's business state as one facade over its areas: the session clock and view, the
// event queue, the admin gate, the customer login, top-up, copy jobs, the update watch and
// launching. It owns them, wires them to the hub link and to each other, and keeps the
// properties the screens used before the areas existed; each forwards its area's notify.
class AgentController : public QObject {
    Q_OBJECT
    Q_PROPERTY(quillarene::SessionClock* session READ session CONSTANT)
    Q_PROPERTY(quillarene::EventQueue* events READ events CONSTANT)
    Q_PROPERTY(quillarene::AdminGate* admin READ admin CONSTANT)
    Q_PROPERTY(quillarene::CustomerLogin* login READ login CONSTANT)
    Q_PROPERTY(quillarene::TopupFlow* topups READ topups CONSTANT)
    Q_PROPERTY(quillarene::CopyJobs* copies READ copies CONSTANT)
    Q_PROPERTY(quillarene::UpdateWatch* update READ update CONSTANT)
    Q_PROPERTY(quillarene::Launching* launching READ launching CONSTANT)

    Q_PROPERTY(quillarene::agent_view::AgentView view READ view NOTIFY viewChanged)
    Q_PROPERTY(QString viewName READ viewName NOTIFY viewChanged)
    Q_PROPERTY(bool online READ isOnline NOTIFY linkChanged)
    Q_PROPERTY(QString lockReason READ lockReasonText NOTIFY lockReasonChanged)
    Q_PROPERTY(QString gamenetName READ gamenetName NOTIFY namesChanged)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY namesChanged)
    Q_PROPERTY(QString toast READ toastText NOTIFY toastChanged)
    Q_PROPERTY(int tick READ tick NOTIFY tickChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool hasAdminPassword READ hasAdminPassword NOTIFY configChanged)
    Q_PROPERTY(bool canEnterWindows READ canEnterWindows NOTIFY configChanged)
    Q_PROPERTY(bool shell READ shell CONSTANT)
    Q_PROPERTY(QString logoUrl READ logoUrl NOTIFY logoChanged)
    Q_PROPERTY(QVariant remainingSeconds READ remainingValue NOTIFY timeChanged)
    Q_PROPERTY(qint64 playedSeconds READ playedSeconds NOTIFY timeChanged)
    Q_PROPERTY(QVariant balance READ balanceValue NOTIFY timeChanged)
    Q_PROPERTY(QString customer READ customerName NOTIFY customerChanged)
    Q_PROPERTY(int linkStatus READ linkStatusIndex NOTIFY linkChanged)
    Q_PROPERTY(QString updateStatus READ updateStatusText NOTIFY updateChanged)
    Q_PROPERTY(bool configured READ isConfigured NOTIFY configChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(QString phoneLoginCode READ phoneLoginCode NOTIFY phoneLoginChanged)
    Q_PROPERTY(QString phoneLoginUrl READ phoneLoginUrl NOTIFY phoneLoginChanged)
    Q_PROPERTY(QString phoneLoginError READ phoneLoginErrorText NOTIFY phoneLoginChanged)
    Q_PROPERTY(bool nationalIdPending READ nationalIdPending NOTIFY nationalIdChanged)
    Q_PROPERTY(QString nationalIdError READ nationalIdErrorText NOTIFY nationalIdChanged)
    // The screens' values: gadgets, or an empty variant when there is none.
    Q_PROPERTY(QVariant weather READ weatherValue NOTIFY weatherChanged)
    Q_PROPERTY(QVariant updateProgress READ updateProgressValue NOTIFY updateChanged)
    Q_PROPERTY(QVariant copyProgress READ copyProgressValue NOTIFY copyChanged)
    Q_PROPERTY(QString copyGameName READ copyGameNameText NOTIFY copyChanged)
    Q_PROPERTY(QString copySourceName READ copySourceNameText NOTIFY copyChanged)
    Q_PROPERTY(QVariant topup READ topupValue NOTIFY topupChanged)
    // The hub's name for this PC, empty without a hub state (the lock screen's device pill).
    Q_PROPERTY(QString deviceLabel READ deviceLabel NOTIFY namesChanged)
    // The host of the customer web site, named in the sign-in hints.
    Q_PROPERTY(QString webHost READ webHost CONSTANT)
    Q_PROPERTY(quillarene::SteamLinkNotifier* steamLink READ steamLink CONSTANT)
    // Steam for the settings and dashboard cards.
    Q_PROPERTY(quillarene::SteamSession* steam READ steam CONSTANT)
    Q_PROPERTY(QVariant steamStatus READ steamStatusValue NOTIFY steamChanged)
    Q_PROPERTY(bool steamBusy READ steamBusy NOTIFY steamChanged)
    Q_PROPERTY(QString steamError READ steamErrorText NOTIFY steamChanged)
    Q_PROPERTY(QString steamNotice READ steamNoticeText NOTIFY steamChanged)
    Q_PROPERTY(bool hasVaultKey READ hasVaultKey NOTIFY steamChanged)
    Q_PROPERTY(bool steamRemember READ steamRemember NOTIFY steamChanged)
    Q_PROPERTY(bool steamSaved READ steamSaved NOTIFY steamChanged)
    Q_PROPERTY(bool steamCloudSaved READ steamCloudSaved NOTIFY steamChanged)
    Q_PROPERTY(bool steamRestoring READ steamRestoring NOTIFY steamChanged)
    // The game catalogue and details the library and detail screens read; null without one.
    Q_PROPERTY(quillarene::GameInfoLibrary* gameInfo READ gameInfo CONSTANT)
public:
    static constexpr int kTickMs = 1000;
    static constexpr int kTelemetryMs = 30000;
    static constexpr int kExtraTimeoutMs = 25000;
    static constexpr int kExtrasMaxAgeMs = 90000;
    static constexpr int kMessageMs = 20000;
    static constexpr int kStateFileEveryTicks = 20;
    static constexpr int kTopupAnswerMs = 12000;
    static constexpr int kCopyCustomerPollMs = 5000;
    static constexpr int kCopyClearMs = 12000;

    explicit AgentController(ControllerDeps deps, QObject* parent = nullptr);
    ~AgentController() override;

    // Saves the configuration (done gets the failure, if any), then runs the timers and
    // connects the hub when paired.
    void start(std::function<void(std::optional<QString> error)> done);

    // The areas.
    SessionClock* session() const { return session_.get(); }
    EventQueue* events() const { return events_.get(); }
    AdminGate* admin() const { return admin_.get(); }
    CustomerLogin* login() const { return login_.get(); }
    TopupFlow* topups() const { return topups_.get(); }
    CopyJobs* copies() const { return copies_.get(); }
    UpdateWatch* update() const { return update_.get(); }
    Launching* launching() const { return launching_.get(); }
    TalkCompanion* talk() const { return talk_.get(); }

    // View and session clock.
    AgentView view() const;
    int viewIndex() const { return static_cast<int>(view()); }
    QString viewName() const { return agentViewName(view()); }
    bool isConfigured() const;
    bool hasAdminPassword() const;
    bool isTimeUp() const;
    std::optional<qint64> remainingSeconds() const;
    qint64 playedSeconds() const;
    std::optional<qint64> balance() const;
    QString gamenetName() const;
    QString deviceName() const;
    std::optional<WeatherInfo> weather() const;
    std::optional<QString> lockReason() const;
    QString lockReasonText() const;
    int tick() const;
    const std::optional<QString>& message() const;
    QString toastText() const;

    const AgentConfig& config() const { return *config_; }
    // The controller's time: screens run their timers on it, so tests move them too.
    Clock& clock() const { return clock_; }
    // The PC's process runner and a file of the data folder, for services made beside the
    // controller (the dashboard's hardware reader).
    ProcessRunner& runner() const { return runner_; }
    QString dataFilePath(const QString& name) const { return dataFile(name); }
    const std::optional<AgentState>& state() const;
    LinkStatus linkStatus() const { return linkStatus_; }
    bool isOnline() const;
    AgentLink* link() const { return link_.get(); }
    bool busy() const;
    bool shell() const { return shell_; }
    bool developer() const { return developer_; }
    bool adminMode() const;
    bool homeFlag() const;
    const std::optional<UpdateProgress>& updateProgress() const;
    const DeviceSnapshot& deviceSnapshot() const { return *deviceSnapshot_; }
    const std::optional<TopupStatus>& topup() const;
    std::vector<QJsonObject> queuedEvents() const;
    void setLastLaunchedName(std::optional<QString> name);

    // The launch list and launching.
    QList<LaunchItem> launchItems() const;
    QList<LaunchItem> recentItems() const;
    GameLibrary& library() { return library_; }
    // done gets nothing on success or the Persian reason.
    void launch(const LaunchItem& item, std::function<void(std::optional<QString>)> done);
    void refreshLaunchItems();

    QVariant remainingValue() const;
    QVariant weatherValue() const;
    QVariant updateProgressValue() const;
    QVariant copyProgressValue() const;
    QString copyGameNameText() const;
    QString copySourceNameText() const;
    QVariant topupValue() const;
    QString deviceLabel() const;
    QString webHost() const;
    SteamLinkNotifier* steamLink() const { return steamLink_.get(); }
    // Steam session handling.
    SteamSession* steam() const { return steam_.get(); }
    QVariant steamStatusValue() const;
    bool steamBusy() const;
    QString steamErrorText() const;
    QString steamNoticeText() const;
    bool hasVaultKey() const;
    bool steamRemember() const;
    bool steamSaved() const;
    bool steamCloudSaved() const;
    bool steamRestoring() const;
    Q_INVOKABLE void connectSteam();
    Q_INVOKABLE void disconnectSteam();
    Q_INVOKABLE void setSteamRemember(bool on);
    // The result goes to steamError or steamNotice as well.
    Q_INVOKABLE void forgetSteamEverywhere();
    Q_INVOKABLE void refreshSteamStatus();
    void startSteamPolling();
    GameInfoLibrary* gameInfo() const { return gameInfo_.get(); }
    QVariant balanceValue() const;
    QString customerName() const;
    int linkStatusIndex() const { return static_cast<int>(linkStatus_); }
    QString updateStatusText() const;
    // Customer login. Each road ends with done(true) when the hub took the ticket or the
    // national-id step opened, done(false) with error() set otherwise.
    const std::optional<QString>& error() const;
    QString errorText() const;
    void clearError();
    void requestOtp(const QString& phone, std::function<void(std::optional<QString>)> done);
    void loginWithOtp(const QString& phone, const QString& code, std::function<void(bool)> done);
    void loginWithPassword(const QString& identifier, const QString& password,
                           std::function<void(bool)> done);
    Q_INVOKABLE void startPhoneLogin();
    Q_INVOKABLE void cancelPhoneLogin();
    const std::optional<PhoneLogin>& phoneLogin() const;
    QString phoneLoginCode() const;
    QString phoneLoginUrl() const;
    const std::optional<QString>& phoneLoginError() const;
    QString phoneLoginErrorText() const;
    bool nationalIdPending() const;
    QString nationalIdErrorText() const;
    void submitNationalId(const QString& text, std::function<void(std::optional<QString>)> done);
    Q_INVOKABLE void cancelNationalId();
    CustomerAuth* auth() const;
    // Forgets the customer's tokens (unless kept) and Steam session details.
    void resetSession(bool keepTokens = false);

    // Top-up requests.
    void requestTopup(qint64 amount, const QString& via);
    Q_INVOKABLE void cancelTopup();
    Q_INVOKABLE void dismissTopup();

    // Asks the hub to end the customer's session; the hub's next state ends it.
    Q_INVOKABLE void logout();
    Q_INVOKABLE void goHome();
    Q_INVOKABLE void enterWindows();
    Q_INVOKABLE void endAdminMode();
    bool canEnterWindows() const;
    void showMessage(const QString& text);
    // The cached cafe logo as a file address, empty when none is cached.
    QString logoUrl() const;
    const std::optional<QString>& logoFile() const { return logoFile_; }
    void refreshLogo();
    static QString logoFileName(const QString& url);

    // Admin login: nothing on success, else the Persian reason. A record whose salt is not
    // hex gives the format error without counting a failure.
    void adminLogin(const QString& user, const QString& password,
                    std::function<void(std::optional<QString>)> done);
    void enterAdminFromHub();
    // Pairs with the hub at address:port; done gets nothing on success or the Persian reason.
    // While one pairing runs another is refused at once with the busy text.
    void pair(const QString& code, const QString& address, const QString& name, int port,
              std::function<void(std::optional<QString>)> done);
    // One LAN discovery round to the configured target; done gets the hubs unless context goes.
    void discoverHubs(QObject* context, std::function<void(const QList<DiscoveredHub>&)> done);

    // The hub side.
    // Replaces the hub link by a new one from the configuration; false when the stored secret
    // is not hex.
    bool connectHub();
    void disconnectHub();
    // What the hub link hands over; connected to the link, and called directly where a test
    // stands in for the hub.
    void onState(const AgentState& state);
    void onStatus(LinkStatus status);
    void onConfig(const HubConfig& config);
    void onCommand(const QJsonObject& command);
    void onFatal(const QString& reason);
    void queueEvent(const QString& kind, const QJsonObject& data);
    void flushEvents();
    void sendTelemetry();
    void gatherExtras(std::function<void()> done = {});
    // Built as a wire value so the doubles leave as doubles.
    std::optional<WireJson> telemetryData();

    // Device settings glue for the settings screen.
    void applyDeviceSettings(const DeviceSnapshot& snapshot);
    void resetMouse();
    void refreshDeviceSettings();

    // Game copies between cafe PCs.
    void runCopyJob(const CopyCommand& command);
    // The MiB/s the running copy is held to (0 = none).
    qint64 copyLimit() const;
    std::optional<QString> copyJobId() const;
    const std::optional<CopyProgress>& copyProgress() const;
    const std::optional<QString>& copyGameName() const;
    const std::optional<QString>& copySourceName() const;
    GameTransferServer* transferServer() const;
    void startTransferServer();
    QString copiedGamesFile() const;
    QList<QJsonObject> readCopiedGames() const;
    // False when the file does not hold it afterwards.
    bool registerCopiedGame(const QString& key, const QString& name, const QString& dir,
                            const LaunchSpec& spec);
    QList<LaunchItem> copiedGameItems() const;

    // Update handling.
    void requestUpdate();
    void setUpdateProgress(const UpdateProgress& progress, bool force = false);
    QString updaterLogTail() const;

    static qint64 currentRssMb();

signals:
    void viewChanged();
    void linkChanged();
    void lockReasonChanged();
    void namesChanged();
    void toastChanged();
    void tickChanged();
    void busyChanged();
    void configChanged();
    void logoChanged();
    void timeChanged();
    void customerChanged();
    void updateChanged();
    void errorChanged();
    void phoneLoginChanged();
    void nationalIdChanged();
    void weatherChanged();
    void copyChanged();
    void topupChanged();
    void steamChanged();
    // The device snapshot changed (read, or overlaid by a change).
    void deviceChanged();

private:
    QString dataFile(const QString& name) const;
    void makeAreas(ControllerDeps& deps);
    void saveConfig(std::function<void(bool, const QString&)> done = {});
    // The configuration changed: the areas that show it re-read it.
    void configUpdated();
    void systemPower(const QString& kind);
    void takeSessionSnapshot();
    void restoreSessionSnapshot();
    void setLinkStatus(LinkStatus status);
    void makeSteam(ControllerDeps& deps);
    // The session left active: the customer's tokens go, and Steam's session end starts.
    void endSteamSession();
    // Hands the launch list to the game information sync; its failures are ignored.
    void syncGameInfo();

    // Defaults for collaborators not handed in; declared first so they exist before use.
    std::unique_ptr<ProcessRunner> ownRunner_;
    std::unique_ptr<SystemSampler> ownSampler_;
    std::shared_ptr<SystemSampler> sharedSampler_;
    std::vector<std::shared_ptr<TelemetryExtra>> sharedExtras_;
    std::unique_ptr<DeviceSettings> ownDeviceSettings_;
    std::unique_ptr<AgentServices> ownServices_;
    std::unique_ptr<ProgramStarter> ownStarter_;
    std::unique_ptr<AppLauncher> ownLauncher_;
    std::unique_ptr<GameLibrary> ownLibrary_;
    std::unique_ptr<TalkInstaller> ownTalkInstaller_;
    std::shared_ptr<GameInfoLibrary> gameInfo_;
    ConfigStore& store_;
    Clock& clock_;
    ProcessRunner& runner_;
    SystemSampler& sampler_;
    std::vector<TelemetryExtra*> extras_;
    DeviceSettings& deviceSettings_;
    AgentServices& services_;
    GameLibrary& library_;
    ProgramStarter& starter_;
    AppLauncher& launcher_;
    TalkInstaller& talkInstaller_;
    std::function<QString()> dataDir_;
    std::function<void(const QString&, QObject*, std::function<void(std::optional<QByteArray>)>)>
        fetchImage_;
    bool developer_;
    bool shell_;
    std::unique_ptr<DiscoveryTarget> discovery_;
    bool pairing_ = false;

    std::unique_ptr<AgentConfig> config_;
    std::unique_ptr<AgentLink> link_;
    LinkStatus linkStatus_{};
    std::unique_ptr<WeatherInfo> weather_;
    std::unique_ptr<SteamLinkNotifier> steamLink_;
    std::optional<QString> logoFile_;
    std::unique_ptr<Timer> telemetryTimer_;
    std::vector<std::pair<QString, QJsonValue>> extraData_;  // in the order the extras gave
    std::optional<qint64> extrasAtMs_;
    bool collecting_ = false;
    std::unique_ptr<DeviceSnapshot> deviceSnapshot_;
    std::unique_ptr<DeviceSnapshot> sessionSnapshot_;  // null when none was taken

    // The areas; declared last so they go first, while what they hold still exists.
    std::unique_ptr<CopiedGames> copiedGames_;
    std::unique_ptr<EventQueue> events_;
    std::unique_ptr<SessionClock> session_;
    std::unique_ptr<AdminGate> admin_;
    std::unique_ptr<CustomerLogin> login_;
    std::unique_ptr<TopupFlow> topups_;
    std::unique_ptr<CopyJobs> copies_;
    std::unique_ptr<UpdateWatch> update_;
    std::unique_ptr<Launching> launching_;
    std::unique_ptr<TalkPlugin> talkPlugin_;
    std::unique_ptr<TalkCompanion> talk_;
    // The guard, vault, cleaner and probe the Steam session works with.
    std::unique_ptr<SteamParts> steamParts_;
    std::unique_ptr<SteamSession> steam_;
};

}  // namespace quillarene
