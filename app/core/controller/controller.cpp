// The controller's construction, the wiring of its areas, start-up, pairing and the logo.
#include "core/controller/controller.h"
#include "core/steam/steam_link.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include "base/atomic_file.h"
#include "base/platform.h"
#include "base/process_runner.h"
#include "core/areas/admin_gate.h"
#include "core/areas/copied_games.h"
#include "core/areas/copy_jobs.h"
#include "core/areas/customer_login.h"
#include "core/areas/event_queue.h"
#include "core/areas/launching.h"
#include "core/areas/session_clock.h"
#include "core/areas/topup_flow.h"
#include "core/areas/update_watch.h"
#include "core/catalogue/game_info_library.h"
#include "core/cloud/endpoints.h"
#include "core/controller/controller_deps.h"
#include "core/pc/system_memory_posix.h"
#include "core/pc/system_memory_win32.h"
#include "core/pc/system_stats.h"
#include "core/platform/device_settings.h"
#include "core/runtime/config.h"
#include "core/runtime/core_texts.h"
#include "core/steam/agent_services.h"
#include "core/steam/steam_parts.h"
#include "core/steam/steam_session.h"
#include "core/talk/talk_companion.h"
#include "core/talk/talk_installer.h"
#include "core/talk/talk_plugin.h"
#include "game_share/library/app_launcher.h"
#include "game_share/library/game_library.h"
#include "game_share/library/program_starter.h"
#include "lan/agent_link.h"
#include "lan/discovery.h"
#include "lan/weather.h"

namespace quillarene {

// Members are initialised in the order the header declares them, whatever order this list has. The
// own… holders come first there, so a fallback can be stored in one while the reference after it
// is being bound. The same order lets library_ and talkInstaller_ use deps.dataDir before dataDir_
// moves it away, and lets launcher_ rely on starter_. The store and the clock have no fallback and
// must be handed in. Collaborators passed as plain pointers are borrowed and have to outlive the
// controller.
AgentController::AgentController(ControllerDeps deps, QObject* parent)
    : QObject(parent),
      gameInfo_(std::move(deps.gameInfo)),
      store_(*deps.store),
      clock_(*deps.clock),
      runner_(deps.runner ? *deps.runner : *(ownRunner_ = std::make_unique<QtProcessRunner>())),
      sampler_(deps.sampler        ? *deps.sampler
               : deps.ownedSampler ? *deps.ownedSampler
                                   : *(ownSampler_ = std::make_unique<NullSystemSampler>())),
      extras_(std::move(deps.extras)),
      deviceSettings_(deps.deviceSettings
                          ? *deps.deviceSettings
                          : *(ownDeviceSettings_ = makeDeviceSettings(deps.developer))),
      services_(deps.services ? *deps.services
                              : *(ownServices_ = std::make_unique<AgentServices>())),
      library_(deps.library ? *deps.library
                            : *(ownLibrary_ = std::make_unique<GameLibrary>(
                                    runner_, clock_, PcFiles::fromEnvironment(),
                                    QDir(deps.dataDir()).filePath(QStringLiteral("icons"))))),
      starter_(deps.starter ? *deps.starter
                            : *(ownStarter_ = std::make_unique<QtProgramStarter>())),
      launcher_(deps.launcher ? *deps.launcher
                              : *(ownLauncher_ = std::make_unique<AppLauncher>(starter_))),
      talkInstaller_(deps.talkInstaller ? *deps.talkInstaller
                                        : *(ownTalkInstaller_ = std::make_unique<TalkInstaller>(
                                                TalkInstaller::Options{.dataDir = deps.dataDir},
                                                clock_, runner_))),
      dataDir_(std::move(deps.dataDir)),
      fetchImage_(std::move(deps.fetchImage)),
      developer_(deps.developer),
      shell_(deps.shell),
      discovery_(std::make_unique<DiscoveryTarget>(deps.discovery)),
      config_(std::make_unique<AgentConfig>(store_.load())),
      linkStatus_(LinkStatus::disconnected),
      steamLink_(std::make_unique<SteamLinkNotifier>()),
      deviceSnapshot_(std::make_unique<DeviceSnapshot>()) {
    // sampler_ is only a reference, so when it was bound to the owned sampler this share keeps
    // that object alive after deps is gone. With a borrowed sampler the owned one was not chosen
    // and is not kept.
    if (!deps.sampler) sharedSampler_ = deps.ownedSampler;
    // Empty entries are dropped, so this loop adds no null to extras_. Owned extras follow the
    // borrowed ones.
    for (const auto& extra : deps.ownedExtras)
        if (extra) {
            // The share is what keeps the raw pointer in extras_ valid, so the two lists must be
            // changed together.
            sharedExtras_.push_back(extra);
            extras_.push_back(extra.get());
        }
    // The gameInfo, extras and dataDir fields of deps have been moved out by now; the areas have
    // to use the members instead.
    makeAreas(deps);
    connect(&library_, &GameLibrary::inventoryChanged, this,
            [this](const QJsonObject& data) { queueEvent(QStringLiteral("inventory"), data); });
    connect(&library_, &GameLibrary::steamItemsScanned, this, [this] { syncGameInfo(); });
    // The library asks for the copied games through this callback when it needs them, so it sees
    // the current list. The callback dereferences copiedGames_, which is why it is installed after
    // makeAreas.
    library_.setCopiedGames([this] { return copiedGames_->items(); });
    // A library of its own looks for the companion where the launcher starts it from.
    if (ownLibrary_) library_.setTalkLocator([this] { return talkPlugin_->locate(); });
}

// Runs after each Steam scan the library reports. The services sync regardless; the game
// information gets the launch list as it stands now, and is skipped when the controller was built
// without one.
void AgentController::syncGameInfo() {
    services_.syncGameInfo();
    if (gameInfo_) gameInfo_->sync(launchItems());
}

// Builds the areas in dependency order: admin, copies, update, launching and talk take references
// to areas made earlier, so moving one up would dereference a null pointer. The header declares
// those users after what they use, so destruction runs the other way round and no reference
// dangles. Things that change later, or are built later, are passed as callbacks.
void AgentController::makeAreas(ControllerDeps& deps) {
    // Areas get a way to ask for the link, not the link itself: it is null before the first
    // connection and is replaced on reconnecting, so a stored pointer would go stale.
    auto link = [this] { return link_.get(); };
    auto save = [this](SaveDone done) { saveConfig(std::move(done)); };
    auto sessionActive = [this] { return session_->isActive(); };
    // The login below dereferences steam_, so this comes first. No area exists yet at this point,
    // so callbacks set up in there may reach for the areas only later.
    makeSteam(deps);

    copiedGames_ = std::make_unique<CopiedGames>(
        [this] { return copiedGamesFile(); },
        [this]() -> const PcFiles& { return library_.steamLibrary().files(); });
    events_ = std::make_unique<EventQueue>(clock_, link, this);
    // The session clock and other areas hold a reference to the AgentConfig object. Later changes
    // must therefore assign into *config_; replacing the pointer would leave them with a destroyed
    // object.
    session_ = std::make_unique<SessionClock>(
        clock_, *config_, [this] { return dataFile(QStringLiteral("state.json")); }, this);
    admin_ = std::make_unique<AdminGate>(
        AdminGate::Deps{*config_, clock_, *events_, *session_, save, developer_, shell_}, this);
    login_ = std::make_unique<CustomerLogin>(
        CustomerLogin::Deps{
            clock_, deps.api, steam_->servicesOver(services_), *config_, link,
            [this] { return deviceName() + QStringLiteral(" · ") + gamenetName(); }},
        this);
    topups_ = std::make_unique<TopupFlow>(clock_, link, sessionActive, this);
    // The copier is moved out of deps here, so nothing further down can use deps.copier.
    copies_ = std::make_unique<CopyJobs>(
        CopyJobs::Deps{clock_, *config_, library_, *events_, *copiedGames_, link, sessionActive,
                       std::move(deps.copier), deps.transferPort, deps.transferBindAddress,
                       developer_},
        this);
    update_ = std::make_unique<UpdateWatch>(
        UpdateWatch::Deps{clock_, runner_, *events_,
                          [this](const QString& name) { return dataFile(name); },
                          [this](const QString& text) { showMessage(text); }, developer_},
        this);
    talkPlugin_ = std::make_unique<TalkPlugin>(
        TalkPlugin::Deps{dataDir_, starter_, runner_, clock_,
                         [this]() -> const PcFiles& { return library_.steamLibrary().files(); },
                         developer_},
        this);
    talk_ = std::make_unique<TalkCompanion>(
        TalkCompanion::Deps{clock_, *talkPlugin_, talkInstaller_, library_, *session_, *events_,
                            link, [this] { return login_->auth(); }, developer_},
        this);
    // Opening the talk companion goes through a callback, so launching needs no reference to
    // talk_, which is declared after it and destroyed before it.
    launching_ = std::make_unique<Launching>(
        Launching::Deps{launcher_, library_, *config_, *session_, save, shell_,
                        [this](std::function<void(std::optional<QString>)> done) {
                            talk_->openTalk(std::move(done));
                        }},
        this);

    // The gate is built with the session, not the reverse, so the session learns of admin mode
    // only through this connection; without it the view would not follow an admin login.
    connect(admin_.get(), &AdminGate::adminModeChanged, this,
            [this] { session_->setAdminMode(admin_->adminMode()); });
    // hasAdminPassword and canEnterWindows notify through configChanged, so a changed admin record
    // has to raise that signal.
    connect(admin_.get(), &AdminGate::recordChanged, this, &AgentController::configChanged);
    connect(session_.get(), &SessionClock::viewChanged, this, &AgentController::viewChanged);
    connect(session_.get(), &SessionClock::lockReasonChanged, this,
            &AgentController::lockReasonChanged);
    connect(session_.get(), &SessionClock::namesChanged, this, &AgentController::namesChanged);
    connect(session_.get(), &SessionClock::customerChanged, this,
            &AgentController::customerChanged);
    connect(session_.get(), &SessionClock::toastChanged, this, &AgentController::toastChanged);
    connect(session_.get(), &SessionClock::tickChanged, this, &AgentController::tickChanged);
    connect(session_.get(), &SessionClock::timeChanged, this, &AgentController::timeChanged);
    connect(login_.get(), &CustomerLogin::busyChanged, this, &AgentController::busyChanged);
    connect(login_.get(), &CustomerLogin::errorChanged, this, &AgentController::errorChanged);
    connect(login_.get(), &CustomerLogin::phoneLoginChanged, this,
            &AgentController::phoneLoginChanged);
    connect(login_.get(), &CustomerLogin::nationalIdChanged, this,
            &AgentController::nationalIdChanged);
    connect(update_.get(), &UpdateWatch::progressChanged, this, &AgentController::updateChanged);
    // The copied game's names and its progress share one notify signal, so both of the area's
    // signals lead to it.
    connect(copies_.get(), &CopyJobs::jobChanged, this, &AgentController::copyChanged);
    connect(copies_.get(), &CopyJobs::progressChanged, this, &AgentController::copyChanged);
    connect(topups_.get(), &TopupFlow::statusChanged, this, &AgentController::topupChanged);
}

// The areas go first (declared last), while the link, the configuration and the library they
// hold still exist.
AgentController::~AgentController() = default;

// The data folder is asked for on every call and not cached. The result uses the platform's
// separators, such as backslashes on Windows; the file need not exist.
QString AgentController::dataFile(const QString& name) const {
    return QDir::toNativeSeparators(QDir(dataDir_()).filePath(name));
}

// The configuration is saved first and everything else waits for the result: a failed save reports
// its error and starts no timers and no link. An unpaired PC skips the hub and still counts as a
// success.
void AgentController::start(std::function<void(std::optional<QString>)> done) {
    // A held file (there, but unreadable) is never saved over: the agent runs on what it has.
    const auto firstSave = [this](ConfigStore::Done then) {
        // Nothing is written for a held file; success is reported through the clock with a zero
        // delay, so the rest of the start takes the same path as after a real save.
        if (store_.isHeld())
            clock_.callLater(0, this, [then = std::move(then)] { then(true, QString()); });
        else
            store_.save(*config_, std::move(then));
    };
    firstSave([this, done = std::move(done)](bool ok, const QString& error) {
        if (!ok) {
            if (done) done(error);
            return;
        }
        // A session file a crash left behind goes before anything else runs.
        talk_->removeSessionFiles();
        refreshLogo();
        session_->writeStateFile();
        session_->start();
        telemetryTimer_ = clock_.createTimer();
        // Telemetry is sent from the completion of the gathering, so each report can include what
        // that round collected.
        connect(telemetryTimer_.get(), &Timer::timeout, this,
                [this] { gatherExtras([this] { sendTelemetry(); }); });
        telemetryTimer_->start(kTelemetryMs);
        // Gathers once without sending, so values can be ready before the first timer report,
        // which is due after kTelemetryMs, 30 seconds.
        gatherExtras();
        update_->restoreAfterRestart();
        // The order of the test matters: connectHub is tried only on a paired PC. If it fails, the
        // session and telemetry timers started above keep running.
        if (isConfigured() && !connectHub()) {
            if (done) done(QStringLiteral("the stored secret is not hex"));
            return;
        }
        configUpdated();
        if (done) done(std::nullopt);
    });
}

void AgentController::saveConfig(std::function<void(bool, const QString&)> done) {
    store_.save(*config_, std::move(done));
}

// The areas share the configuration object and cannot notice an assignment to it, so call this
// after changing it outside them.
void AgentController::configUpdated() {
    session_->publish();
    admin_->publish();
    emit configChanged();
}

// Pairing goes through a temporary link, then the new values are put in the configuration, saved,
// and used to open the real link. pairing_ stays set until the save has finished, so a second
// request is refused during the save too. A name of only spaces counts as empty and the configured
// name is used.
void AgentController::pair(const QString& code, const QString& address, const QString& name,
                           int port, std::function<void(std::optional<QString>)> done) {
    // A second request would open a second temporary link and could save a second secret.
    if (pairing_) {
        if (done) done(texts::pairRunning);
        return;
    }
    pairing_ = true;
    login_->setBusy(true);
    const QString host = address.trimmed();
    const QString pcName = name.trimmed().isEmpty() ? config_->name : name.trimmed();
    // The temporary link has no parent, so it does not go with the controller and its callback has
    // to release it.
    auto* temp = new AgentLink(host, port, config_->machineId, pcName, {}, clock_);
    QPointer<AgentController> self(this);
    temp->pair(code, [self, temp, host, pcName, port, done](const PairOutcome& outcome) {
        // Disposal comes before the check on self, so the temporary link is released even when the
        // controller went away while pairing ran. Deletion is deferred because this code may still
        // be running inside a call from that link.
        temp->dispose([temp] { temp->deleteLater(); });
        if (!self) return;
        // A usable answer needs both the id and the secret; with either missing the configuration
        // stays untouched.
        if (!outcome.agentId || !outcome.secret) {
            self->pairing_ = false;
            self->login_->setBusy(false);
            return done(outcome.error.value_or(texts::pairFailed));
        }
        AgentConfig& config = *self->config_;
        // A full copy, taken before the first change, so that a failed save can put every field
        // back and not just the ones set below.
        const AgentConfig before = config;
        config.name = pcName;
        config.hubHost = host;
        config.hubPort = port;
        config.agentId = outcome.agentId;
        config.secretHex = outcome.secret;
        // The save may finish later, so the controller's existence is checked again.
        self->saveConfig([self, done, before](bool saved, const QString& error) {
            if (!self) return;
            // A pairing that is not on disk is not kept: the setup screen stays with the reason.
            if (!saved) *self->config_ = before;
            // The link is opened only after a successful save. If the save works but the link
            // cannot be made, the new pairing stays in the configuration and the caller gets the
            // general pairing error.
            const bool connected = saved && self->connectHub();
            self->pairing_ = false;
            // Needed on failure as well, so the areas publish the restored values.
            self->configUpdated();
            self->login_->setBusy(false);
            if (!saved) return done(error);
            if (!connected) return done(texts::pairFailed);
            done(std::nullopt);
        });
    });
}

void AgentController::discoverHubs(QObject* context,
                                   std::function<void(const QList<DiscoveredHub>&)> done) {
    // The namespace is spelled out because the member of the same name hides the free function.
    quillarene::discoverHubs(context, std::move(done), *discovery_, clock_);
}

// The name depends on the address alone: logo_, the first 12 hex digits of its SHA-1, then .img,
// 21 characters in all. A new address gives a new cache file, while a new picture behind the same
// address is not noticed.
QString AgentController::logoFileName(const QString& url) {
    const QByteArray sha1 = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("logo_") + QString::fromLatin1(sha1.toHex().left(12)) +
           QStringLiteral(".img");
}

QString AgentController::logoUrl() const {
    return logoFile_ ? QUrl::fromLocalFile(*logoFile_).toString() : QString();
}

// Uses the cached file when there is one and otherwise fetches it. Until a new picture is on disk
// logoFile_ keeps its old value, so a failed fetch or write leaves the old logo showing. Without a
// usable address the logo is cleared, but its file stays in the folder.
void AgentController::refreshLogo() {
    const std::optional<QString> url = mediaUrl(config_->gamenetLogo);
    if (!url) {
        if (logoFile_) {
            logoFile_.reset();
            emit logoChanged();
        }
        return;
    }
    const QString name = logoFileName(*url);
    const QString path = dataFile(name);
    auto use = [this, path] {
        // An unset logoFile_ never equals a path, so the first logo is always announced; setting
        // the same one again emits nothing.
        if (logoFile_ == path) return;
        logoFile_ = path;
        emit logoChanged();
    };
    // A missing file has size 0, so this one test sends both absent and empty files on to the
    // fetch.
    if (QFileInfo(path).size() > 0) return use();
    if (!fetchImage_) return;
    QPointer<AgentController> self(this);
    fetchImage_(*url, this, [self, path, name, use](std::optional<QByteArray> bytes) {
        if (!self || !bytes || bytes->isEmpty()) return;  // keep the previous logo
        // The write returns an error text, empty on success.
        if (!writeFileAtomically(path, *bytes).isEmpty()) return;
        const QDir dir(self->dataDir_());
        // Older logos are removed only once the new one is written, and the new name is spared.
        for (const QString& old : dir.entryList({QStringLiteral("logo_*")}, QDir::Files))
            if (old != name) QFile::remove(dir.filePath(old));
        use();
    });
}

// This is not a template, so both branches must compile on every platform even though one is
// discarded; that is why both system_memory headers are included.
qint64 AgentController::currentRssMb() {
    std::optional<std::uint64_t> mib;
    if constexpr (kWindowsBuild)
        mib = processWorkingSetMiBWin32();
    else
        mib = processResidentMiBPosix();
    // Zero stands for a reading that could not be taken.
    return mib ? static_cast<qint64>(*mib) : 0;
}

}  // namespace quillarene
