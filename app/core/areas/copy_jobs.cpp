#include "core/areas/copy_jobs.h"

#include "base/clock.h"
#include "core/areas/copied_games.h"
#include "core/areas/event_queue.h"
#include "core/runtime/config.h"
#include "game_share/library/game_library.h"
#include "lan/agent_link.h"
#include "lan/frame.h"

namespace quillarene {
namespace {

CopyProgress jobReport(const QString& job, const QString& stage,
                       std::optional<QString> msg = std::nullopt) {
    return CopyProgress{job, stage, 0, 0, 0, std::move(msg)};
}

QString trimmedSlashes(QString path) {
    while (path.endsWith(u'\\') || path.endsWith(u'/')) path.chop(1);
    return path;
}

}  // namespace

CopyJobs::CopyJobs(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

CopyJobs::~CopyJobs() = default;

// ---- the job ------------------------------------------------------------------------------------

void CopyJobs::run(const CopyCommand& command) {
    if (deps_.developer) return;
    if (command_) {
        // The hub sends the running job's order again after its restart or a reconnect: that
        // job is already under way, and a "busy" under its id would read as its end.
        if (command.job == command_->job) return;
        // The running job goes on; only the new order hears it was turned down.
        report(jobReport(command.job, QStringLiteral("failed"), QStringLiteral("busy")));
        return;
    }
    if (!deps_.config.agentId) return;

    command_ = command;
    cancel_ = std::make_shared<CopyCancel>();
    if (clearTimer_) clearTimer_->stop();
    gameName_ = command.name;
    sourceName_ = command.sn;
    emit jobChanged();
    report(jobReport(command.job, QStringLiteral("queued")));
    waitForCustomer();
}

void CopyJobs::waitForCustomer() {
    const CopyCommand& command = *command_;
    const bool waiting = !command.act && deps_.sessionActive() && !cancel_->cancelled &&
                         deps_.clock.now().toMSecsSinceEpoch() < command.exp;
    if (!waiting) return afterWait();
    report(jobReport(command.job, QStringLiteral("waiting"), QStringLiteral("customer-active")));
    if (!waitTimer_) {
        waitTimer_ = deps_.clock.createTimer();
        waitTimer_->setSingleShot(true);
        connect(waitTimer_.get(), &Timer::timeout, this, [this] { waitForCustomer(); });
    }
    waitTimer_->start(kCustomerPollMs);
}

void CopyJobs::afterWait() {
    if (waitTimer_) waitTimer_->stop();
    const CopyCommand& command = *command_;
    if (cancel_->cancelled) {
        report(jobReport(command.job, QStringLiteral("cancelled")));
        return end();
    }
    if (deps_.clock.now().toMSecsSinceEpoch() >= command.exp) {
        report(jobReport(command.job, QStringLiteral("failed"), QStringLiteral("customer-active")));
        return end();
    }
    if (!command.key.startsWith(QLatin1String("steam:"))) return copy({});
    const QString job = command.job;
    deps_.library.steamLibrary().roots([this, job](const QStringList& roots) {
        if (jobId() != job) return;
        copy(roots);
    });
}

void CopyJobs::copy(const QStringList& steamRoots) {
    GameCopier::Options options = deps_.copier;
    options.dstId = deps_.config.agentId.value_or(QString());
    options.files = deps_.library.steamLibrary().files();
    // The space is asked of the folder the drive stands for, where a drive is lent a folder.
    if (options.freeBytes)
        options.freeBytes = [free = options.freeBytes, files = options.files](const QString& path) {
            return free(files.toLocal(path));
        };
    GameCopier::FreeBytes freeBytes = options.freeBytes;
    copier_ = std::make_unique<GameCopier>(std::move(options), deps_.clock);
    copier_->copy(
        *command_, cancel_, [this] { return limit(); },
        [this](const CopyProgress& p) { report(p); },
        [this, steamRoots, freeBytes](const TransferManifest& m) {
            return pickCopyTarget(*command_, m, steamRoots, freeBytes);
        },
        [this] { return command_ && !command_->act && deps_.sessionActive(); },
        [this](const CopyOutcome& outcome) { finished(outcome); });
}

void CopyJobs::finished(const CopyOutcome& outcome) {
    if (!command_) return;
    const CopyCommand& command = *command_;
    if (cancel_->cancelled || outcome.reason == QLatin1String("cancelled")) {
        report(jobReport(command.job, QStringLiteral("cancelled")));
    } else if (outcome.ok) {
        // The job's own size: the last stored report may be another order's "busy".
        const qint64 total = outcome.manifest ? outcome.manifest->totalBytes() : 0;
        std::optional<QString> reason = outcome.reason;
        const bool steam = command.key.startsWith(QLatin1String("steam:"));
        // "registered" only once the launch list's file really holds it.
        if (!steam && outcome.manifest && outcome.manifest->launch && outcome.dir &&
            deps_.copied.add(command.key, command.name, *outcome.dir, *outcome.manifest->launch))
            reason = QStringLiteral("registered");
        report(CopyProgress{command.job, QStringLiteral("done"), total, total, 0, reason});
        deps_.library.onCopySucceeded();
    } else {
        report(jobReport(command.job, QStringLiteral("failed"),
                         outcome.reason.value_or(QStringLiteral("write-error"))));
    }
    end();
}

void CopyJobs::end() {
    cancel_.reset();
    command_.reset();
    if (copier_) copier_.release()->deleteLater();
    if (!clearTimer_) {
        clearTimer_ = deps_.clock.createTimer();
        clearTimer_->setSingleShot(true);
        connect(clearTimer_.get(), &Timer::timeout, this, [this] {
            if (command_) return;
            gameName_.reset();
            sourceName_.reset();
            progress_.reset();
            emit jobChanged();
            emit progressChanged();
        });
    }
    clearTimer_->start(kClearMs);
    emit jobChanged();
}

void CopyJobs::cancel(const QString& job) {
    if (jobId() != job) return;
    cancel_->cancelled = true;
    // Nothing in flight is waited out: a stalled source or a customer wait ends now.
    if (copier_) copier_->cancel();
    if (waitTimer_ && waitTimer_->isActive()) {
        waitTimer_->stop();
        afterWait();
    }
}

void CopyJobs::report(const CopyProgress& progress) {
    progress_ = progress;
    emit progressChanged();
    // The members leave in the record's own order.
    WireJson data = progress.toOrderedJson().toWireJson();
    if (progress.isFinal())
        deps_.events.queueWire(QStringLiteral("copy-progress"), std::move(data));
    else if (AgentLink* link = deps_.link())
        link->sendWireEvent(QStringLiteral("copy-progress"), data);
}

qint64 CopyJobs::limit() const {
    return command_ ? copySpeedLimit(command_->lim, deps_.sessionActive()) : 0;
}

qint64 copySpeedLimit(qint64 lim, bool customerSession) {
    // While a customer plays, a permitted copy stays at 15 MiB/s or the hub's lower figure.
    if (customerSession) return lim >= 1 && lim <= 14 ? lim : 15;
    return lim;
}

std::optional<CopyTarget> pickCopyTarget(const CopyCommand& command,
                                         const TransferManifest& manifest,
                                         const QStringList& steamRoots,
                                         const GameCopier::FreeBytes& freeBytes) {
    if (command.key.startsWith(QLatin1String("steam:"))) {
        std::optional<QString> root = command.dst;
        if (!root) {
            std::optional<qint64> best;
            for (const QString& candidate : steamRoots) {
                const std::optional<qint64> free = freeBytes ? freeBytes(candidate) : std::nullopt;
                if (free && (!best || *free > *best)) {
                    best = free;
                    root = candidate;
                }
            }
        }
        if (!root || !manifest.acfName) return std::nullopt;
        const QString base = trimmedSlashes(*root);
        const QString dir = base + QStringLiteral("\\steamapps\\common\\") + manifest.dir;
        if (!isShareableDir(dir)) return std::nullopt;
        return CopyTarget{base + QStringLiteral("\\steamapps\\") + *manifest.acfName, dir};
    }
    if (!command.dst || !isShareableDir(*command.dst)) return std::nullopt;
    return CopyTarget{std::nullopt, *command.dst};
}

// ---- the source side ----------------------------------------------------------------------------

std::optional<ShareableGame> CopyJobs::shareable(const QString& key) const {
    for (const QList<LaunchItem>* list : {&deps_.library.steamItems(), &deps_.library.localItems()})
        for (const LaunchItem& item : *list)
            if (item.id == key) return ShareableGame::fromItem(item);
    return std::nullopt;
}

void CopyJobs::startServer() {
    const AgentConfig& config = deps_.config;
    if (deps_.developer || server_ || !config.agentId || !config.secretHex) return;
    serverSecret_ = hexDecode(*config.secretHex);
    auto server = std::make_unique<GameTransferServer>(
        *config.agentId, [this](const QString& key) { return shareable(key); },
        [this] {
            // A pairing cleared while the server runs keeps the secret it started with.
            if (deps_.config.secretHex)
                if (const auto key = hexDecode(*deps_.config.secretHex)) return *key;
            return serverSecret_.value_or(QByteArray());
        });
    server->setPort(deps_.transferPort);
    server->setBindAddress(deps_.transferBindAddress);
    server->setPcFiles(deps_.library.steamLibrary().files());
    server->setClock(&deps_.clock);
    if (server->start()) server_ = std::move(server);
}

void CopyJobs::stopServer() {
    if (std::unique_ptr<GameTransferServer> server = std::move(server_)) server->stop();
}

}  // namespace quillarene
