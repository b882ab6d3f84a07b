#include "core/controller.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>
#include <QUrl>
#include <cmath>

#include "base/atomic_file.h"
#include "core/core_texts.h"
#include "core/endpoints.h"
#include "core/time_format.h"

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

namespace quillarene {

QString agentViewName(AgentView view) {
    switch (view) {
        case AgentView::home:
            return QStringLiteral("home");
        case AgentView::setup:
            return QStringLiteral("setup");
        case AgentView::locked:
            return QStringLiteral("locked");
        case AgentView::active:
            return QStringLiteral("active");
        case AgentView::admin:
            return QStringLiteral("admin");
    }
    return QStringLiteral("?");
}

AgentController::AgentController(ControllerDeps deps, QObject* parent)
    : QObject(parent),
      store_(*deps.store),
      clock_(*deps.clock),
      runner_(deps.runner ? *deps.runner : *(ownRunner_ = std::make_unique<QtProcessRunner>())),
      sampler_(deps.sampler ? *deps.sampler
                            : *(ownSampler_ = std::make_unique<NullSystemSampler>())),
      extras_(std::move(deps.extras)),
      deviceSettings_(deps.deviceSettings
                          ? *deps.deviceSettings
                          : *(ownDeviceSettings_ = std::make_unique<MemoryDeviceSettings>())),
      services_(deps.services ? *deps.services
                              : *(ownServices_ = std::make_unique<AgentServices>())),
      library_(deps.library ? *deps.library
                            : *(ownLibrary_ = std::make_unique<GameLibrary>(
                                    runner_, clock_, PcFiles(),
                                    QDir(deps.dataDir()).filePath(QStringLiteral("icons"))))),
      launcher_(deps.launcher ? *deps.launcher
                              : *(ownLauncher_ = std::make_unique<AppLauncher>(
                                      *(ownStarter_ = std::make_unique<QtProgramStarter>())))),
      dataDir_(std::move(deps.dataDir)),
      fetchImage_(std::move(deps.fetchImage)),
      developer_(deps.developer),
      shell_(deps.shell),
      config_(store_.load()),
      transferPort_(deps.transferPort),
      transferBindAddress_(deps.transferBindAddress),
      copierOptions_(std::move(deps.copier)) {
    api_ = deps.api;
    auth_ = std::make_unique<CustomerAuth>(api_);
    connect(&library_, &GameLibrary::inventoryChanged, this,
            [this](const QJsonObject& data) { queueEvent(QStringLiteral("inventory"), data); });
    connect(&library_, &GameLibrary::steamItemsScanned, this, [this] { services_.syncGameInfo(); });
    connect(&library_, &GameLibrary::changed, this, &AgentController::changed);
    library_.setCopiedGames([this] { return copiedGameItems(); });
}

AgentController::~AgentController() = default;

QString AgentController::dataFile(const QString& name) const {
    return QDir::toNativeSeparators(QDir(dataDir_()).filePath(name));
}

void AgentController::start(std::function<void(std::optional<QString>)> done) {
    store_.save(config_, [this, done = std::move(done)](bool ok, const QString& error) {
        if (!ok) {
            if (done) done(error);
            return;
        }
        refreshLogo();
        writeStateFile();
        tickCounter_ = 0;
        tickTimer_ = clock_.createTimer();
        connect(tickTimer_.get(), &Timer::timeout, this, &AgentController::onTick);
        tickTimer_->start(kTickMs);
        telemetryTimer_ = clock_.createTimer();
        connect(telemetryTimer_.get(), &Timer::timeout, this,
                [this] { gatherExtras([this] { sendTelemetry(); }); });
        telemetryTimer_->start(kTelemetryMs);
        gatherExtras();
        restoreUpdateAfterRestart();
        if (isConfigured() && !connectHub()) {
            if (done) done(QStringLiteral("the stored secret is not hex"));
            return;
        }
        emit changed();
        if (done) done(std::nullopt);
    });
}

AgentView AgentController::view() const {
    if (!isConfigured()) return AgentView::setup;
    if (adminMode_) return AgentView::admin;
    if (!state_ || state_->mode != AgentMode::active) return AgentView::locked;
    if (isTimeUp()) return AgentView::locked;
    return homeFlag_ ? AgentView::home : AgentView::active;
}

// Counted on the monotonic clock, so a wall-clock jump neither ends a session early nor
// adds time to it.
qint64 AgentController::elapsedSeconds() const {
    if (!stateAtMs_) return 0;
    return std::max<qint64>(0, (clock_.monotonicMs() - *stateAtMs_) / 1000);
}

std::optional<qint64> AgentController::remainingSeconds() const {
    if (!state_ || !state_->remaining || !stateAtMs_) return std::nullopt;
    return std::max<qint64>(0, *state_->remaining - elapsedSeconds());
}

bool AgentController::isTimeUp() const {
    const auto rem = remainingSeconds();
    return rem && *rem < 1 && state_->mode == AgentMode::active;
}

qint64 AgentController::playedSeconds() const {
    if (!state_ || !stateAtMs_) return 0;
    if (state_->mode != AgentMode::active) return state_->played;
    return state_->played + elapsedSeconds();
}

std::optional<qint64> AgentController::balance() const {
    if (!state_ || !state_->balance || !stateAtMs_) return std::nullopt;
    if (!state_->rate || state_->mode != AgentMode::active) return state_->balance;
    const double spent = std::round(double(elapsedSeconds() * *state_->rate) / 3600.0);
    return std::max<qint64>(0, *state_->balance - qint64(spent));
}

QString AgentController::gamenetName() const {
    if (config_.gamenetName) return *config_.gamenetName;
    if (state_) return state_->cafeName;
    return {};
}

QString AgentController::deviceName() const { return state_ ? state_->device : config_.name; }

std::optional<WeatherInfo> AgentController::weather() const {
    if (weather_ && weather_->isFresh(clock_.now())) return weather_;
    return std::nullopt;
}

std::optional<QString> AgentController::lockReason() const {
    if (isConfigured() && !config_.admin) return texts::lockNoAdminPassword;
    if (linkStatus_ != LinkStatus::online) return texts::lockHubOffline;
    if (!state_) return std::nullopt;
    if (isTimeUp()) return texts::lockTimeUp;
    if (state_->mode == AgentMode::paused) return texts::lockPaused;
    if (state_->mode == AgentMode::maintenance) return texts::lockMaintenance;
    return state_->message;
}

void AgentController::onTick() {
    ++tickCounter_;
    if (tickCounter_ % kStateFileEveryTicks == 0) writeStateFile();
    if (messageUntilMs_ && clock_.monotonicMs() > *messageUntilMs_) {
        message_.reset();
        messageUntilMs_.reset();
    }
    const AgentView v = view();
    if (v == AgentView::home || v == AgentView::active) {
        ++tick_;
        emit tickChanged();
    }
    const bool up = isTimeUp();
    if (up != timeUp_) {
        timeUp_ = up;
        emit changed();
    } else if (v == AgentView::active || message_) {
        emit changed();
    }
}

QVariant AgentController::remainingValue() const {
    const auto v = remainingSeconds();
    return v ? QVariant::fromValue(*v) : QVariant();
}

QVariant AgentController::balanceValue() const {
    const auto v = balance();
    return v ? QVariant::fromValue(*v) : QVariant();
}

QString AgentController::customerName() const {
    return state_ && state_->customer ? *state_->customer : QString();
}

QString AgentController::updateStatusText() const {
    return updateProgress_ ? updateProgress_->statusText() : QString();
}

void AgentController::logout() {
    if (link_) link_->logout();
}

void AgentController::goHome() {
    if (state_ && state_->mode == AgentMode::active) {
        homeFlag_ = true;
        emit changed();
    }
}

void AgentController::showMessage(const QString& text) {
    message_ = text;
    messageUntilMs_ = clock_.monotonicMs() + kMessageMs;
    emit changed();
}

void AgentController::writeStateFile() {
    OrderedJsonObject o;
    o.add("mode", agentModeName(state_ ? state_->mode : AgentMode::locked))
        .add("ts", clock_.now().toMSecsSinceEpoch());
    writeFileAtomically(dataFile(QStringLiteral("state.json")), o.toCompactJson());
}

QString AgentController::logoFileName(const QString& url) {
    const QByteArray sha1 = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("logo_") + QString::fromLatin1(sha1.toHex().left(12)) +
           QStringLiteral(".img");
}

QString AgentController::logoUrl() const {
    return logoFile_ ? QUrl::fromLocalFile(*logoFile_).toString() : QString();
}

void AgentController::refreshLogo() {
    const std::optional<QString> url = mediaUrl(config_.gamenetLogo);
    if (!url) {
        if (logoFile_) {
            logoFile_.reset();
            emit changed();
        }
        return;
    }
    const QString name = logoFileName(*url);
    const QString path = dataFile(name);
    auto use = [this, path] {
        logoFile_ = path;
        emit changed();
    };
    if (QFileInfo(path).size() > 0) return use();
    if (!fetchImage_) return;
    QPointer<AgentController> self(this);
    fetchImage_(*url, this, [self, path, name, use](std::optional<QByteArray> bytes) {
        if (!self || !bytes || bytes->isEmpty()) return;  // keep the previous logo
        if (!writeFileAtomically(path, *bytes).isEmpty()) return;
        const QDir dir(self->dataDir_());
        for (const QString& old : dir.entryList({QStringLiteral("logo_*")}, QDir::Files))
            if (old != name) QFile::remove(dir.filePath(old));
        use();
    });
}

void AgentController::saveConfig(std::function<void(bool, const QString&)> done) {
    store_.save(config_, std::move(done));
}

qint64 AgentController::currentRssMb() {
#ifdef Q_OS_LINUX
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    if (parts.size() < 2) return 0;
    const qint64 pages = parts[1].toLongLong();
    return pages * sysconf(_SC_PAGE_SIZE) / (1024 * 1024);
#else
    return 0;
#endif
}

}  // namespace quillarene
