/*
 * Moves one text out and the next in by a shared progress that runs from 0 to 1. show() starts a
 * switch, and either the Qt animation or, with a pace clock, the time elapsed at each tick drives
 * it until finish() settles the slot. incoming() and outgoing() only read that progress through
 * their curves, so progress_ has to be set before progressChanged goes out.
 */
#include "ui/text/cross_switch.h"

#include <QPointF>
#include <algorithm>
#include <utility>

#include "core/runtime/idle_gate.h"

namespace quillarene {
namespace {

QEasingCurve bezier(double x1, double y1, double x2, double y2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

}  // namespace

CrossSwitch::CrossSwitch(int durationMs, Curves curves, QObject* parent) : QObject(parent) {
    // Linear needs no branch: a default QEasingCurve is linear already.
    if (curves == Curves::cubic) {
        in_ = bezier(0.215, 0.61, 0.355, 1.0);    // ease-out cubic
        out_ = bezier(0.55, 0.055, 0.675, 0.19);  // ease-in cubic
    }
    animation_.setDuration(durationMs);
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toDouble();
        // An animation that was running when the clock was set keeps running; its steps and its
        // end are only noted here and shown at the next tick.
        if (pace_)
            progressPending_ = true;
        else
            emit progressChanged();
    });
    connect(&animation_, &QAbstractAnimation::finished, this, [this] {
        if (pace_)
            endPending_ = true;
        else
            finish();
    });
    // Pausing animations for the idle PC must not leave a half-switched slot behind.
    connect(&IdleState::instance(), &IdleState::idleChanged, this, [this] {
        if (IdleState::instance().idle()) finish();
    });
}

void CrossSwitch::setPace(SceneClock* clock) {
    // Swapping one clock for another leaves a paced switch running on the new one. Taking the
    // clock away ends it at once, since no tick would come to do so.
    if (clock == pace_) return;
    disconnect(paceTick_);
    pace_ = clock;
    if (clock)
        paceTick_ = connect(clock, &SceneClock::ticked, this, [this] {
            if (pacedSince_.isValid()) {
                // With a duration of 200 ms, a tick 50 ms after the start shows progress 0.25; a
                // late tick at 210 ms goes straight to the end.
                const double p = double(pacedSince_.elapsed()) / animation_.duration();
                if (p >= 1) {
                    finish();
                } else {
                    progress_ = p;
                    emit progressChanged();
                }
                return;
            }
            // The end is tried first because finish() also clears the pending progress and reports
            // the final value itself.
            if (std::exchange(endPending_, false))
                finish();
            else if (std::exchange(progressPending_, false))
                emit progressChanged();
        });
    else if (endPending_ || pacedSince_.isValid())
        finish();
}

void CrossSwitch::show(const QString& key, const QString& text) {
    // The same key means the same entry: its text is replaced in place, even in the middle of a
    // switch, and nothing restarts.
    if (shown_ && key == key_) {
        if (text != current_) {
            current_ = text;
            emit changed();
        }
        return;
    }
    const bool instant = !shown_ || IdleState::instance().idle();
    shown_ = true;
    key_ = key;
    // Stopping early emits no finished(), so the old switch's timer and pending flags are cleared
    // by hand before the new one starts.
    animation_.stop();
    pacedSince_.invalidate();
    progressPending_ = endPending_ = false;
    if (instant) {
        current_ = text;
        previous_.clear();
        switching_ = false;
        progress_ = 1;
        emit changed();
        emit progressChanged();
        return;
    }
    // The entry shown now goes out; an older outgoing copy is dropped.
    previous_ = current_;
    current_ = text;
    switching_ = true;
    progress_ = 0;
    ++switches_;
    emit changed();
    emit progressChanged();
    if (pace_)
        pacedSince_.start();
    else
        animation_.start();
}

double CrossSwitch::incoming() const {
    return std::clamp(in_.valueForProgress(progress_), 0.0, 1.0);
}

double CrossSwitch::outgoing() const {
    // The curve is read backwards, so the value falls from 1 to 0: at progress 0.25 a linear curve
    // gives 0.75.
    return !switching_ ? 0.0 : std::clamp(out_.valueForProgress(1 - progress_), 0.0, 1.0);
}

void CrossSwitch::finish() {
    animation_.stop();
    pacedSince_.invalidate();
    progressPending_ = endPending_ = false;
    if (!switching_) return;
    switching_ = false;
    previous_.clear();
    progress_ = 1;
    emit changed();
    emit progressChanged();
}

}  // namespace quillarene
