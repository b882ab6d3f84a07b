/*
 * Paints an animated weather icon whose picture depends on nothing but kind, day flag, size and
 * phase, so the same inputs give the same frame. Small helpers draw a sun, a moon, a cloud and
 * falling drops, and one switch composes them back to front, later shapes covering earlier ones.
 * The item holds these inputs as properties; a setter that changes one emits its signal and asks
 * for a repaint. No timer runs here: the picture moves only as phase is set from outside.
 */
#include "ui/cards/weather_glyph.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace quillarene {

namespace {

constexpr double kPi = std::numbers::pi;

QColor argb(QRgb v, double alpha = 1) {
    QColor c = QColor::fromRgba(v);
    c.setAlphaF(float(alpha));
    return c;
}

// The result lies in [0, 1) for negative x too: -0.25 gives 0.75. It turns a growing phase into a
// fall that starts over.
double frac(double x) { return x - std::floor(x); }

// Leaves the painter without a pen, so a caller that draws lines afterwards has to set its pen
// again, as sun does.
void disc(QPainter* p, QPointF at, double r, const QColor& color) {
    p->setPen(Qt::NoPen);
    p->setBrush(color);
    p->drawEllipse(at, r, r);
}

// The radius r is that of the solid core; the glow reaches 1.9 r. The two glow discs come first so
// that they lie under the rays and the core.
void sun(QPainter* p, QPointF at, double r, double phase) {
    disc(p, at, 1.9 * r, argb(0xFFFDE68A, 0.16));
    disc(p, at, 1.45 * r, argb(0xFFFDE68A, 0.2));
    p->setPen(QPen(argb(0xFFFBBF24), 0.16 * r, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 8; ++i) {
        // Eight rays stand 45 degrees apart, and the whole wheel turns by half a radian per unit
        // of phase.
        const double theta = i * kPi / 4 + 0.5 * phase;
        const QPointF dir(std::cos(theta), std::sin(theta));
        // A ray's tip swings between 1.45 r and 1.65 r. Adding i shifts the rays against each
        // other, so they do not all grow at once.
        const double outer = 1.55 + 0.1 * std::sin(i + 3 * phase);
        p->drawLine(at + 1.25 * r * dir, at + r * outer * dir);
    }
    disc(p, at, r, argb(0xFFFACC15));
    disc(p, at + QPointF(-0.25 * r, -0.25 * r), 0.55 * r, argb(0xFFFDE68A, 0.8));
}

void moon(QPainter* p, QPointF at, double r, double phase) {
    disc(p, at, 1.7 * r, argb(0xFFBFDBFE, 0.12));
    QPainterPath body;
    body.addEllipse(at, r, r);
    QPainterPath bite;
    // The smaller circle sits to the right and above, so cutting it out of the disc leaves a
    // crescent that is thick at the left and bottom.
    bite.addEllipse(at + QPointF(0.5 * r, -0.25 * r), 0.85 * r, 0.85 * r);
    p->fillPath(body.subtracted(bite), argb(0xFFE0E7FF));
    for (int i = 0; i < 4; ++i) {
        // A star's alpha stays between 0.4 and 1, so it twinkles without going out; 1.7 * i keeps
        // the four out of step.
        const double a = std::abs(std::sin(1.7 * i + 2 * phase)) * 0.6 + 0.4;
        // The stars run down the right side, from (0.9 r, -0.8 r) for i = 0 to (1.95 r, 0.55 r)
        // for i = 3.
        disc(p, at + QPointF((0.9 + 0.35 * i) * r, -(0.8 - 0.45 * i) * r), 0.07 * r,
             argb(0xFFFFFFFF, a));
    }
}

// The cloud's parts are filled one by one: every cloud colour is opaque, so the overlaps
// look like the union.
void cloudShape(QPainter* p, QPointF q, double s, const QColor& color) {
    p->setPen(Qt::NoPen);
    p->setBrush(color);
    // Offsets and sizes are fractions of s, which is a scale and not the width: the parts together
    // reach from -0.61 s to 0.62 s across and from -0.45 s to 0.31 s down.
    const auto ellipse = [&](double dx, double dy, double w, double h) {
        p->drawEllipse(q + QPointF(dx * s, dy * s), w * s / 2, h * s / 2);
    };
    ellipse(-0.3, 0.05, 0.62, 0.5);
    ellipse(0.02, -0.12, 0.7, 0.66);
    ellipse(0.34, 0.06, 0.56, 0.46);
    const QRectF pill(q.x() - 0.49 * s, q.y() + 0.18 * s - 0.13 * s, 0.98 * s, 0.26 * s);
    p->drawRoundedRect(pill, 0.13 * s, 0.13 * s);
}

void cloud(QPainter* p, QPointF q, double s, QRgb color, std::optional<QRgb> shade = {}) {
    // The shade is the same shape drawn first and 0.04 s lower, so just a rim of it shows along
    // the underside.
    if (shade) cloudShape(p, q + QPointF(0, 0.04 * s), s, argb(*shade));
    cloudShape(p, q, s, argb(color));
}

void drops(QPainter* p, QPointF c, double a, int n, QRgb color, double speed, double phase) {
    for (int i = 0; i < n; ++i) {
        // The 0.37 step starts the drops at different heights; f is how far a drop has fallen, 0
        // at the top and 1 at the end.
        const double f = frac(phase * speed + 0.37 * i);
        // The drops spread evenly over 0.6 a: three stand at -0.3 a, 0 and 0.3 a. The max keeps a
        // single drop from dividing by zero.
        const double x = c.x() - 0.3 * a + (double(i) / std::max(n - 1, 1)) * 0.6 * a;
        const double y = c.y() + 0.2 * a + f * 0.35 * a;
        // The drop fades out as it falls, so its jump from the end back to the top does not show.
        p->setPen(QPen(argb(color, (1 - f) * 0.95), 0.035 * a, Qt::SolidLine, Qt::RoundCap));
        p->drawLine(QPointF(x, y), QPointF(x - 0.03 * a, y + 0.1 * a));
    }
}

}  // namespace

void paintWeatherGlyph(QPainter* p, const QSizeF& size, WxKind kind, bool isDay, double phase) {
    const double a = std::min(size.width(), size.height());
    if (a <= 0) return;
    const QPointF c(size.width() / 2, size.height() / 2);
    // Places are given as fractions of the shorter side, measured from the centre, with y growing
    // downwards.
    const auto at = [&](double dx, double dy) { return c + QPointF(dx * a, dy * a); };
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    switch (kind) {
        case WxKind::clear:
            if (isDay)
                sun(p, c, 0.24 * a, phase);
            else
                moon(p, c, 0.28 * a, phase);
            break;
        case WxKind::partly:
            if (isDay)
                sun(p, at(-0.14, -0.12), 0.2 * a, phase);
            else
                moon(p, at(-0.14, -0.12), 0.22 * a, phase);
            cloud(p, at(0.08 + 0.02 * std::sin(phase), 0.12), 0.72 * a, 0xFFE2E8F0, 0xFF94A3B8);
            break;
        case WxKind::cloudy:
            cloud(p, at(-0.1, -0.1 + 0.01 * std::sin(0.8 * phase)), 0.6 * a, 0xFF94A3B8);
            cloud(p, at(0.08 + 0.02 * std::sin(phase), 0.1), 0.78 * a, 0xFFE2E8F0, 0xFF94A3B8);
            break;
        case WxKind::fog:
            cloud(p, at(0, -0.12), 0.7 * a, 0xFF94A3B8);
            p->setPen(Qt::NoPen);
            for (int i = 0; i < 3; ++i) {
                // Each lower bar is narrower and fainter, from 0.7 a at alpha 0.8 to 0.5 a at 0.4,
                // and drifts sideways out of step with the others.
                const double w = (0.7 - 0.1 * i) * a;
                const double h = 0.05 * a;
                const QPointF mid = at(0.06 * std::sin(0.8 * phase + i), 0.14 + 0.12 * i);
                p->setBrush(argb(0xFFE2E8F0, 0.8 - 0.2 * i));
                p->drawRoundedRect(QRectF(mid.x() - w / 2, mid.y() - h / 2, w, h), h / 2, h / 2);
            }
            break;
        case WxKind::drizzle:
        case WxKind::rain:
            // The cloud's underside ends near 0.14 a below the centre, just above the 0.2 a where
            // the drops start.
            cloud(p, at(0, -0.14), 0.8 * a, 0xFF94A3B8, 0xFF64748B);
            drops(p, c, a, kind == WxKind::drizzle ? 3 : 5, 0xFF60A5FA, 1.1, phase);
            break;
        case WxKind::heavyRain:
            cloud(p, at(0, -0.14), 0.86 * a, 0xFF64748B, 0xFF475569);
            drops(p, c, a, 8, 0xFF3B82F6, 1.7, phase);
            break;
        case WxKind::snow:
            cloud(p, at(0, -0.14), 0.8 * a, 0xFFE2E8F0, 0xFF94A3B8);
            for (int i = 0; i < 6; ++i) {
                // Flakes share the drops' looping fall but are slower, sway sideways, and fade to
                // 0.2 instead of to nothing.
                const double f = frac(0.29 * i + 0.35 * phase);
                disc(p, at(-0.3 + 0.12 * i + 0.03 * std::sin(i + 2 * phase), 0.2 + 0.32 * f),
                     0.03 * a, argb(0xFFFFFFFF, 1 - 0.8 * f));
            }
            break;
        case WxKind::thunder: {
            cloud(p, at(0, -0.16), 0.86 * a, 0xFF475569, 0xFF334155);
            const QPointF bolt[] = {at(0.04, 0.04),  at(-0.1, 0.26), at(0, 0.26),
                                    at(-0.08, 0.46), at(0.14, 0.2),  at(0.03, 0.2)};
            p->setPen(Qt::NoPen);
            // The bolt flashes: the sine is above 0.2 for a bit under half of each cycle, and the
            // bolt stays dim the rest of the time.
            p->setBrush(argb(0xFFFACC15, std::sin(5 * phase) > 0.2 ? 1 : 0.3));
            p->drawPolygon(bolt, 6);
            break;
        }
    }
    p->restore();
}

WeatherGlyph::WeatherGlyph(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void WeatherGlyph::paint(QPainter* painter) {
    // Counted before the checks, so calls that end up drawing nothing count too.
    ++paints_;
    // Keeps the cast below within the enum. The upper bound relies on thunder having the highest
    // value: a kind added after it would draw nothing until this test is changed.
    if (kind_ < 0 || kind_ > int(WxKind::thunder)) return;
    // The bleed comes off both sides: an item 120 wide with a bleed of 10 sizes its glyph by 100.
    // A bleed that eats up the whole item leaves an empty area and nothing is drawn.
    const QSizeF area(width() - 2 * bleed_, height() - 2 * bleed_);
    if (area.isEmpty()) return;
    painter->translate(bleed_, bleed_);
    paintWeatherGlyph(painter, area, WxKind(kind_), isDay_, phase_);
}

// As in the other setters, setting the value already held emits nothing and causes no repaint.
void WeatherGlyph::setKind(int k) {
    if (k == kind_) return;
    kind_ = k;
    emit kindChanged();
    update();
}

void WeatherGlyph::setIsDay(bool on) {
    if (on == isDay_) return;
    isDay_ = on;
    emit isDayChanged();
    update();
}

void WeatherGlyph::setBleed(double b) {
    if (b == bleed_) return;
    bleed_ = b;
    emit bleedChanged();
    update();
}

void WeatherGlyph::setPhase(double p) {
    if (p == phase_) return;
    phase_ = p;
    emit phaseChanged();
    update();
}

}  // namespace quillarene
