/*
 * Times scene animation: the timer's tick() emits ticked() unless the app is idle, and seconds()
 * gives scene time since construction or from an installed source.
 */
#include "ui/scene_clock.h"

#include <cmath>

#include "core/idle_gate.h"
#include "core/perf_mode.h"

namespace quillarene {

SceneClock::SceneClock(Clock& clock, QObject* parent)
    : QObject(parent),
      clock_(clock),
      startMs_(clock.monotonicMs()),
      periodMs_(
          static_cast<int>(std::lround(1000.0 / (AgentPerf::lite() ? kLiteRate : kFullRate)))),
      timer_(clock.createTimer()) {
    connect(timer_.get(), &Timer::timeout, this, &SceneClock::tick);
    timer_->start(periodMs_);
}

SceneClock::~SceneClock() = default;

double SceneClock::seconds() const {
    if (source_) return source_();
    return static_cast<double>(clock_.monotonicMs() - startMs_) / 1000.0;
}

void SceneClock::setTimeSource(std::function<double()> seconds) { source_ = std::move(seconds); }

void SceneClock::dispose() {
    // A second call finds no timer and returns; seconds() goes on working, as it reads clock_, not
    // the timer.
    if (!timer_) return;
    timer_->stop();
    timer_.reset();
}

void SceneClock::tick() {
    if (!timer_ || IdleState::instance().idle()) return;
    emit ticked();
}

}  // namespace quillarene
