/*
 * Emits repaint ticks from a timer that idle changes stop and restart, while elapsed time is
 * computed on demand, so skipped ticks lose none.
 */
#include "ui/style/scene_clock.h"

#include <cmath>

#include "core/runtime/idle_gate.h"
#include "core/runtime/perf_mode.h"

namespace quillarene {

SceneClock::SceneClock(Clock& clock, QObject* parent)
    : QObject(parent),
      clock_(clock),
      startMs_(clock.monotonicMs()),
      periodMs_(
          static_cast<int>(std::lround(1000.0 / (AgentPerf::lite() ? kLiteRate : kFullRate)))),
      timer_(clock.createTimer()) {
    connect(timer_.get(), &Timer::timeout, this, &SceneClock::tick);
    // An idle PC wakes for nothing: the tick's timer rests until input comes back.
    connect(&IdleState::instance(), &IdleState::idleChanged, this, &SceneClock::followIdle);
    // The signal reports only later changes, so this call starts the timer unless the PC is
    // already idle.
    followIdle();
}

SceneClock::~SceneClock() = default;

double SceneClock::seconds() const {
    // A set source is returned as is, without subtracting startMs_.
    if (source_) return source_();
    return static_cast<double>(clock_.monotonicMs() - startMs_) / 1000.0;
}

void SceneClock::setTimeSource(std::function<double()> seconds) { source_ = std::move(seconds); }

void SceneClock::dispose() {
    if (!timer_) return;
    timer_->stop();
    timer_.reset();
}

void SceneClock::followIdle() {
    // The idle connection outlives dispose(), so a later change must find no timer to restart.
    if (!timer_) return;
    if (IdleState::instance().idle())
        timer_->stop();
    else if (!timer_->isActive())
        timer_->start(periodMs_);
}

void SceneClock::tick() {
    // A timeout that arrives once idling has begun emits nothing.
    if (!timer_ || IdleState::instance().idle()) return;
    emit ticked();
}

}  // namespace quillarene
