/*
 * Turns each new time into what an animated clock shows: four digit cells, a colon opacity and a
 * bar fill. setTime() hands the digits to the cells and, when the second changes, starts glides
 * for the colon and the bar. Without a pace, Qt's animations drive those glides and signal at
 * every step; with one, publishGlides() works the values out from elapsed time on the clock's
 * ticks. The first time set, and any set while idle, skips the glides.
 */
#include "ui/cards/clock_face.h"

#include <algorithm>
#include <utility>

#include "core/runtime/idle_gate.h"
#include "ui/text/text_format.h"

namespace quillarene {

ClockFace::ClockFace(QObject* parent)
    : QObject(parent),
      cells_{CrossSwitch(kFlipMs, CrossSwitch::Curves::cubic),
             CrossSwitch(kFlipMs, CrossSwitch::Curves::cubic),
             CrossSwitch(kFlipMs, CrossSwitch::Curves::cubic),
             CrossSwitch(kFlipMs, CrossSwitch::Curves::cubic)} {
    connect(&colonAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        colon_ = v.toDouble();
        // With a pace the new value only waits here; publishGlides() signals it on the next tick.
        if (pace_)
            colonPending_ = true;
        else
            emit colonOpacityChanged();
    });
    connect(&barAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        bar_ = v.toDouble();
        if (pace_)
            barPending_ = true;
        else
            emit barChanged();
    });
    // Animations pause for the idle PC: a glide under way lands at its end.
    connect(&IdleState::instance(), &IdleState::idleChanged, this, [this] {
        if (!IdleState::instance().idle()) return;
        // A glide runs either on Qt's animation or on its elapsed timer, so both are checked and
        // both are stopped.
        if (colonAnimation_.state() == QAbstractAnimation::Running || colonSince_.isValid()) {
            colonAnimation_.stop();
            colonSince_.invalidate();
            colon_ = colonAnimation_.endValue().toDouble();
            colonPending_ = true;
        }
        if (barAnimation_.state() == QAbstractAnimation::Running || barSince_.isValid()) {
            barAnimation_.stop();
            barSince_.invalidate();
            bar_ = barTarget_;
            barPending_ = true;
        }
        // Signals the landed values now, without waiting for a tick of the pace.
        publishGlides();
    });
}

void ClockFace::setPace(SceneClock* clock) {
    if (clock == pace_) return;
    disconnect(paceTick_);
    pace_ = clock;
    if (!clock) {
        // Paced glides land at their ends.
        if (std::exchange(colonSince_, {}).isValid())
            colon_ = colonAnimation_.endValue().toDouble();
        if (std::exchange(barSince_, {}).isValid()) bar_ = barTarget_;
    }
    if (clock) paceTick_ = connect(clock, &SceneClock::ticked, this, &ClockFace::publishGlides);
    // The cells take the same clock, so digits, colon and bar move in the same frames.
    for (CrossSwitch& cell : cells_) cell.setPace(clock);
    publishGlides();
    emit paceChanged();
}

void ClockFace::publishGlides() {
    if (colonSince_.isValid()) {
        colon_ = pacedValue(colonAnimation_, colonSince_);
        colonPending_ = true;
    }
    if (barSince_.isValid()) {
        bar_ = pacedValue(barAnimation_, barSince_);
        barPending_ = true;
    }
    // The flags are cleared before the signals go out, so a slot that calls back into this object
    // does not send them twice.
    const bool colon = std::exchange(colonPending_, false);
    const bool bar = std::exchange(barPending_, false);
    if (colon) emit colonOpacityChanged();
    if (bar) emit barChanged();
}

void ClockFace::setTime(const QDateTime& time) {
    if (time == time_) return;
    // second_ is -1 until the first call, so the clock's first time appears without a glide.
    const bool first = second_ < 0;
    time_ = time;
    const QTime t = time.time();
    const QString hhmm = QStringLiteral("%1%2")
                             .arg(t.hour(), 2, 10, QLatin1Char('0'))
                             .arg(t.minute(), 2, 10, QLatin1Char('0'));
    for (int i = 0; i < 4; ++i) {
        const QString digit = hhmm.mid(i, 1);
        cells_[std::size_t(i)].show(digit, faDigits(digit));
    }

    const int s = t.second();
    const bool instant = first || IdleState::instance().idle();
    if (s != second_) {
        second_ = s;
        const double colon = s % 2 == 0 ? 1.0 : 0.25;
        // The glide starts from the value held now, so one that was cut short goes on without a
        // jump. Both durations, 450 and 950 ms, end before the next second is due.
        glide(colonAnimation_, colonSince_, colon_, colon, kColonMs, instant);
        if (instant) colon_ = colon;
        // Second 30 gives 0.5 and second 59 about 0.983, so the target stays below 1 and falls
        // back to 0 with the minute.
        barTarget_ = s / 60.0;
        // The new minute empties the bar at once.
        const bool barInstant = instant || s == 0;
        glide(barAnimation_, barSince_, bar_, barTarget_, kBarMs, barInstant);
        if (barInstant) bar_ = barTarget_;
        if (instant) emit colonOpacityChanged();
        if (barInstant) emit barChanged();
    }
    // Sent last, when the digits and targets are in place, and also when the second is unchanged,
    // as the date or minute may still differ.
    emit timeChanged();
}

QString ClockFace::text() const {
    return cells_[0].current() + cells_[1].current() + QLatin1Char(':') + cells_[2].current() +
           cells_[3].current();
}

void ClockFace::glide(QVariantAnimation& animation, QElapsedTimer& since, double from, double to,
                      int ms, bool instant) {
    // Both drivers stop first, so an instant change cannot be overwritten by an older glide.
    animation.stop();
    since.invalidate();
    if (instant || from == to) return;
    animation.setDuration(ms);
    animation.setStartValue(from);
    animation.setEndValue(to);
    if (pace_)
        since.start();
    else
        animation.start();
}

double ClockFace::pacedValue(const QVariantAnimation& animation, QElapsedTimer& since) {
    // 475 ms into the bar's 950 gives p = 0.5, half the way. This is linear, like
    // QVariantAnimation's default easing; here the animation object just holds the ends and the
    // duration.
    const double p = std::min(1.0, double(since.elapsed()) / std::max(1, animation.duration()));
    if (p >= 1) since.invalidate();
    const double from = animation.startValue().toDouble();
    const double to = animation.endValue().toDouble();
    return from + (to - from) * p;
}

}  // namespace quillarene
