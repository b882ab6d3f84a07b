#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "base/process_runner.h"
#include "core/agent_services.h"
#include "core/api.h"
#include "core/config.h"
#include "core/device_settings.h"
#include "core/system_stats.h"
#include "core/telemetry_extra.h"
#include "game_share/app_launcher.h"
#include "game_share/game_copier.h"
#include "game_share/game_library.h"
#include "game_share/launch_item.h"
#include "game_share/program_starter.h"
#include "game_share/transfer_server.h"
#include "lan/agent_link.h"
#include "lan/models.h"
#include "lan/topup.h"
#include "lan/update_progress.h"
#include "lan/weather.h"

namespace quillarene {

// The screen the agent shows, in this order (the shell switches on the index).
enum class AgentView { home, setup, locked, active, admin };
QString agentViewName(AgentView view);

inline constexpr const char* kAppVersion = "1.18.2";

// The MiB/s a copy may use: the hub's figure, but at most 15 while a customer plays.
qint64 copySpeedLimit(qint64 lim, bool customerSession);

// Where a copy goes. Steam games: the order's folder or the Steam library with the most free
// space, into steamapps\common\<the source's folder>, with the app manifest beside it; other
// games: the order's folder itself. Nothing when no allowed folder comes out.
std::optional<CopyTarget> pickCopyTarget(const CopyCommand& command,
                                         const TransferManifest& manifest,
                                         const QStringList& steamRoots,
                                         const GameCopier::FreeBytes& freeBytes);

// Everything the controller works with, handed in so tests can pass fakes.
struct ControllerDeps {
    ConfigStore* store = nullptr;
    Clock* clock = &SystemClock::instance();
    ProcessRunner* runner = nullptr;
    SystemSampler* sampler = nullptr;
    std::vector<TelemetryExtra*> extras;
    DeviceSettings* deviceSettings = nullptr;
    AgentServices* services = nullptr;
    // The cloud client; without one every customer login answers the no-connection text.
    ApiClient* api = nullptr;
    // The launch list's scans and the launcher; built over the runner when not handed in.
    GameLibrary* library = nullptr;
    AppLauncher* launcher = nullptr;
    std::function<QString()> dataDir = agentDataDir;
    // Downloads an image (the cloud client's image fetch); nothing when it fails.
    std::function<void(const QString& url, QObject* context,
                       std::function<void(std::optional<QByteArray>)>)>
        fetchImage;
    bool developer = false;
    bool shell = false;
    // Where this PC serves its games to the cafe's other PCs.
    quint16 transferPort = GameTransferServer::kDefaultPort;
    QHostAddress transferBindAddress = QHostAddress(QHostAddress::AnyIPv4);
    // Settings of every copy this PC takes (the agent id and the PC's files are filled in).
    GameCopier::Options copier;
};

// The agent's business state: the hub link, the session, admin mode and the visible view.
// A change notifier: every change that a screen shows emits changed().
class AgentController : public QObject {
    Q_OBJECT
    Q_PROPERTY(int view READ viewIndex NOTIFY changed)
    Q_PROPERTY(QString viewName READ viewName NOTIFY changed)
    Q_PROPERTY(bool online READ isOnline NOTIFY changed)
    Q_PROPERTY(QString lockReason READ lockReasonText NOTIFY changed)
    Q_PROPERTY(QString gamenetName READ gamenetName NOTIFY changed)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY changed)
    Q_PROPERTY(QString toast READ toastText NOTIFY changed)
    Q_PROPERTY(int tick READ tick NOTIFY tickChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool hasAdminPassword READ hasAdminPassword NOTIFY changed)
    Q_PROPERTY(bool canEnterWindows READ canEnterWindows NOTIFY changed)
    Q_PROPERTY(bool shell READ shell CONSTANT)
    Q_PROPERTY(QString logoUrl READ logoUrl NOTIFY changed)
    Q_PROPERTY(QVariant remainingSeconds READ remainingValue NOTIFY changed)
    Q_PROPERTY(qint64 playedSeconds READ playedSeconds NOTIFY changed)
    Q_PROPERTY(QVariant balance READ balanceValue NOTIFY changed)
    Q_PROPERTY(QString customer READ customerName NOTIFY changed)
    Q_PROPERTY(int linkStatus READ linkStatusIndex NOTIFY changed)
    Q_PROPERTY(QString updateStatus READ updateStatusText NOTIFY changed)
    Q_PROPERTY(bool configured READ isConfigured NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(QString phoneLoginCode READ phoneLoginCode NOTIFY changed)
    Q_PROPERTY(QString phoneLoginUrl READ phoneLoginUrl NOTIFY changed)
    Q_PROPERTY(QString phoneLoginError READ phoneLoginErrorText NOTIFY changed)
    Q_PROPERTY(bool nationalIdPending READ nationalIdPending NOTIFY changed)
    Q_PROPERTY(QString nationalIdError READ nationalIdErrorText NOTIFY changed)
public:
    static constexpr int kTickMs = 1000;
    static constexpr int kTelemetryMs = 30000;
    static constexpr int kExtraTimeoutMs = 25000;
    static constexpr int kExtrasMaxAgeMs = 90000;
    static constexpr int kMessageMs = 20000;
    static constexpr int kStateFileEveryTicks = 20;

    explicit AgentController(ControllerDeps deps, QObject* parent = nullptr);
    ~AgentController() override;

    // Saves the configuration (done gets the failure, if any), then runs the timers and
    // connects the hub when paired.
    void start(std::function<void(std::optional<QString> error)> done);

    // View and session clock.
    AgentView view() const;
    int viewIndex() const { return static_cast<int>(view()); }
    QString viewName() const { return agentViewName(view()); }
    bool isConfigured() const { return config_.isConfigured(); }
    bool hasAdminPassword() const { return config_.admin.has_value(); }
    bool isTimeUp() const;
    std::optional<qint64> remainingSeconds() const;
    qint64 playedSeconds() const;
    std::optional<qint64> balance() const;
    QString gamenetName() const;
    QString deviceName() const;
    std::optional<WeatherInfo> weather() const;
    std::optional<QString> lockReason() const;
    QString lockReasonText() const { return lockReason().value_or(QString()); }
    int tick() const { return tick_; }
    const std::optional<QString>& message() const { return message_; }
    QString toastText() const { return message_.value_or(QString()); }

    const AgentConfig& config() const { return config_; }
    const std::optional<AgentState>& state() const { return state_; }
    LinkStatus linkStatus() const { return linkStatus_; }
    bool isOnline() const { return linkStatus_ == LinkStatus::online; }
    AgentLink* link() const { return link_.get(); }
    bool busy() const { return busy_; }
    bool shell() const { return shell_; }
    bool developer() const { return developer_; }
    bool adminMode() const { return adminMode_; }
    bool homeFlag() const { return homeFlag_; }
    const std::optional<UpdateProgress>& updateProgress() const { return updateProgress_; }
    const DeviceSnapshot& deviceSnapshot() const { return deviceSnapshot_; }
    const std::optional<TopupStatus>& topup() const { return topup_; }
    const std::vector<QJsonObject>& queuedEvents() const { return events_; }
    void setLastLaunchedName(std::optional<QString> name) { lastLaunchedName_ = std::move(name); }

    // The launch list and launching.
    QList<LaunchItem> launchItems() const { return library_.launchItems(config_.launchPolicy()); }
    QList<LaunchItem> recentItems() const { return library_.recentItems(config_.launchPolicy()); }
    GameLibrary& library() { return library_; }
    // done gets nothing on success or the Persian reason.
    void launch(const LaunchItem& item, std::function<void(std::optional<QString>)> done);
    void refreshLaunchItems() { library_.refreshLaunchItems(); }

    QVariant remainingValue() const;
    QVariant balanceValue() const;
    QString customerName() const;
    int linkStatusIndex() const { return static_cast<int>(linkStatus_); }
    QString updateStatusText() const;
    // Customer login. Each road ends with done(true) when the hub took the ticket or the
    // national-id step opened, done(false) with error() set otherwise.
    const std::optional<QString>& error() const { return lastError_; }
    QString errorText() const { return lastError_.value_or(QString()); }
    void clearError() { lastError_.reset(); }
    void requestOtp(const QString& phone, std::function<void(std::optional<QString>)> done);
    void loginWithOtp(const QString& phone, const QString& code, std::function<void(bool)> done);
    void loginWithPassword(const QString& identifier, const QString& password,
                           std::function<void(bool)> done);
    Q_INVOKABLE void startPhoneLogin();
    Q_INVOKABLE void cancelPhoneLogin();
    const std::optional<PhoneLogin>& phoneLogin() const { return phoneLogin_; }
    QString phoneLoginCode() const { return phoneLogin_ ? phoneLogin_->display() : QString(); }
    QString phoneLoginUrl() const { return phoneLogin_ ? phoneLogin_->url : QString(); }
    const std::optional<QString>& phoneLoginError() const { return phoneError_; }
    QString phoneLoginErrorText() const { return phoneError_.value_or(QString()); }
    bool nationalIdPending() const { return nationalIdToken_.has_value(); }
    QString nationalIdErrorText() const { return nationalIdError_.value_or(QString()); }
    void submitNationalId(const QString& text, std::function<void(std::optional<QString>)> done);
    Q_INVOKABLE void cancelNationalId();
    CustomerAuth* auth() const { return auth_.get(); }
    // Forgets the customer's tokens (unless kept) and Steam session details.
    void resetSession(bool keepTokens = false);

    // Top-up requests.
    void requestTopup(qint64 amount, const QString& via);
    Q_INVOKABLE void cancelTopup();
    Q_INVOKABLE void dismissTopup();
    static constexpr int kTopupAnswerMs = 12000;

    // Asks the hub to end the customer's session; the hub's next state ends it.
    Q_INVOKABLE void logout();
    Q_INVOKABLE void goHome();
    Q_INVOKABLE void enterWindows();
    Q_INVOKABLE void endAdminMode();
    bool canEnterWindows() const { return developer_ || !isConfigured(); }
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
    void pair(const QString& code, const QString& address, const QString& name, int port,
              std::function<void(std::optional<QString>)> done);

    // The hub side.
    // Replaces the hub link by a new one from the configuration; false when the stored secret
    // is not hex.
    bool connectHub();
    void disconnectHub();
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
    static constexpr int kCopyCustomerPollMs = 5000;
    static constexpr int kCopyClearMs = 12000;
    void runCopyJob(const CopyCommand& command);
    // The MiB/s the running copy is held to (0 = none).
    qint64 copyLimit() const;
    std::optional<QString> copyJobId() const {
        return copyCommand_ ? std::optional<QString>(copyCommand_->job) : std::nullopt;
    }
    const std::optional<CopyProgress>& copyProgress() const { return copyProgress_; }
    const std::optional<QString>& copyGameName() const { return copyGameName_; }
    const std::optional<QString>& copySourceName() const { return copySourceName_; }
    GameTransferServer* transferServer() const { return transferServer_.get(); }
    void startTransferServer();
    QString copiedGamesFile() const { return dataFile(QStringLiteral("copied-games.json")); }
    QList<QJsonObject> readCopiedGames() const;
    void registerCopiedGame(const QString& key, const QString& name, const QString& dir,
                            const LaunchSpec& spec);
    QList<LaunchItem> copiedGameItems() const;

    // Update handling.
    void requestUpdate();
    void setUpdateProgress(const UpdateProgress& progress, bool force = false);
    QString updaterLogTail() const;

    static qint64 currentRssMb();

signals:
    void changed();
    void tickChanged();

private:
    friend class AgentControllerTest;
    QString dataFile(const QString& name) const;
    qint64 elapsedSeconds() const;
    void onTick();
    void writeStateFile();
    void saveConfig(std::function<void(bool, const QString&)> done = {});
    void onState(const AgentState& state);
    void onStatus(LinkStatus status);
    void onConfig(const HubConfig& config);
    void onCommand(const QJsonObject& command);
    void onFatal(const QString& reason);
    void systemPower(const QString& kind);
    void takeSessionSnapshot();
    void restoreSessionSnapshot();
    void startExplorer();
    void watchLaunched(const std::shared_ptr<StartedProcess>& process);
    using TokenStep = std::function<void(QObject*, ApiCallback<TokenPair>)>;
    void loginWith(TokenStep step, std::function<void(bool)> done);
    void completeLogin(const QString& token, const QString& gamenetId,
                       std::function<void(ApiResult<bool>)> done);
    void failLogin(const QString& text, std::function<void(bool)> done);
    void newPhoneCode();
    void pollPhone();
    void setTopup(TopupStatus status);
    void emitCopy(const CopyProgress& progress);
    void copyWaitForCustomer();
    void copyAfterWait();
    void copyRun(const QStringList& steamRoots);
    void copyFinished(const CopyOutcome& outcome);
    void endCopyJob();
    void cancelCopyJob(const QString& job);
    bool sessionActive() const { return state_ && state_->mode == AgentMode::active; }
    std::optional<ShareableGame> shareable(const QString& key) const;
    void updaterTaskExists(std::function<void(bool)> done);
    void startUpdateWatch();
    void stopUpdateWatch();
    void updateWatchTick();
    void restoreUpdateAfterRestart();

    // Defaults for collaborators not handed in; declared first so they exist before use.
    std::unique_ptr<ProcessRunner> ownRunner_;
    std::unique_ptr<SystemSampler> ownSampler_;
    std::unique_ptr<DeviceSettings> ownDeviceSettings_;
    std::unique_ptr<AgentServices> ownServices_;
    std::unique_ptr<ProgramStarter> ownStarter_;
    std::unique_ptr<AppLauncher> ownLauncher_;
    std::unique_ptr<GameLibrary> ownLibrary_;
    ConfigStore& store_;
    Clock& clock_;
    ProcessRunner& runner_;
    SystemSampler& sampler_;
    std::vector<TelemetryExtra*> extras_;
    DeviceSettings& deviceSettings_;
    AgentServices& services_;
    GameLibrary& library_;
    AppLauncher& launcher_;
    std::function<QString()> dataDir_;
    std::function<void(const QString&, QObject*, std::function<void(std::optional<QByteArray>)>)>
        fetchImage_;
    bool developer_;
    bool shell_;

    AgentConfig config_;
    std::unique_ptr<AgentLink> link_;
    std::optional<AgentState> state_;
    std::optional<qint64> stateAtMs_;  // monotonic
    std::optional<AgentMode> lastMode_;
    LinkStatus linkStatus_ = LinkStatus::disconnected;
    bool adminMode_ = false;
    bool homeFlag_ = false;
    bool busy_ = false;
    std::optional<QString> message_;
    std::optional<qint64> messageUntilMs_;
    std::optional<WeatherInfo> weather_;
    std::optional<QString> logoFile_;
    std::vector<QJsonObject> events_;
    int tickCounter_ = 0;
    int tick_ = 0;
    bool timeUp_ = false;
    std::unique_ptr<Timer> tickTimer_;
    std::unique_ptr<Timer> telemetryTimer_;

    std::optional<TopupStatus> topup_;
    int topupCounter_ = 0;
    ApiClient* api_ = nullptr;
    std::unique_ptr<CustomerAuth> auth_;
    std::optional<QString> lastError_;
    std::optional<PhoneLogin> phoneLogin_;
    std::optional<QString> phoneError_;
    std::unique_ptr<Timer> pollTimer_;
    bool polling_ = false;
    int renewals_ = 0;
    std::optional<QString> nationalIdToken_;
    std::optional<QString> nationalIdError_;
    std::unique_ptr<Timer> nationalIdTimer_;
    bool otpRequestRunning_ = false;
    std::vector<std::pair<QString, QJsonValue>> extraData_;  // in the order the extras gave
    std::optional<qint64> extrasAtMs_;
    bool collecting_ = false;
    std::optional<QString> lastLaunchedName_;
    std::shared_ptr<StartedProcess> launchedProcess_;

    DeviceSnapshot deviceSnapshot_;
    std::optional<DeviceSnapshot> sessionSnapshot_;

    quint16 transferPort_;
    QHostAddress transferBindAddress_;
    GameCopier::Options copierOptions_;
    std::unique_ptr<GameTransferServer> transferServer_;
    std::optional<QByteArray> transferSecret_;  // the secret held when the server started
    std::optional<CopyCommand> copyCommand_;    // the running job's order
    std::shared_ptr<CopyCancel> copyCancel_;
    std::optional<CopyProgress> copyProgress_;
    std::optional<QString> copyGameName_;
    std::optional<QString> copySourceName_;
    std::unique_ptr<Timer> copyClearTimer_;
    std::unique_ptr<Timer> copyWaitTimer_;
    std::unique_ptr<GameCopier> copier_;

    std::optional<UpdateProgress> updateProgress_;
    std::unique_ptr<Timer> updateWatch_;
    std::optional<QDateTime> updateRequestedAt_;
    std::optional<qint64> updateSentAtMs_;
};

}  // namespace quillarene
