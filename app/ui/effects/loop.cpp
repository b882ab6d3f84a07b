/*
 * Moves a looping value between 0 and 1 with one of two drivers: its own animation, or the ticks
 * of a pace clock. start() picks the driver, and the setters call it again to apply a change once
 * started_ is set. Idle and lite changes pause, stop or restart the animation, while the paced
 * driver checks those states itself.
 */
#include "ui/effects/loop.h"

#include <cmath>

#include "core/runtime/idle_gate.h"
#include "core/runtime/perf_mode.h"

namespace quillarene {

LoopController::LoopController(QObject* parent) : QObject(parent) {
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double d = v.toDouble();
        if (d == value_) return;
        value_ = d;
        emit valueChanged();
    });
    connect(&animation_, &QAbstractAnimation::stateChanged, this, &LoopController::runningChanged);
    connect(&IdleState::instance(), &IdleState::idleChanged, this, &LoopController::followIdle);
    // Lite mode switched on later stops the animation where it is.
    connect(&AgentPerf::flags(), &AgentPerfFlags::liteChanged, this, [this] {
        if (AgentPerf::lite())
            animation_.stop();
        else if (started_)
            start();
        // When paced the animation does not change state, so nothing else would announce that
        // running() has a new answer.
        if (paced()) emit runningChanged();
    });
}

void LoopController::setDuration(int ms) {
    // The duration must stay above zero because followPace() divides by it.
    if (ms <= 0 || ms == duration_) return;
    duration_ = ms;
    emit durationChanged();
    if (started_) start();
}

void LoopController::setReverse(bool on) {
    if (on == reverse_) return;
    reverse_ = on;
    emit reverseChanged();
    if (started_) start();
}

void LoopController::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    emit enabledChanged();
    if (!on)
        animation_.stop();
    else if (started_)
        start();
    if (paced()) emit runningChanged();
}

void LoopController::setPace(SceneClock* clock) {
    if (clock == pace_) return;
    disconnect(paceTick_);
    pace_ = clock;
    if (clock) paceTick_ = connect(clock, &SceneClock::ticked, this, &LoopController::followPace);
    emit paceChanged();
    if (started_) start();
    emit runningChanged();
}

bool LoopController::running() const {
    if (paced())
        return started_ && enabled_ && !AgentPerf::lite() && !IdleState::instance().idle() &&
               !pace_->disposed();
    return animation_.state() == QAbstractAnimation::Running;
}

void LoopController::start() {
    // Set before the early returns, so that leaving lite mode or enabling the controller later
    // knows a start was asked for.
    started_ = true;
    animation_.stop();
    animation_.setKeyValues({});
    animation_.setDuration(duration_);
    if (AgentPerf::lite()) {
        stopAtRest();
        return;
    }
    if (!enabled_) return;
    if (paced()) {
        followPace();
        return;
    }
    AgentPerf::loop(&animation_, reverse_);
    // If the PC is idle already, the fresh animation is paused here instead of running until the
    // next idleChanged.
    followIdle();
}

void LoopController::followPace() {
    if (!started_ || !enabled_ || AgentPerf::lite() || !pace_) return;
    // 0 to 1 over the duration (and back again when reversing), read off the clock's time.
    const double period = reverse_ ? 2.0 * duration_ : duration_;
    // With duration 1000, reverse on and the clock at 3.25 s, 3250 mod 2000 is 1250, so t is 1.25
    // and v is 0.75. Without reverse, t is 0.25 and so is v.
    const double t = std::fmod(pace_->seconds() * 1000.0, period) / duration_;
    const double v = t <= 1 ? t : 2 - t;
    if (v == value_) return;
    value_ = v;
    emit valueChanged();
}

void LoopController::followIdle() {
    if (paced()) {
        emit runningChanged();
        return;
    }
    if (IdleState::instance().idle()) {
        if (animation_.state() == QAbstractAnimation::Running) animation_.pause();
    } else if (animation_.state() == QAbstractAnimation::Paused) {
        animation_.resume();
    }
}

void LoopController::stopAtRest() {
    animation_.stop();
    // Stopping leaves the last value in place, so the return to 0 is made and announced by hand.
    if (value_ != 0) {
        value_ = 0;
        emit valueChanged();
    }
}

}  // namespace quillarene
