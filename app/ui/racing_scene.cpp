/*
 * Paints a road running to a horizon at half the height, with a low sun, a ridge, moving dashes
 * and streaks of light. build draws the random parts once; dash and streakLine then work out
 * positions from the size and time alone, keeping nothing between frames. paintRacingReference
 * paints from back to front, and later layers hide parts of earlier ones, so their order matters.
 */
#include "ui/racing_scene.h"

#include <QLinearGradient>
#include <cmath>

namespace quillarene {

namespace {

// The second fmod is for inputs that are not negative, where adding 1 overshoots. The first
// addition lifts negatives: -0.25 becomes 0.75.
double wrap1(double a) { return std::fmod(std::fmod(a, 1.0) + 1.0, 1.0); }

QColor at(QRgb c, double alpha) {
    QColor colour = QColor::fromRgba(c);
    colour.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return colour;
}

}  // namespace

RacingLayout RacingLayout::build(SceneDraws& d) {
    RacingLayout l;
    for (int i = 0; i < 46; ++i) {
        Streak s;
        s.side = d.rnd() * 1.1 + 0.18;
        // The 0.18 is added before the sign flips, so it moves the streaks of both halves away
        // from the centre.
        if (i % 2 == 0) s.side = -s.side;
        s.phase = d.rnd();
        s.speed = d.rnd() * 0.7 + 0.5;
        s.kind = d.pick(3);
        l.streaks.push_back(s);
    }
    // The steps are random, so the number of ridge points is not fixed.
    for (double x = 0; x < 1.05;) {
        l.ridge.push_back({x, d.rnd() * 0.07 + 0.02});
        x += d.rnd() * 0.05 + 0.03;
    }
    return l;
}

RacingLayout::Dash RacingLayout::dash(int i, QSizeF size, double t) {
    const double w = size.width(), h = size.height(), y0 = 0.5 * h, cx = 0.5 * w;
    // m goes from 0 at the horizon to 1 at the bottom edge, with dashes a twelfth apart. The power
    // makes them gather speed as they near: at m 0.5 a dash is about 23% of the way down, with
    // half-width 2.125 and alpha 0.55.
    const double m = wrap1(i / 12.0 + 0.22 * t);
    // The cap keeps the near end on the bottom edge, so a dash shortens as it leaves.
    const double e = std::min(m + 0.035, 1.0);
    const double y1 = y0 + std::pow(m, 2.1) * (h - y0), w1 = (13 * m * m + 1) * 0.5;
    const double y2 = y0 + std::pow(e, 2.1) * (h - y0), w2 = (13 * e * e + 1) * 0.5;
    return {
        {QPointF(cx - w1, y1), QPointF(cx + w1, y1), QPointF(cx + w2, y2), QPointF(cx - w2, y2)},
        0.7 * m + 0.2};
}

std::optional<RacingLayout::StreakLine> RacingLayout::streakLine(const Streak& s, QSizeF size,
                                                                 double t) {
    const double w = size.width(), h = size.height(), y0 = 0.5 * h, cx = 0.5 * w;
    const double m = wrap1(s.phase + 0.28 * t * s.speed);
    const double d = std::pow(m, 2.3) * w * 1.1;
    const double slope = std::abs(s.side) * 0.1 + 0.9;
    const QPointF head(s.side * d + cx, slope * d + y0);
    // There is no test for the top, since d and slope are not negative and the head cannot rise
    // above the horizon.
    if (head.x() < -50 || head.x() > w + 50 || head.y() > h + 50) return std::nullopt;
    // The tail trails by a share that grows with m: nothing at the horizon, 15% of the distance at
    // m 0.5.
    const double d2 = d * (1 - 0.3 * m);
    return StreakLine{QPointF(s.side * d2 + cx, slope * d2 + y0), head, 4 * m + 1, 0.8 * m + 0.2};
}

void paintRacingReference(QPainter& p, const RacingLayout& l, QSizeF size, double t) {
    const double w = size.width(), h = size.height(), y0 = 0.5 * h, cx = 0.5 * w;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    QLinearGradient sky(0, 0, 0, y0);
    sky.setColorAt(0, QColor::fromRgba(0xFF140838));
    sky.setColorAt(0.5, QColor::fromRgba(0xFF6B1B9A));
    sky.setColorAt(0.82, QColor::fromRgba(0xFFFF4E6A));
    sky.setColorAt(1, QColor::fromRgba(0xFFFFB347));
    p.fillRect(QRectF(0, 0, w, y0 + 1), sky);

    QLinearGradient sun(0, y0 - 0.17 * h, 0, y0 + 0.05 * h);
    sun.setColorAt(0, QColor::fromRgba(0xFFFFF1A8));
    sun.setColorAt(1, QColor::fromRgba(0xFFFF8A5C));
    p.setBrush(sun);
    p.drawEllipse(QPointF(cx, y0), 0.17 * h, 0.17 * h);

    QPolygonF ridge;
    ridge << QPointF(0, y0);
    for (const auto& pt : l.ridge) ridge << QPointF(pt.x * w, y0 - pt.height * h);
    ridge << QPointF(w, y0);
    p.setBrush(QColor::fromRgba(0xFF1A0A33));
    p.drawPolygon(ridge);

    // Painted after the sun, so it hides the half below the horizon.
    p.fillRect(QRectF(QPointF(0, y0), QPointF(w, h)), QColor::fromRgba(0xFF0A0414));

    QLinearGradient road(0, y0, 0, h);
    road.setColorAt(0, QColor::fromRgba(0xFF1A0F33));
    road.setColorAt(1, QColor::fromRgba(0xFF0E0722));
    p.setBrush(road);
    p.drawPolygon(QPolygonF{QPointF(0.485 * w, y0), QPointF(0.515 * w, y0), QPointF(1.12 * w, h),
                            QPointF(-0.12 * w, h)});

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(at(0xFF22E6FF, 0.85), 3, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(0.485 * w, y0), QPointF(-0.12 * w, h));
    p.setPen(QPen(at(0xFFFF3FA5, 0.85), 3, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(0.515 * w, y0), QPointF(1.12 * w, h));

    p.setPen(Qt::NoPen);
    for (int i = 0; i < RacingLayout::kDashes; ++i) {
        const auto d = RacingLayout::dash(i, size, t);
        p.setBrush(at(0xFFFFFFFF, d.alpha));
        p.drawPolygon(d.corners.data(), 4);
    }

    p.setBrush(Qt::NoBrush);
    for (const auto& s : l.streaks) {
        const auto line = RacingLayout::streakLine(s, size, t);
        if (!line) continue;
        // The gradient runs along the streak itself, so it fades towards the tail at whatever
        // angle it lies.
        QLinearGradient paint(line->tail, line->head);
        paint.setColorAt(0, Qt::transparent);
        // kind came from pick(3), so the colour table needs an entry for each value that can
        // return.
        paint.setColorAt(1, at(RacingLayout::kStreakColours[std::size_t(s.kind)], line->alpha));
        p.setPen(QPen(QBrush(paint), line->width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(line->tail, line->head);
    }

    p.setPen(Qt::NoPen);
    // The band comes last and lies over the horizon line, clear at both edges and strongest one
    // unit below y0.
    QLinearGradient glow(0, y0 - 2, 0, y0 + 4);
    glow.setColorAt(0, Qt::transparent);
    glow.setColorAt(0.5, QColor::fromRgba(0x88FFB347));
    glow.setColorAt(1, Qt::transparent);
    p.fillRect(QRectF(QPointF(0, y0 - 2), QPointF(w, y0 + 4)), glow);
    p.restore();
}

}  // namespace quillarene
