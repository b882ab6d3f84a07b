/*
 * Builds the buildings and stars once, in the constructor, and works out their motion from the
 * time t, so a frame needs nothing from the one before. paint draws the picture back to front with
 * QPainter, while the fast path splits it into two stills and the moving pieces that frame lists.
 * Both take positions and alphas from the same helpers, so a change there reaches both, but a
 * change to the layer order has to be made in paint, paintStill and frame alike. When the engine
 * mixes the grid into the base, linedRows and paintLined stand in for the lines frame would send.
 */
#include "ui/scenes/neon_city_scene.h"

namespace quillarene {

namespace {

// eachWindow gets these tables as bare pointers with their lengths, 2 and 3, passed by hand in
// paint and frame; a colour added here shows only once those numbers change too.
const QRgb kFarWindows[] = {0xFFFF8FD0, 0xFFB58CFF};
const QRgb kNearWindows[] = {0xFF4FF3FF, 0xFFFFD866, 0xFFFF6FB5};
constexpr QRgb kFarBody = 0xFF160733;
constexpr QRgb kNearBody = 0xFF0A0320;
// Bodies, windows and the near tops in frame must use the same scale for a layer, or windows leave
// their walls and far windows are cut at the wrong height.
constexpr double kFarScale = 0.8;
constexpr double kNearScale = 1.0;

QColor argb(QRgb c) { return QColor::fromRgba(c); }
QColor argbAt(QRgb c, double a) { return QColor::fromRgba(sceneAlpha(c, a)); }

QRgb gridColour(double alpha) { return sceneRgb(1, 79 / 255.0, 216 / 255.0, alpha); }
QRgb convergingColour() { return sceneRgb(123 / 255.0, 92 / 255.0, 1, 0.32); }

// The flat cap ends a line exactly at its end points, so the converging lines start at the horizon
// without poking above it.
QPen strokePen(QRgb c, double width) {
    QPen pen(argb(c), width);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

}  // namespace

// The scene depends on the order of the rnd() calls: one more, one less or two swapped changes
// every building and star drawn after it.
NeonCityPainter::NeonCityPainter(const SceneClock* clock) : ScenePainter(7, clock) {
    for (int layer = 0; layer < 2; ++layer) {
        const double B = layer == 0 ? 50 : 70, R = layer == 0 ? 70 : 110;
        const double F = layer == 0 ? 0.07 : 0.1, G = layer == 0 ? 0.12 : 0.2;
        std::vector<Building>& into = layer == 0 ? far_ : near_;
        double x = -20;
        while (x < 2200) {
            Building b;
            b.x = x;
            b.width = B + rnd() * R;
            // Windows sit 14 apart from an offset of 6 and are 5 wide, so rounding down keeps them
            // inside the wall: a width of 50 gives 3 columns, the last from 34 to 39.
            const int columns = int(std::floor(b.width / 14));
            b.heightFraction = F + rnd() * G;
            // Rows are counted for a view 900 high at 18 pixels each: a fraction of 0.1 gives 90 /
            // 18 = 5 rows. The spacing stays in pixels at other sizes, so eachWindow drops rows
            // that fall too low.
            const int rows = int(std::floor(b.heightFraction * 900 / 18));
            for (int j = 0; j < columns; ++j)
                for (int k = 0; k < rows; ++k) {
                    // A skipped place uses one draw and a kept one three, so the 0.45 also decides
                    // what later buildings look like.
                    if (rnd() >= 0.45) continue;
                    const double phase = rnd() * 20;
                    const double v = rnd();
                    b.windows.push_back({j * 14.0 + 6, k * 18.0 + 10, phase, v});
                }
            // Each building starts at or after the end of the last one, so x rises through the
            // layer. The early breaks over a layer and the left to right sweep in frame rely on
            // that.
            x += b.width + rnd() * 6;
            into.push_back(std::move(b));
        }
    }
    stars_.reserve(70);
    for (int i = 0; i < 70; ++i) {
        const double x = rnd();
        const double y = rnd() * 0.5;
        const double phase = rnd() * 6;
        const double size = rnd() * 1.4 + 0.6;
        stars_.push_back({x, y, phase, size});
    }
}

QPointF NeonCityPainter::sunCentre(QSizeF size) {
    return {0.5 * size.width(), horizon(size) - 0.04 * size.height()};
}

// A stripe starts a tenth of a radius above the sun's centre and grows from 1.5 to 10.5 pixels as
// it sinks. At the end of its cycle it is 1.05 radii below the centre, outside the disc, so its
// jump back to the start is not seen to leave a gap there.
QRectF NeonCityPainter::stripe(int j, QSizeF size, double t) {
    const double S = sunRadius(size);
    const QPointF c = sunCentre(size);
    const double m = sceneWrap(j / 7.0 + 0.018 * t, 1);
    return QRectF(c.x() - S - 2, c.y() - 0.1 * S + m * S * 1.15, 2 * S + 4, m * 9 + 1.5);
}

// Squaring m crowds the lines at the horizon and speeds them up towards the viewer. In a view 1000
// high the horizon is at 600, so m = 0.5 gives 600 + 400 * 0.25 = 700.
double NeonCityPainter::gridY(int j, QSizeF size, double t) {
    const double H = horizon(size);
    const double m = sceneWrap(j / 16.0 + 0.06 * t, 1);
    return H + (size.height() - H) * m * m;
}

// The wrapped phase must stay the same as in gridY, so that a line is faintest (0.12) at the
// moment it jumps from the bottom back to the horizon.
double NeonCityPainter::gridAlpha(int j, double t) {
    return sceneWrap(j / 16.0 + 0.06 * t, 1) * 0.55 + 0.12;
}

// The sine is brought to 0..1 first, so a star swings between 0.28 and 0.8 and never goes out.
double NeonCityPainter::starAlpha(const Star& s, double t) {
    return ((std::sin(s.phase + 1.3 * t) * 0.5 + 0.5) * 0.65 + 0.35) * 0.8;
}

template <typename Draw>
void NeonCityPainter::eachWindow(QSizeF size, double t, const std::vector<Building>& layer,
                                 double scale, const QRgb* colours, int n, Draw draw) const {
    const double H = horizon(size);
    for (const Building& b : layer) {
        if (b.x > size.width() + 10) break;
        const double L = b.heightFraction * size.height() * scale;
        for (const Window& w : b.windows) {
            // v sets both the speed of the blinking, 0.6 + v radians a second, and the colour
            // below, so windows of one colour blink at similar speeds.
            const double bright = std::sin((w.v + 0.6) * t + w.phase) * 0.5 + 0.5;
            // The cut makes a window switch on and off instead of fading: at 0.35 it already has
            // an alpha of about 0.54, and at full brightness 0.9.
            if (bright < 0.35) continue;
            const double y = H - L + w.row;
            // A window is kept if its top is at least 4 above the horizon. Being 7 high it can
            // still reach 3 below, which the ground covers in paint and frame cuts off.
            if (y > H - 4) continue;
            // With n = 3 a v of 0.7 picks index 2; the remainder keeps a v of exactly 1 inside the
            // table.
            const QRgb c = colours[int(std::floor(w.v * n)) % n];
            draw(QRectF(b.x + w.column, y, 5, 7), sceneAlpha(c, bright * 0.55 + 0.35));
        }
    }
}

// ---- The rows of the layer table ---------------------------------------------------------------

void NeonCityPainter::paintSky(QPainter& p, QSizeF size) const {
    const double H = horizon(size);
    QLinearGradient g(0, 0, 0, H);
    g.setColorAt(0, argb(0xFF070419));
    g.setColorAt(0.5, argb(0xFF22095A));
    g.setColorAt(0.82, argb(0xFF9C1FA8));
    g.setColorAt(1, argb(0xFFFF5C93));
    // The two extra rows lie under the ground in the base, and fill the stripe source down to its
    // lower edge at H + 1.
    p.fillRect(QRectF(0, 0, size.width(), H + 2), g);
}

void NeonCityPainter::paintSun(QPainter& p, QSizeF size, std::optional<double> stripesAt) const {
    const QPointF c = sunCentre(size);
    const double S = sunRadius(size);
    const QRectF bounds(c.x() - S - 4, c.y() - S - 4, 2 * (S + 4), 2 * (S + 4));
    const QRect pixels = bounds.toAlignedRect();
    // The sun gets an image of its own because the stripes erase what is beneath them; done on p
    // directly they would cut through the sky as well.
    QImage layer(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        prepare(lp);
        // Shifts the image so that the sun and stripes can be drawn in scene coordinates.
        lp.translate(-pixels.topLeft());
        QLinearGradient g(0, c.y() - S, 0, c.y() + S);
        g.setColorAt(0, argb(0xFFFFE066));
        g.setColorAt(0.55, argb(0xFFFF7A5C));
        g.setColorAt(1, argb(0xFFE0309B));
        lp.setPen(Qt::NoPen);
        lp.setBrush(g);
        lp.drawEllipse(c, S, S);
        if (stripesAt) {
            // This mode takes away by the source's alpha alone, so the black only has to be opaque
            // and never shows.
            lp.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            for (int j = 0; j < 7; ++j) lp.fillRect(stripe(j, size, *stripesAt), Qt::black);
        }
    }
    // The inner block has ended the painter on the image by now, so the image is complete when it
    // is drawn.
    p.drawImage(pixels.topLeft(), layer);
}

void NeonCityPainter::paintHorizonGlow(QPainter& p, QSizeF size) const {
    const double H = horizon(size), h = size.height();
    QLinearGradient g(0, H - 0.07 * h, 0, H + 0.05 * h);
    g.setColorAt(0, argb(0x00000000));
    g.setColorAt(0.5, argb(0x55FF4FA0));
    g.setColorAt(1, argb(0x00000000));
    p.fillRect(QRectF(0, H - 0.07 * h, size.width(), 0.12 * h), g);
}

void NeonCityPainter::paintBodies(QPainter& p, QSizeF size, const std::vector<Building>& layer,
                                  double scale, QRgb body) const {
    const double H = horizon(size);
    for (const Building& b : layer) {
        if (b.x > size.width() + 10) break;
        const double L = b.heightFraction * size.height() * scale;
        // The wall goes 2 below the horizon so that no seam shows there; the ground is painted
        // over the excess.
        p.fillRect(QRectF(b.x, H - L, b.width, L + 2), argb(body));
    }
}

void NeonCityPainter::paintGround(QPainter& p, QSizeF size) const {
    const double H = horizon(size);
    QLinearGradient g(0, H, 0, size.height());
    g.setColorAt(0, argb(0xFF21073F));
    g.setColorAt(1, argb(0xFF07020F));
    p.fillRect(QRectF(0, H, size.width(), size.height() - H), g);
}

void NeonCityPainter::paintConverging(QPainter& p, QSizeF size) const {
    const double H = horizon(size), w = size.width();
    p.setPen(strokePen(convergingColour(), 1.4));
    // Lines are 6 pixels apart at the horizon and 0.11 of the width at the bottom. In a view 1000
    // wide, k = 4 ends at 940 and k = 5 at 1050, so the outer ones leave by the sides and fill the
    // corners.
    for (int k = -16; k <= 16; ++k)
        p.drawLine(QPointF(0.5 * w + 6 * k, H), QPointF(0.5 * w + 0.11 * w * k, size.height()));
}

void NeonCityPainter::paint(QPainter& p, QSizeF size, double t) const {
    const double H = horizon(size);
    paintSky(p, size);
    p.setPen(Qt::NoPen);
    for (const Star& s : stars_) {
        p.setBrush(argbAt(0xFFFFFFFF, starAlpha(s, t)));
        p.drawEllipse(QPointF(s.x * size.width(), s.y * H), s.size * 0.7, s.size * 0.7);
    }
    paintSun(p, size, t);
    paintHorizonGlow(p, size);
    auto fill = [&p](const QRectF& r, QRgb c) { p.fillRect(r, argb(c)); };
    paintBodies(p, size, far_, kFarScale, kFarBody);
    eachWindow(size, t, far_, kFarScale, kFarWindows, 2, fill);
    paintBodies(p, size, near_, kNearScale, kNearBody);
    eachWindow(size, t, near_, kNearScale, kNearWindows, 3, fill);
    paintGround(p, size);
    for (int j = 0; j < 16; ++j) {
        p.setPen(strokePen(gridColour(gridAlpha(j, t)), 1.4));
        const double y = gridY(j, size, t);
        p.drawLine(QPointF(0, y), QPointF(size.width(), y));
    }
    paintConverging(p, size);
}

// ---- The fast path -----------------------------------------------------------------------------
//
// One opaque still holds every row that does not move: sky, sun, horizon glow, both layers of
// bodies and the ground. That is exact because the moving rows never meet the still ones they
// would pass under: the stars end above the sun and the skylines, the ground hides whatever
// lies below the horizon (so windows are cut at it), and a far window is cut where a near body
// covers it. The stripes show a second still, the same rows without the sun, through slots
// cut at the stripes' places.

QRectF NeonCityPainter::stillBounds(int index, QSizeF size) const {
    const double H = horizon(size);
    if (index == kBase) return QRectF(QPointF(0, 0), size);
    const QPointF c = sunCentre(size);
    const double S = sunRadius(size);
    const double top = c.y() - 0.1 * S;
    // Starts where a stripe of phase 0 starts and is as wide as the sun's layer, so it holds each
    // slot frame can cut. At a height of 1000 it spans y from 541 to 601.
    return QRectF(c.x() - S - 4, top, 2 * S + 8, H + 1 - top);
}

// Bodies belong in both stills, since a slot may cross a building that stands before the sun. The
// stripe source needs no ground because its slots end at the horizon.
void NeonCityPainter::paintStill(int index, QPainter& p, QSizeF size) const {
    paintSky(p, size);
    if (index == kBase) paintSun(p, size, std::nullopt);
    paintHorizonGlow(p, size);
    paintBodies(p, size, far_, kFarScale, kFarBody);
    paintBodies(p, size, near_, kNearScale, kNearBody);
    if (index == kBase) paintGround(p, size);
}

// The base, with a horizontal grid line's colour at full strength over every row a line can
// reach (from the row above the horizon, where a line at the horizon spills, to the bottom),
// and the converging lines over it all.
void NeonCityPainter::paintLined(QPainter& p, QSizeF size, bool lines) const {
    paintStill(kBase, p, size);
    if (lines) {
        const double top = std::floor(horizon(size) - 0.7);
        p.fillRect(QRectF(0, top, size.width(), size.height() - top), argb(gridColour(1)));
    }
    paintConverging(p, size);
}

// Read from the packed colour that paintLined fills with, so the two cannot drift apart.
double NeonCityPainter::linedAlpha() const { return qAlpha(gridColour(1)) / 255.0; }

// A line of width 1.4 covers each row it crosses by its share, at the line's alpha.
void NeonCityPainter::linedRows(QSizeF size, double t, std::vector<LinedRow>& out) const {
    for (int j = 0; j < 16; ++j) {
        const double y = gridY(j, size, t);
        // Going through the packed colour gives the same 8-bit alpha that the pen in paint uses.
        const double alpha = qAlpha(gridColour(gridAlpha(j, t))) / 255.0;
        const double top = y - 0.7, bottom = y + 0.7;
        for (double row = std::floor(top); row < bottom; ++row) {
            // A line at y = 700.5 reaches from 699.8 to 701.2 and covers rows 699, 700 and 701 by
            // 0.2, 1 and 0.2. Near the horizon lines lie so close that one row can be listed more
            // than once, in the order of j.
            const double cover = std::min(row + 1, bottom) - std::max(row, top);
            if (cover > 0) out.push_back({int(row), cover * alpha});
        }
    }
}

void NeonCityPainter::frame(SceneFrame& out, QSizeF size, double t) const {
    const double H = horizon(size), w = size.width(), h = size.height();
    out.still(kBase);
    for (const Star& s : stars_)
        out.disc(QPointF(s.x * w, s.y * H), s.size * 0.7, sceneAlpha(0xFFFFFFFF, starAlpha(s, t)));
    // The stripes cut the sun's layer only, and the ground hides them below the horizon.
    const QPointF c = sunCentre(size);
    const double S = sunRadius(size);
    // Must match the bounds in paintSun.
    const QRectF sunLayer(c.x() - S - 4, c.y() - S - 4, 2 * (S + 4), 2 * (S + 4));
    const QRectF aboveGround(0, 0, w, H);
    for (int j = 0; j < 7; ++j)
        out.stillPart(kStripeSource,
                      stripe(j, size, t).intersected(sunLayer).intersected(aboveGround));

    // Far windows show only where no near body stands in front of them.
    auto farWindow = [&](const QRectF& r, QRgb colour) {
        const QRectF visible = r.intersected(aboveGround);
        // x marks how far the window has been dealt with. For a window from 100 to 105 and a near
        // body from 102 to 180, the gap gives 100 to 102, and the rest shows only above the body's
        // top. The pieces never overlap, as a translucent colour would show twice there.
        double x = visible.left();
        for (const Building& b : near_) {
            // Uses the same limit as paintBodies, so a body that is not drawn hides nothing.
            if (b.x > w + 10 || x >= visible.right()) break;
            const double right = b.x + b.width;
            if (right <= x) continue;
            if (b.x > x) {  // a gap before this body
                const double end = std::min(b.x, visible.right());
                out.rect(QRectF(x, visible.top(), end - x, visible.height()), colour);
                x = end;
                if (x >= visible.right()) break;
            }
            const double end = std::min(right, visible.right());
            const double top = H - b.heightFraction * h * kNearScale;
            if (top > visible.top())
                out.rect(QRectF(x, visible.top(), end - x,
                                std::min(top, visible.bottom()) - visible.top()),
                         colour);
            x = end;
        }
        if (x < visible.right())
            out.rect(QRectF(x, visible.top(), visible.right() - x, visible.height()), colour);
    };
    eachWindow(size, t, far_, kFarScale, kFarWindows, 2, farWindow);
    auto nearWindow = [&](const QRectF& r, QRgb colour) {
        out.rect(r.intersected(aboveGround), colour);
    };
    eachWindow(size, t, near_, kNearScale, kNearWindows, 3, nearWindow);
    // When the engine mixes the lines in place, linedRows supplies these and the base already
    // holds the converging ones; sending them here too would draw them twice.
    for (int j = 0; !out.linedInPlace() && j < 16; ++j) {
        const double y = gridY(j, size, t);
        out.line(QPointF(0, y), QPointF(w, y), 1.4, gridColour(gridAlpha(j, t)));
    }
    for (int k = -16; !out.linedInPlace() && k <= 16; ++k)
        out.line(QPointF(0.5 * w + 6 * k, H), QPointF(0.5 * w + 0.11 * w * k, h), 1.4,
                 convergingColour());
}

std::unique_ptr<ScenePainter> buildNeonCityScene(const SceneClock* clock) {
    return std::make_unique<NeonCityPainter>(clock);
}

}  // namespace quillarene
