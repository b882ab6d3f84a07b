// The controller's share of game copies between cafe PCs: the copy job on this PC as the
// destination, the transfer server as the source, and the list of copied games.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "base/atomic_file.h"
#include "base/ordered_json.h"
#include "core/controller.h"
#include "lan/frame.h"

namespace quillarene {
namespace {

CopyProgress jobReport(const QString& job, const QString& stage,
                       std::optional<QString> msg = std::nullopt) {
    return CopyProgress{job, stage, 0, 0, 0, std::move(msg)};
}

// An entry in the file's key order, whatever order it was read in; unknown keys follow.
QByteArray entryText(const QJsonObject& entry) {
    static const QStringList kOrder = {"id", "name", "dir", "exe", "args", "cat", "kind"};
    OrderedJsonObject out;
    for (const QString& key : kOrder)
        if (entry.contains(key)) out.add(key, entry.value(key));
    for (auto it = entry.begin(); it != entry.end(); ++it)
        if (!kOrder.contains(it.key())) out.add(it.key(), it.value());
    return out.toCompactJson();
}

QString trimmedSlashes(QString path) {
    while (path.endsWith(u'\\') || path.endsWith(u'/')) path.chop(1);
    return path;
}

}  // namespace

// ---- the job ------------------------------------------------------------------------------------

void AgentController::runCopyJob(const CopyCommand& command) {
    if (developer_) return;
    if (copyCommand_) {
        // The running job goes on; only the new order hears it was turned down.
        emitCopy(jobReport(command.job, QStringLiteral("failed"), QStringLiteral("busy")));
        return;
    }
    if (!config_.agentId) return;

    copyCommand_ = command;
    copyCancel_ = std::make_shared<CopyCancel>();
    if (copyClearTimer_) copyClearTimer_->stop();
    copyGameName_ = command.name;
    copySourceName_ = command.sn;
    emitCopy(jobReport(command.job, QStringLiteral("queued")));
    copyWaitForCustomer();
}

void AgentController::copyWaitForCustomer() {
    const CopyCommand& command = *copyCommand_;
    const bool waiting = !command.act && sessionActive() && !copyCancel_->cancelled &&
                         clock_.now().toMSecsSinceEpoch() < command.exp;
    if (!waiting) return copyAfterWait();
    emitCopy(jobReport(command.job, QStringLiteral("waiting"), QStringLiteral("customer-active")));
    if (!copyWaitTimer_) {
        copyWaitTimer_ = clock_.createTimer();
        copyWaitTimer_->setSingleShot(true);
        connect(copyWaitTimer_.get(), &Timer::timeout, this, [this] { copyWaitForCustomer(); });
    }
    copyWaitTimer_->start(kCopyCustomerPollMs);
}

void AgentController::copyAfterWait() {
    if (copyWaitTimer_) copyWaitTimer_->stop();
    const CopyCommand& command = *copyCommand_;
    if (copyCancel_->cancelled) {
        emitCopy(jobReport(command.job, QStringLiteral("cancelled")));
        return endCopyJob();
    }
    if (clock_.now().toMSecsSinceEpoch() >= command.exp) {
        emitCopy(
            jobReport(command.job, QStringLiteral("failed"), QStringLiteral("customer-active")));
        return endCopyJob();
    }
    if (!command.key.startsWith(QLatin1String("steam:"))) return copyRun({});
    const QString job = command.job;
    library_.steamLibrary().roots([this, job](const QStringList& roots) {
        if (copyJobId() != job) return;
        copyRun(roots);
    });
}

void AgentController::copyRun(const QStringList& steamRoots) {
    GameCopier::Options options = copierOptions_;
    options.dstId = config_.agentId.value_or(QString());
    options.files = library_.steamLibrary().files();
    copier_ = std::make_unique<GameCopier>(std::move(options), clock_);
    copier_->copy(
        *copyCommand_, copyCancel_, [this] { return copyLimit(); },
        [this](const CopyProgress& p) { emitCopy(p); },
        [this, steamRoots](const TransferManifest& m) {
            return pickCopyTarget(*copyCommand_, m, steamRoots, copierOptions_.freeBytes);
        },
        [this] { return copyCommand_ && !copyCommand_->act && sessionActive(); },
        [this](const CopyOutcome& outcome) { copyFinished(outcome); });
}

void AgentController::copyFinished(const CopyOutcome& outcome) {
    if (!copyCommand_) return;
    const CopyCommand& command = *copyCommand_;
    if (copyCancel_->cancelled || outcome.reason == QLatin1String("cancelled")) {
        emitCopy(jobReport(command.job, QStringLiteral("cancelled")));
    } else if (outcome.ok) {
        // The job's own size: the last stored report may be another order's "busy".
        const qint64 total = outcome.manifest ? outcome.manifest->totalBytes() : 0;
        std::optional<QString> reason = outcome.reason;
        const bool steam = command.key.startsWith(QLatin1String("steam:"));
        if (!steam && outcome.manifest && outcome.manifest->launch && outcome.dir) {
            registerCopiedGame(command.key, command.name, *outcome.dir, *outcome.manifest->launch);
            reason = QStringLiteral("registered");
        }
        emitCopy(CopyProgress{command.job, QStringLiteral("done"), total, total, 0, reason});
        library_.onCopySucceeded();
    } else {
        emitCopy(jobReport(command.job, QStringLiteral("failed"),
                           outcome.reason.value_or(QStringLiteral("write-error"))));
    }
    endCopyJob();
}

void AgentController::endCopyJob() {
    copyCancel_.reset();
    copyCommand_.reset();
    if (copier_) copier_.release()->deleteLater();
    if (!copyClearTimer_) {
        copyClearTimer_ = clock_.createTimer();
        copyClearTimer_->setSingleShot(true);
        connect(copyClearTimer_.get(), &Timer::timeout, this, [this] {
            if (copyCommand_) return;
            copyGameName_.reset();
            copySourceName_.reset();
            copyProgress_.reset();
            emit changed();
        });
    }
    copyClearTimer_->start(kCopyClearMs);
    emit changed();
}

void AgentController::cancelCopyJob(const QString& job) {
    if (copyJobId() != job) return;
    copyCancel_->cancelled = true;
    // Nothing in flight is waited out: a stalled source or a customer wait ends now.
    if (copier_) copier_->cancel();
    if (copyWaitTimer_ && copyWaitTimer_->isActive()) {
        copyWaitTimer_->stop();
        copyAfterWait();
    }
}

void AgentController::emitCopy(const CopyProgress& progress) {
    copyProgress_ = progress;
    emit changed();
    if (progress.isFinal())
        queueEvent(QStringLiteral("copy-progress"), progress.toJson());
    else if (link_)
        link_->sendEvent(QStringLiteral("copy-progress"), progress.toJson());
}

qint64 AgentController::copyLimit() const {
    return copyCommand_ ? copySpeedLimit(copyCommand_->lim, sessionActive()) : 0;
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

std::optional<ShareableGame> AgentController::shareable(const QString& key) const {
    for (const QList<LaunchItem>* list : {&library_.steamItems(), &library_.localItems()})
        for (const LaunchItem& item : *list)
            if (item.id == key) return ShareableGame::fromItem(item);
    return std::nullopt;
}

void AgentController::startTransferServer() {
    if (developer_ || transferServer_ || !config_.agentId || !config_.secretHex) return;
    transferSecret_ = hexDecode(*config_.secretHex);
    auto server = std::make_unique<GameTransferServer>(
        *config_.agentId, [this](const QString& key) { return shareable(key); },
        [this] {
            // A pairing cleared while the server runs keeps the secret it started with.
            if (config_.secretHex)
                if (const auto key = hexDecode(*config_.secretHex)) return *key;
            return transferSecret_.value_or(QByteArray());
        });
    server->setPort(transferPort_);
    server->setBindAddress(transferBindAddress_);
    server->setPcFiles(library_.steamLibrary().files());
    server->setClock(&clock_);
    if (server->start()) transferServer_ = std::move(server);
}

// ---- copied games -------------------------------------------------------------------------------

QList<QJsonObject> AgentController::readCopiedGames() const {
    QFile file(copiedGamesFile());
    if (!file.open(QIODevice::ReadOnly)) return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return {};
    QList<QJsonObject> entries;
    for (const QJsonValue& v : doc.array())
        if (v.isObject()) entries.append(v.toObject());
    return entries;
}

void AgentController::registerCopiedGame(const QString& key, const QString& name,
                                         const QString& dir, const LaunchSpec& spec) {
    QByteArray text = "[";
    bool first = true;
    auto append = [&](const QByteArray& entry) {
        if (!first) text += ',';
        text += entry;
        first = false;
    };
    for (const QJsonObject& entry : readCopiedGames())
        if (entry.value("id") != QJsonValue(key)) append(entryText(entry));
    append(OrderedJsonObject()
               .add("id", key)
               .add("name", name)
               .add("dir", dir)
               .add("exe", spec.exe)
               .add("args", spec.args)
               .add("cat", spec.cat)
               .add("kind", spec.kind)
               .toCompactJson());
    text += ']';
    // A crash while writing leaves the old list whole rather than none.
    writeFileAtomically(copiedGamesFile(), text);
}

QList<LaunchItem> AgentController::copiedGameItems() const {
    const PcFiles& files = library_.steamLibrary().files();
    QList<LaunchItem> items;
    for (const QJsonObject& entry : readCopiedGames()) {
        const QJsonValue id = entry.value("id"), name = entry.value("name"),
                         dir = entry.value("dir"), exe = entry.value("exe");
        if (!id.isString() || !name.isString() || !dir.isString() || !exe.isString()) continue;
        QString relative = exe.toString();
        relative.replace(u'/', u'\\');
        const QString path = dir.toString() + u'\\' + relative;
        if (!files.isFile(path)) continue;
        LaunchItem item;
        item.id = id.toString();
        item.name = name.toString();
        item.target = path;
        item.exePath = path;
        item.args = entry.value("args").toString();
        item.kind = entry.value("kind").isString() ? entry.value("kind").toString()
                                                   : QStringLiteral("game");
        item.cat = entry.value("cat").toString() == QLatin1String("app") ? QStringLiteral("app")
                                                                         : QStringLiteral("game");
        item.workDir = dir.toString();
        item.installPath = dir.toString();
        items.append(item);
    }
    return items;
}

}  // namespace quillarene
