/*
 * Runs a builder that reports through callbacks and turns its reports into state announced by one
 * change signal. Each run takes a new number and callbacks from an older run are dropped, so a
 * late answer cannot disturb a retry. An error is published at once, but a finished shell may be
 * held back.
 */
#include "features/shell/boot_app.h"

#include <algorithm>

#include "features/shell/screen_texts.h"

namespace quillarene {

BootApp::BootApp(Builder builder, qint64 minimumMs, Clock& clock, QObject* parent)
    : QObject(parent),
      builder_(std::move(builder)),
      minimumMs_(minimumMs),
      clock_(clock),
      status_(texts::bootPreparing) {}

QString BootApp::errorText() const { return failed() ? texts::bootFailed : QString(); }

void BootApp::run() {
    if (loaded()) return;
    const int runId = ++runId_;
    error_.clear();
    progress_ = kStartFraction;
    status_ = texts::bootPreparing;
    emit changed();
    startMs_ = clock_.monotonicMs();

    QPointer<BootApp> self(this);
    Progress progress = [self, runId](const QString& status, double fraction) {
        if (!self || self->runId_ != runId || self->loaded() || self->failed()) return;
        self->status_ = status;
        // Progress never moves back within a run: a report of 0.02 leaves the starting 0.04 in
        // place.
        self->progress_ = std::max(self->progress_, std::clamp(fraction, 0.0, 1.0));
        emit self->changed();
    };
    auto done = [self, runId](Outcome outcome) {
        if (self) self->finish(runId, std::move(outcome));
    };
    builder_(std::move(progress), std::move(done));
}

void BootApp::finish(int runId, Outcome outcome) {
    if (runId != runId_ || loaded() || failed()) return;
    if (auto* reason = std::get_if<QString>(&outcome)) {
        // failed() tests for a non-empty error_, so an empty reason would otherwise not count as a
        // failure.
        error_ = reason->isEmpty() ? QStringLiteral("failed") : *reason;
        emit changed();
        return;
    }
    auto shell = std::move(std::get<std::unique_ptr<QObject>>(outcome));
    if (!shell) {
        error_ = QStringLiteral("no shell");
        emit changed();
        return;
    }
    auto show = [this, runId,
                 shared = std::make_shared<std::unique_ptr<QObject>>(std::move(shell))]() mutable {
        // run() can start again during the wait; the older shell is then dropped with this
        // closure.
        if (runId != runId_) return;
        progress_ = 1.0;
        shell_ = std::move(*shared);
        shell_->setParent(this);
        emit changed();
    };
    // With a minimum of 900 ms, a build that took 300 waits 600 more, and one that took 1200 shows
    // immediately.
    const qint64 remaining = minimumMs_ - (clock_.monotonicMs() - startMs_);
    if (remaining > 0)
        clock_.callLater(remaining, this, std::move(show));
    else
        show();
}

QString BootText::retry() const { return texts::bootRetry; }

}  // namespace quillarene
