/*
 * Paints the Steam link glyph and its arc, and drives the glyph's phase through a repeating cycle.
 * The paint functions hold no state: a picture follows from size, state, colour and phase alone.
 * The item decides in refresh() whether the cycle is wanted, and the phase then comes either from
 * its own animation or from the ticks of a scene clock. Both sources end in setPhase(), which asks
 * for a repaint. Going idle pauses the item's own animation, while a paced glyph just reports that
 * it stopped running.
 */
#include "ui/controls/steam_glyph.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/runtime/idle_gate.h"
#include "core/runtime/perf_mode.h"
#include "ui/style/icons.h"
#include "ui/style/motion.h"

namespace quillarene {

namespace {

constexpr double kPi = std::numbers::pi;

QColor withAlpha(QColor c, double a) {
    c.setAlphaF(float(c.alphaF() * a));
    return c;
}

// The icon of `size` centred on `at`.
void icon(QPainter* p, const char* name, const QColor& color, QPointF at, double size) {
    const QRectF box(at.x() - size, at.y() - size, 2 * size, 2 * size);
    paintIcon(p, QString::fromLatin1(name), color, box, size);
}

void disc(QPainter* p, QPointF at, double diameter, const QColor& color) {
    p->setPen(Qt::NoPen);
    p->setBrush(color);
    p->drawEllipse(at, diameter / 2, diameter / 2);
}

// Rotates by a fraction of a turn about the square's centre.
void turn(QPainter* p, double side, double fraction) {
    p->translate(side / 2, side / 2);
    p->rotate(360 * fraction);
    p->translate(-side / 2, -side / 2);
}

// Swings between 0 and 1: 0.5 at t = 0, 1 at 0.25, 0 at 0.75. The still picture at t = 0 therefore
// shows the middle value.
double pulse(double t) { return 0.5 * std::sin(2 * kPi * t) + 0.5; }

}  // namespace

void paintArcRing(QPainter* p, const QRectF& canvas, const QColor& color, double sweep,
                  double stroke, double trackAlpha) {
    // Half the stroke lies outside this rectangle. At 2.4 that is 1.2, which fits the inset; a
    // stroke above 4 would reach past the canvas.
    const QRectF r = canvas.adjusted(2, 2, -2, -2);
    if (r.isEmpty()) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setBrush(Qt::NoBrush);
    if (trackAlpha > 0) {
        p->setPen(QPen(withAlpha(color, trackAlpha), stroke, Qt::SolidLine, Qt::RoundCap));
        p->drawEllipse(r);
    }
    // The arc starts at 90 degrees, the top, and the negative span runs clockwise: a sweep of 0.25
    // gives -1440 sixteenths, a quarter turn.
    p->setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles counter-clockwise from three o'clock in sixteenths of a degree.
    p->drawArc(r, 90 * 16, -int(std::lround(sweep * 360 * 16)));
    p->restore();
}

void paintSteamArc(QPainter* p, const QRectF& canvas, const QColor& color, double sweep) {
    paintArcRing(p, canvas, color, sweep, 2.4, 0.18);
}

ArcRing::ArcRing(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(28, 28);
}

void ArcRing::paint(QPainter* painter) {
    paintArcRing(painter, QRectF(0, 0, width(), height()), color_, sweep_, stroke_, trackAlpha_);
}

void ArcRing::setColor(const QColor& c) {
    if (c == color_) return;
    color_ = c;
    emit changed();
    update();
}

void ArcRing::setSweep(double v) {
    if (v == sweep_) return;
    sweep_ = v;
    emit changed();
    update();
}

void ArcRing::setStroke(double v) {
    if (v == stroke_) return;
    stroke_ = v;
    emit changed();
    update();
}

void ArcRing::setTrackAlpha(double v) {
    if (v == trackAlpha_) return;
    trackAlpha_ = v;
    emit changed();
    update();
}

void paintSteamGlyph(QPainter* p, double s, SteamLinkState state, const QColor& color, double t) {
    if (s <= 0) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    const QPointF centre(s / 2, s / 2);
    const double iconSize = 0.58 * s;
    switch (state) {
        case SteamLinkState::checking:
            // The inner save and restore confine the rotation to the arc, so the hourglass stays
            // upright while the arc goes round it.
            p->save();
            turn(p, s, t);
            paintSteamArc(p, QRectF(0, 0, s, s), color, 0.22);
            p->restore();
            icon(p, "hourglass_empty", color, centre, 0.46 * s);
            break;
        case SteamLinkState::notInstalled:
            icon(p, "download_for_offline", withAlpha(color, 0.6), centre, iconSize);
            break;
        case SteamLinkState::stopped: {
            const double k = pulse(t);
            // The scale runs from 0.92 to 1.04 and the alpha from 0.7 to 1, both off the same
            // pulse, so the icon is largest when it is brightest. Scaling between the two
            // translations keeps it centred.
            const double scale = 0.92 + 0.12 * k;
            p->translate(centre);
            p->scale(scale, scale);
            p->translate(-centre);
            icon(p, "power", withAlpha(color, 0.7 + 0.3 * k), centre, iconSize);
            break;
        }
        case SteamLinkState::signedOut:
            icon(p, "person_off", withAlpha(color, 0.45 + 0.55 * pulse(t)), centre, iconSize);
            break;
        case SteamLinkState::noInternet: {
            // Four quick shakes at the start of each cycle, then still.
            const double dx = t < 0.25 ? 0.06 * s * std::sin(32 * kPi * t) : 0;
            // The sine makes 16 swings per cycle, so the first quarter holds exactly four and ends
            // at zero offset; the icon comes to rest without a jump.
            icon(p, "cloud_off", color, centre + QPointF(dx, 0), iconSize);
            const double d = 0.2 * s;
            // Two blinks per cycle: bright for t in 0 to 0.25 and 0.5 to 0.75, dim in between.
            const bool bright = std::fmod(2 * t, 1.0) < 0.5;
            disc(p, QPointF(s - 1 - d / 2, 1 + d / 2), d, withAlpha(color, bright ? 1 : 0.25));
            break;
        }
        case SteamLinkState::ready: {
            const double e = ease(Curve::easeOut, t);
            // As e goes from 0 to 1 the ring grows from 0.7 of the side, the edge of the disc
            // below, to the full side, while its alpha falls from 0.6 to 0.
            const double ring = (0.7 + 0.3 * e) * s;
            p->setBrush(Qt::NoBrush);
            p->setPen(QPen(withAlpha(color, 0.6 * (1 - e)), 2));
            p->drawEllipse(centre, ring / 2, ring / 2);
            disc(p, centre, 0.7 * s, withAlpha(color, 0.18));
            icon(p, "sports_esports", color, centre, iconSize);
            const double b = 0.34 * s;
            // Half a badge in from the right and bottom edges, so it touches both: with s = 30 the
            // badge is 10.2 wide and centred at 24.9.
            const QPointF badge(s - b / 2, s - b / 2);
            disc(p, badge, b, color);
            icon(p, "check", QColor(0, 0, 0, 222), badge, 0.26 * s);
            break;
        }
        case SteamLinkState::downloading: {
            p->save();
            turn(p, s, t);
            paintSteamArc(p, QRectF(0, 0, s, s), color, 0.28);
            p->restore();
            // Bobs from 0.06 s above the centre to 0.06 s below and back.
            const double f = t < 0.5 ? 2 * t : 2 * (1 - t);
            icon(p, "arrow_downward", color, centre + QPointF(0, (0.12 * f - 0.06) * s), iconSize);
            break;
        }
    }
    p->restore();
}

SteamGlyph::SteamGlyph(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(30, 30);
    cycle_.setStartValue(0.0);
    cycle_.setEndValue(1.0);
    cycle_.setDuration(kCycleMs);
    cycle_.setLoopCount(-1);
    connect(&cycle_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setPhase(v.toDouble()); });
    connect(&cycle_, &QAbstractAnimation::stateChanged, this, &SteamGlyph::runningChanged);
    connect(&IdleState::instance(), &IdleState::idleChanged, this, &SteamGlyph::followIdle);
}

bool SteamGlyph::animates(SteamLinkState state, bool lite) {
    return !lite && state != SteamLinkState::notInstalled;
}

// With a clock set, cycle_ is not started and its state says nothing, so the answer comes from
// wanted_ and the idle gate.
bool SteamGlyph::running() const {
    if (pace_) return wanted_ && !IdleState::instance().idle();
    return cycle_.state() == QAbstractAnimation::Running;
}

void SteamGlyph::setPace(SceneClock* clock) {
    if (clock == pace_) return;
    disconnect(paceTick_);
    // Read before pace_ changes, because running() answers by a different rule with a clock than
    // without one; the comparison at the end needs the old answer.
    const bool was = running();
    const bool wanted = wanted_;
    if (wanted) {
        // Restarted on the new time base.
        wanted_ = false;
        cycle_.stop();
    }
    pace_ = clock;
    if (clock)
        paceTick_ = connect(clock, &SceneClock::ticked, this, [this] {
            if (!wanted_ || !pace_) return;
            // Time since the paced cycle began, wrapped to one cycle: 4.5 s is 4500 ms, 900 into
            // the third cycle, so the phase is 0.5. Negative times count as 0.
            const double ms = (pace_->seconds() - pacedFrom_) * 1000.0;
            setPhase(std::fmod(std::max(0.0, ms), double(kCycleMs)) / kCycleMs);
        });
    emit paceChanged();
    if (wanted) {
        setPhase(0);
        refresh();
    }
    if (running() != was) emit runningChanged();
}

void SteamGlyph::paint(QPainter* painter) {
    const double side = std::min(width(), height());
    painter->save();
    painter->translate((width() - side) / 2, (height() - side) / 2);
    paintSteamGlyph(painter, side, state_, color_, phase_);
    painter->restore();
}

void SteamGlyph::setStateIndex(int index) {
    // An index outside the known states is ignored and the present state stays.
    if (index < 0 || index > int(SteamLinkState::downloading) || index == int(state_)) return;
    state_ = SteamLinkState(index);
    emit linkStateChanged();
    update();
    refresh();
}

void SteamGlyph::setColor(const QColor& c) {
    if (c == color_) return;
    color_ = c;
    emit colorChanged();
    update();
    refresh();
}

void SteamGlyph::componentComplete() {
    QQuickPaintedItem::componentComplete();
    refresh();
}

void SteamGlyph::refresh() {
    // Does nothing until componentComplete(), so the properties set during creation lead to one
    // decision, made with their final values.
    if (!isComponentComplete()) return;
    const bool should = animates(state_, AgentPerf::lite());
    // Acts just when the answer changes. Going from one animated state to another, such as
    // checking to downloading, keeps the cycle and its phase running.
    if (should && !wanted_) {
        wanted_ = true;
        if (pace_) {
            pacedFrom_ = pace_->seconds();
            emit runningChanged();
        } else {
            cycle_.start();
            // Started and then paused, not left stopped, because followIdle() later calls
            // resume(), which works on a paused animation.
            if (IdleState::instance().idle()) cycle_.pause();
        }
        emit animatingChanged();
    } else if (!should && wanted_) {
        wanted_ = false;
        cycle_.stop();
        // Without a clock, stopping cycle_ reports this through its stateChanged signal; a paced
        // glyph has to report it itself.
        if (pace_) emit runningChanged();
        setPhase(0);
        emit animatingChanged();
    }
}

void SteamGlyph::followIdle() {
    if (!wanted_) return;
    if (pace_) {
        emit runningChanged();
        return;
    }
    if (IdleState::instance().idle()) {
        cycle_.pause();
    } else {
        cycle_.resume();
    }
}

void SteamGlyph::setPhase(double t) {
    if (t == phase_) return;
    phase_ = t;
    emit phaseChanged();
    update();
}

}  // namespace quillarene
