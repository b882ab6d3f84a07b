// The agent's own update: the request file for the outside updater and the watch of its
// progress file.
#include <QFile>
#include <QJsonDocument>
#include <QPointer>

#include "base/atomic_file.h"
#include "core/controller.h"
#include "core/core_texts.h"
#include "core/time_format.h"

namespace quillarene {
namespace {

constexpr qint64 kWatchEndMs = 30 * 60 * 1000;
constexpr qint64 kNoReportMs = 12 * 60 * 1000;
constexpr qint64 kSameStageGapMs = 900;
constexpr qint64 kRestartWindowMs = 40 * 60 * 1000;
constexpr int kDoneShownMs = 120 * 1000;
constexpr int kTaskProbeMs = 8000;

UpdateProgress progressOf(const QString& stage, int pct, std::optional<QString> msg = {},
                          std::optional<QString> version = {}) {
    UpdateProgress p;
    p.stage = stage;
    p.pct = pct;
    p.msg = std::move(msg);
    p.version = std::move(version);
    return p;
}

}  // namespace

void AgentController::updaterTaskExists(std::function<void(bool)> done) {
    runner_.run(QStringLiteral("schtasks"),
                {QStringLiteral("/Query"), QStringLiteral("/TN"),
                 QStringLiteral("Quillarene Agent Updater")},
                kTaskProbeMs, this, [done](const ProcessResult& r) {
                    // A probe that cannot run proves nothing; the update is answered at once
                    // as no-updater rather than left to time out.
                    done(r.started && !r.timedOut && r.exitCode == 0);
                });
}

void AgentController::requestUpdate() {
    if (developer_) return showMessage(texts::developerUpdateSkipped);
    QPointer<AgentController> self(this);
    updaterTaskExists([self](bool exists) {
        if (!self) return;
        const QString version = QString::fromLatin1(kAppVersion);
        if (!exists) {
            self->setUpdateProgress(progressOf("failed", 0, QStringLiteral("no-updater")), true);
            self->queueEvent(QStringLiteral("update-diag"),
                             {{"why", "no-updater"}, {"version", version}});
            return;
        }
        const QString error = writeFileAtomically(self->dataFile(QStringLiteral("update-now.flag")),
                                                  isoLocalTime(self->clock_.now()).toUtf8());
        if (!error.isEmpty()) {
            self->setUpdateProgress(progressOf("failed", 0, QStringLiteral("no-access")), true);
            self->queueEvent(QStringLiteral("update-diag"),
                             {{"why", "flag-write"}, {"err", error.left(200)}});
            return;
        }
        self->queueEvent(QStringLiteral("update-requested"), {{"version", version}});
        self->startUpdateWatch();
    });
}

void AgentController::startUpdateWatch() {
    updateRequestedAt_ = clock_.now();
    if (updateWatch_) updateWatch_->stop();
    setUpdateProgress(progressOf("queued", 0), true);
    updateWatch_ = clock_.createTimer();
    connect(updateWatch_.get(), &Timer::timeout, this, &AgentController::updateWatchTick);
    updateWatch_->start(1000);
}

void AgentController::stopUpdateWatch() {
    if (updateWatch_) updateWatch_->stop();
    updateWatch_.reset();
    updateRequestedAt_.reset();
}

void AgentController::updateWatchTick() {
    if (!updateRequestedAt_) return;
    const QDateTime now = clock_.now();
    const qint64 since = updateRequestedAt_->msecsTo(now);
    if (since > kWatchEndMs) return stopUpdateWatch();
    if (since > kNoReportMs && (!updateProgress_ || updateProgress_->stage == "queued")) {
        setUpdateProgress(progressOf("failed", 0, QStringLiteral("timeout")), true);
        queueEvent(QStringLiteral("update-diag"), {{"why", "timeout"}, {"log", updaterLogTail()}});
        return stopUpdateWatch();
    }
    QFile file(dataFile(QStringLiteral("update-progress.json")));
    if (!file.open(QIODevice::ReadOnly)) return;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject()) return;  // missing or half written: read again next time
    const QJsonObject o = doc.object();
    const double ts = o.value("ts").isDouble() ? o.value("ts").toDouble() : 0;
    if (ts < double(updateRequestedAt_->toMSecsSinceEpoch() - 2000)) return;
    const auto progress = UpdateProgress::fromJson(o);
    if (!progress) return;
    setUpdateProgress(*progress);
    if (progress->isTerminal()) stopUpdateWatch();
}

void AgentController::setUpdateProgress(const UpdateProgress& progress, bool force) {
    if (!force && updateProgress_ == progress) return;
    const std::optional<UpdateProgress> previous = updateProgress_;
    updateProgress_ = progress;
    const qint64 nowMs = clock_.monotonicMs();
    if (!force && previous && previous->stage == progress.stage && updateSentAtMs_ &&
        nowMs - *updateSentAtMs_ < kSameStageGapMs) {
        emit changed();
        return;
    }
    updateSentAtMs_ = nowMs;
    queueEvent(QStringLiteral("update-progress"), progress.toJson());
    emit changed();
}

QString AgentController::updaterLogTail() const {
    QFile file(dataFile(QStringLiteral("updater.log")));
    if (!file.exists()) return texts::updaterLogMissing;
    if (!file.open(QIODevice::ReadOnly)) return texts::updaterLogUnreadable;
    const QString text = QString::fromUtf8(file.readAll());
    return text.size() <= 600 ? text : text.right(600);
}

void AgentController::restoreUpdateAfterRestart() {
    QFile file(dataFile(QStringLiteral("update-progress.json")));
    if (!file.open(QIODevice::ReadOnly)) return;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    file.close();
    if (!doc.isObject() || !doc.object().value("ts").isDouble()) return;
    const auto progress = UpdateProgress::fromJson(doc.object());
    const QString version = QString::fromLatin1(kAppVersion);
    if (!progress || progress->stage != "installing" || progress->version != version) return;
    const QJsonValue tsValue = doc.object().value("ts");
    const qint64 ts = qint64(tsValue.toDouble());
    if (std::llabs(clock_.now().toMSecsSinceEpoch() - ts) > kRestartWindowMs) return;

    const UpdateProgress done = progressOf("done", 100, std::nullopt, version);
    updateProgress_ = done;
    queueEvent(QStringLiteral("update-progress"), done.toJson());
    OrderedJsonObject rewritten = done.toOrderedJson();
    rewritten.add("ts", tsValue);
    writeFileAtomically(dataFile(QStringLiteral("update-progress.json")),
                        rewritten.toCompactJson());
    clock_.callLater(kDoneShownMs, this, [this, done] {
        if (updateProgress_ == done) {
            updateProgress_.reset();
            emit changed();
        }
    });
}

}  // namespace quillarene
