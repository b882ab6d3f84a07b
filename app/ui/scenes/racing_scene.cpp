/*
 * Draws a road running to the horizon, with dashes and light streaks rushing outwards from the
 * middle of the view. The constructor draws a layout of streaks and ridge points once, and dash
 * and streakLine turn it and the time into shapes without keeping state. paint and frame both use
 * these shapes, so the two agree as long as they keep one order: landscape, dashes, streaks,
 * horizon glow. The landscape and the glow do not move and serve as stills 0 and 1, apart because
 * the moving parts lie between them.
 */
#include "ui/scenes/racing_scene.h"

#include <QLinearGradient>
#include <cmath>

namespace quillarene {

namespace {

// The second fmod is for negative input: -0.25 becomes 0.75, while 1.25 becomes 2.25 - 1 - 1 =
// 0.25.
double wrap1(double a) { return std::fmod(std::fmod(a, 1.0) + 1.0, 1.0); }

QColor at(QRgb c, double alpha) { return QColor::fromRgba(sceneAlpha(c, alpha)); }

void paintHorizonGlow(QPainter& p, QSizeF size) {
    const double y0 = 0.5 * size.height();
    QLinearGradient glow(0, y0 - 2, 0, y0 + 4);
    glow.setColorAt(0, Qt::transparent);
    glow.setColorAt(0.5, QColor::fromRgba(0x88FFB347));
    glow.setColorAt(1, Qt::transparent);
    // The band is 6 pixels high at every view size and must match stillBounds for index 1, or the
    // still would cut it.
    p.fillRect(QRectF(QPointF(0, y0 - 2), QPointF(size.width(), y0 + 4)), glow);
}

// The streak's gradient runs from its own colour at alpha 0, which blends like transparent
// in premultiplied terms and keeps the vertex colours of the fast path free of black.
QRgb streakHead(const RacingLayout::Streak& s, double alpha) {
    // kind comes from pick(3) in build, so the table needs a colour for each value that can
    // return.
    return sceneAlpha(RacingLayout::kStreakColours[std::size_t(s.kind)], alpha);
}

}  // namespace

// The order of the draws fixes the layout, so a new draw belongs at the end if the streaks and the
// ridge are to stay as they are.
RacingLayout RacingLayout::build(SceneDraws& d) {
    RacingLayout l;
    for (int i = 0; i < 46; ++i) {
        Streak s;
        // The 0.18 keeps streaks off the middle of the road; even ones are then mirrored, which
        // gives 23 on each side.
        s.side = d.rnd() * 1.1 + 0.18;
        if (i % 2 == 0) s.side = -s.side;
        s.phase = d.rnd();
        s.speed = d.rnd() * 0.7 + 0.5;
        s.kind = d.pick(3);
        l.streaks.push_back(s);
    }
    for (double x = 0; x < 1.05;) {
        l.ridge.push_back({x, d.rnd() * 0.07 + 0.02});
        x += d.rnd() * 0.05 + 0.03;
    }
    return l;
}

RacingLayout::Dash RacingLayout::dash(int i, QSizeF size, double t) {
    const double w = size.width(), h = size.height(), y0 = 0.5 * h, cx = 0.5 * w;
    // m runs from 0 at the horizon to 1 at the bottom edge, and neighbours are a twelfth of that
    // apart.
    const double m = wrap1(i / 12.0 + 0.22 * t);
    // The cap stops the near end at the bottom edge, so a dash shortens to nothing there before it
    // starts again at the horizon.
    const double e = std::min(m + 0.035, 1.0);
    // The power gives the perspective. In a view 1000 high, m = 0.5 puts the far edge at 500 +
    // 0.233 * 500, about 617, with a half width of (13 * 0.25 + 1) / 2 = 2.125.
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
    // The distance follows the width for both x and y. At a width of 1000, m = 0.5 gives about
    // 223, and a side of 1 puts the head 223 right of and 223 below the vanishing point.
    const double d = std::pow(m, 2.3) * w * 1.1;
    const double slope = std::abs(s.side) * 0.1 + 0.9;
    const QPointF head(s.side * d + cx, slope * d + y0);
    // Only the head is tested, with a margin of 50 for width and cap. The top needs no test, since
    // a head never rises above the horizon.
    if (head.x() < -50 || head.x() > w + 50 || head.y() > h + 50) return std::nullopt;
    // The tail lags by up to 30 % of the distance, so a streak grows from a point as it nears.
    const double d2 = d * (1 - 0.3 * m);
    return StreakLine{QPointF(s.side * d2 + cx, slope * d2 + y0), head, 4 * m + 1, 0.8 * m + 0.2};
}

RacingPainter::RacingPainter(const SceneClock* clock) : ScenePainter(RacingLayout::kSeed, clock) {
    // The lambdas hold this, which is fine because draws is used only while build runs.
    SceneDraws draws{[this] { return rnd(); }, [this](int n) { return pick(n); }};
    layout_ = RacingLayout::build(draws);
}

// Rows 1 to 6: sky, sun, mountains, ground, road, road edges.
void RacingPainter::paintLandscape(QPainter& p, QSizeF size) const {
    const double w = size.width(), h = size.height(), y0 = 0.5 * h, cx = 0.5 * w;
    p.save();
    p.setPen(Qt::NoPen);
    QLinearGradient sky(0, 0, 0, y0);
    sky.setColorAt(0, QColor::fromRgba(0xFF140838));
    sky.setColorAt(0.5, QColor::fromRgba(0xFF6B1B9A));
    sky.setColorAt(0.82, QColor::fromRgba(0xFFFF4E6A));
    sky.setColorAt(1, QColor::fromRgba(0xFFFFB347));
    // One row more than needed, so no gap shows at the horizon; the ground covers it.
    p.fillRect(QRectF(0, 0, w, y0 + 1), sky);

    QLinearGradient sun(0, y0 - 0.17 * h, 0, y0 + 0.05 * h);
    sun.setColorAt(0, QColor::fromRgba(0xFFFFF1A8));
    sun.setColorAt(1, QColor::fromRgba(0xFFFF8A5C));
    p.setBrush(sun);
    // The centre is on the horizon, and the ground painted later hides the lower half.
    p.drawEllipse(QPointF(cx, y0), 0.17 * h, 0.17 * h);

    QPolygonF ridge;
    // The ridge starts and ends on the horizon so that the shape closes along it, wherever the
    // last point falls.
    ridge << QPointF(0, y0);
    for (const auto& pt : layout_.ridge) ridge << QPointF(pt.x * w, y0 - pt.height * h);
    ridge << QPointF(w, y0);
    p.setBrush(QColor::fromRgba(0xFF1A0A33));
    p.drawPolygon(ridge);

    p.fillRect(QRectF(QPointF(0, y0), QPointF(w, h)), QColor::fromRgba(0xFF0A0414));

    QLinearGradient road(0, y0, 0, h);
    road.setColorAt(0, QColor::fromRgba(0xFF1A0F33));
    road.setColorAt(1, QColor::fromRgba(0xFF0E0722));
    p.setBrush(road);
    p.drawPolygon(QPolygonF{QPointF(0.485 * w, y0), QPointF(0.515 * w, y0), QPointF(1.12 * w, h),
                            QPointF(-0.12 * w, h)});

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(at(0xFF22E6FF, 0.85), 3, Qt::SolidLine, Qt::FlatCap));
    // The edge lines run between the road's own corners, so these fractions must change together
    // with the polygon above.
    p.drawLine(QPointF(0.485 * w, y0), QPointF(-0.12 * w, h));
    p.setPen(QPen(at(0xFFFF3FA5, 0.85), 3, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(0.515 * w, y0), QPointF(1.12 * w, h));
    p.restore();
}

void RacingPainter::paint(QPainter& p, QSizeF size, double t) const {
    // 1-6
    paintLandscape(p, size);
    p.save();
    // 7 centre dashes
    p.setPen(Qt::NoPen);
    // A dash is one flat colour, so its alpha comes from the far edge alone.
    for (int i = 0; i < RacingLayout::kDashes; ++i) {
        const auto d = RacingLayout::dash(i, size, t);
        p.setBrush(at(0xFFFFFFFF, d.alpha));
        p.drawPolygon(d.corners.data(), 4);
    }
    // 8 light streaks
    p.setBrush(Qt::NoBrush);
    for (const auto& s : layout_.streaks) {
        const auto line = RacingLayout::streakLine(s, size, t);
        if (!line) continue;
        QLinearGradient paint(line->tail, line->head);
        paint.setColorAt(0, QColor::fromRgba(streakHead(s, 0)));
        paint.setColorAt(1, QColor::fromRgba(streakHead(s, line->alpha)));
        // Past its ends the gradient keeps its end colours, so the round cap at the tail stays
        // invisible and the one at the head has full strength.
        p.setPen(QPen(QBrush(paint), line->width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(line->tail, line->head);
    }
    p.restore();
    // 9 horizon glow
    paintHorizonGlow(p, size);
}

QRectF RacingPainter::stillBounds(int index, QSizeF size) const {
    if (index == 0) return QRectF(QPointF(0, 0), size);
    return QRectF(0, 0.5 * size.height() - 2, size.width(), 6);
}

void RacingPainter::paintStill(int index, QPainter& p, QSizeF size) const {
    if (index == 0)
        paintLandscape(p, size);
    else
        paintHorizonGlow(p, size);
}

void RacingPainter::frame(SceneFrame& out, QSizeF size, double t) const {
    out.still(0);
    for (int i = 0; i < RacingLayout::kDashes; ++i) {
        const auto d = RacingLayout::dash(i, size, t);
        out.quad(d.corners[0], d.corners[1], d.corners[2], d.corners[3],
                 sceneAlpha(0xFFFFFFFF, d.alpha));
    }
    for (const auto& s : layout_.streaks) {
        const auto line = RacingLayout::streakLine(s, size, t);
        if (!line) continue;
        out.line(line->tail, line->head, line->width, streakHead(s, 0), streakHead(s, line->alpha),
                 SceneFrame::Cap::Round);
    }
    // Goes last, so the glow lies over the dashes and streaks where they leave the horizon.
    out.still(1);
}

std::unique_ptr<ScenePainter> buildRacingScene(const SceneClock* clock) {
    return std::make_unique<RacingPainter>(clock);
}

}  // namespace quillarene
