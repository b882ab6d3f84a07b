/*
 * Asks an outside updater for an update by writing a flag file, then polls the progress file once
 * a second and passes what it finds to the screen and the event queue. requestUpdate() first
 * checks that the updater's scheduled task exists, and startWatch() notes the request's time and
 * the stamp of any older progress file, so that watchTick() can ignore old reports. setProgress()
 * is the shared way to show and queue a step. An install that restarts the agent ends the watch
 * with it, so restoreAfterRestart() picks the result up from the file.
 */
#include "core/areas/update_watch.h"

#include <QFile>
#include <QJsonDocument>
#include <QPointer>

#include "base/atomic_file.h"
#include "base/clock.h"
#include "base/process_runner.h"
#include "core/areas/event_queue.h"
#include "core/runtime/app_version.h"
#include "core/runtime/bounded_run.h"
#include "core/runtime/core_texts.h"
#include "core/runtime/time_format.h"

namespace quillarene {
namespace {

// The whole watch lasts 30 minutes at most; an updater that reports nothing is given up after 12.
constexpr qint64 kWatchEndMs = 30 * 60 * 1000;
constexpr qint64 kNoReportMs = 12 * 60 * 1000;
// Just under the one-second poll, so normal polling is not held back while quicker repeats of a
// stage are.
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

UpdateWatch::UpdateWatch(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

UpdateWatch::~UpdateWatch() = default;

void UpdateWatch::updaterTaskExists(std::function<void(bool)> done) {
    deps_.runner.run(QStringLiteral("schtasks"),
                     {QStringLiteral("/Query"), QStringLiteral("/TN"),
                      QStringLiteral("Quillarene Agent Updater")},
                     kTaskProbeMs, this, [done](const ProcessResult& r) {
                         // Only a query that ended and said no proves the task missing: a
                         // schtasks that cannot start or hangs on a busy PC says nothing, and
                         // refusing then would drop an update the updater could have done.
                         done(!ranToEnd(r) || r.exitCode == 0);
                     });
}

void UpdateWatch::requestUpdate() {
    if (deps_.developer) return deps_.showMessage(texts::developerUpdateSkipped);
    QPointer<UpdateWatch> self(this);
    updaterTaskExists([self](bool exists) {
        // The probe answers later, when this object may already be gone.
        if (!self) return;
        const QString version = QString::fromLatin1(kAppVersion);
        EventQueue& events = self->deps_.events;
        if (!exists) {
            self->setProgress(progressOf("failed", 0, QStringLiteral("no-updater")), true);
            events.queue(QStringLiteral("update-diag"),
                         {{"why", "no-updater"}, {"version", version}});
            return;
        }
        // The flag must be on disk before the watch starts, as nothing else here asks the updater
        // to act.
        const QString error =
            writeFileAtomically(self->deps_.dataFile(QStringLiteral("update-now.flag")),
                                isoLocalTime(self->deps_.clock.now()).toUtf8());
        if (!error.isEmpty()) {
            self->setProgress(progressOf("failed", 0, QStringLiteral("no-access")), true);
            events.queue(QStringLiteral("update-diag"),
                         {{"why", "flag-write"}, {"err", error.left(200)}});
            return;
        }
        events.queue(QStringLiteral("update-requested"), {{"version", version}});
        self->startWatch();
    });
}

void UpdateWatch::startWatch() {
    requestedAt_ = deps_.clock.now();
    requestedAtMs_ = deps_.clock.monotonicMs();
    staleTs_.reset();
    // Any progress file found now counts as left over from before, so its stamp is remembered.
    if (const auto file = readProgressFile()) staleTs_ = file->second;
    if (watch_) watch_->stop();
    // Forced, so a repeated request is reported even if the progress already reads queued.
    setProgress(progressOf("queued", 0), true);
    watch_ = deps_.clock.createTimer();
    connect(watch_.get(), &Timer::timeout, this, &UpdateWatch::watchTick);
    watch_->start(1000);
}

void UpdateWatch::stopWatch() {
    if (watch_) watch_->stop();
    watch_.reset();
    requestedAt_.reset();
    requestedAtMs_.reset();
    staleTs_.reset();
}

std::optional<std::pair<QJsonObject, double>> UpdateWatch::readProgressFile() const {
    QFile file(deps_.dataFile(QStringLiteral("update-progress.json")));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject()) return std::nullopt;  // missing or half written
    const QJsonObject o = doc.object();
    // A missing or non-numeric stamp becomes 0, which watchTick() takes as old.
    return std::pair{o, o.value("ts").isDouble() ? o.value("ts").toDouble() : 0.0};
}

void UpdateWatch::watchTick() {
    if (!requestedAt_ || !requestedAtMs_) return;
    const qint64 since = deps_.clock.monotonicMs() - *requestedAtMs_;
    // After 30 minutes the watch ends quietly and the last progress stays shown.
    if (since > kWatchEndMs) return stopWatch();
    // Only a request that never got past queued times out here; once the updater has reported a
    // stage, the longer limit applies.
    if (since > kNoReportMs && (!progress_ || progress_->stage == "queued")) {
        setProgress(progressOf("failed", 0, QStringLiteral("timeout")), true);
        deps_.events.queue(QStringLiteral("update-diag"),
                           {{"why", "timeout"}, {"log", updaterLogTail()}});
        return stopWatch();
    }
    const auto file = readProgressFile();
    if (!file) return;  // read again next time
    const auto& [o, ts] = *file;
    // The updater stamps its reports with the wall clock as it is when it writes. After the
    // clock was set back, a fresh stamp may lie before the request's own; the request's moment
    // on today's clock, with the file that was already there left out, still tells them apart.
    const double requestMs = double(requestedAt_->toMSecsSinceEpoch());
    // Say the request came at 12:00, the clock went back an hour, and a minute passed: now is
    // 11:01, so the request's moment becomes 11:00. A stamp of 11:01 fails the first test but
    // passes the second. The 2000 ms leave room for small differences, and without a remembered
    // stamp the last comparison is true.
    const double requestNowMs = double(deps_.clock.now().toMSecsSinceEpoch() - since);
    const bool fresh = ts >= requestMs - 2000 || (ts >= requestNowMs - 2000 && ts != staleTs_);
    if (!fresh) return;
    const auto progress = UpdateProgress::fromJson(o);
    // An object that does not parse as progress is skipped, and the next tick tries again.
    if (!progress) return;
    setProgress(*progress);
    if (progress->isTerminal()) stopWatch();
}

void UpdateWatch::setProgress(const UpdateProgress& progress, bool force) {
    // The poll reads the same report again and again; an equal one stops here unless forced.
    if (!force && progress_ == progress) return;
    const std::optional<UpdateProgress> previous = progress_;
    progress_ = progress;
    const qint64 nowMs = deps_.clock.monotonicMs();
    // Within one stage, events are at least 900 ms apart: 10% sent at 0 ms lets 11% at 400 ms
    // reach only the screen. sentAtMs_ is not moved then, so a further change at 950 ms is sent. A
    // new stage is never held back.
    if (!force && previous && previous->stage == progress.stage && sentAtMs_ &&
        nowMs - *sentAtMs_ < kSameStageGapMs) {
        emit progressChanged();
        return;
    }
    sentAtMs_ = nowMs;
    deps_.events.queueWire(QStringLiteral("update-progress"),
                           progress.toOrderedJson().toWireJson());
    emit progressChanged();
}

QString UpdateWatch::updaterLogTail() const {
    QFile file(deps_.dataFile(QStringLiteral("updater.log")));
    if (!file.exists()) return texts::updaterLogMissing;
    if (!file.open(QIODevice::ReadOnly)) return texts::updaterLogUnreadable;
    const QString text = QString::fromUtf8(file.readAll());
    // The end of the log is kept, where the latest entries of an appended log stand.
    return text.size() <= 600 ? text : text.right(600);
}

void UpdateWatch::restoreAfterRestart() {
    const QString path = deps_.dataFile(QStringLiteral("update-progress.json"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    file.close();
    if (!doc.isObject() || !doc.object().value("ts").isDouble()) return;
    const auto progress = UpdateProgress::fromJson(doc.object());
    const QString version = QString::fromLatin1(kAppVersion);
    // Only an install of the version now running proves success. Another stage or version says
    // nothing about this start.
    if (!progress || progress->stage != "installing" || progress->version != version) return;
    const QJsonValue tsValue = doc.object().value("ts");
    const qint64 ts = qint64(tsValue.toDouble());
    // The distance counts in both directions, so a stamp up to 40 minutes ahead of a clock that
    // was set back is accepted too.
    if (std::llabs(deps_.clock.now().toMSecsSinceEpoch() - ts) > kRestartWindowMs) return;

    const UpdateProgress done = progressOf("done", 100, std::nullopt, version);
    progress_ = done;
    emit progressChanged();
    deps_.events.queueWire(QStringLiteral("update-progress"), done.toOrderedJson().toWireJson());
    OrderedJsonObject rewritten = done.toOrderedJson();
    // The file now says done, so another restart does not report the same install again. The old
    // stamp is kept, so the rewrite does not look like a fresh report.
    rewritten.add("ts", tsValue);
    writeFileAtomically(path, rewritten.toCompactJson());
    deps_.clock.callLater(kDoneShownMs, this, [this, done] {
        // Clears the notice after two minutes only if it is still the one shown; progress from a
        // newer request stays.
        if (progress_ == done) {
            progress_.reset();
            emit progressChanged();
        }
    });
}

}  // namespace quillarene
