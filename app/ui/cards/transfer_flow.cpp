/*
 * Paints two parts of a transfer display: a lane whose look depends on the phase, and a rounded
 * ring filled up to a value. The setters store a property, signal the change and ask for a
 * repaint; painting reads the stored values and keeps no animation state, so the lane moves only
 * as its owner changes t. The lane is laid out in fractions from its start to its end, which lets
 * one set of formulas serve both directions. The ring draws its track and its filled part with the
 * same path builder.
 */
#include "ui/cards/transfer_flow.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/style/shadow.h"

namespace quillarene {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kSlot = 44;
constexpr double kDash = 7;
constexpr double kGlowRadius = 7;
constexpr double kGlowSigma = 5;

QColor withAlpha(QColor c, double a) {
    // Replaces the color's own alpha rather than scaling it.
    c.setAlphaF(float(std::clamp(a, 0.0, 1.0)));
    return c;
}

// 25 % of the way from white to c, channel by channel.
QColor packetTint(const QColor& c) {
    // A red of 55 becomes 255 - 200 * 0.25 = 205. Alpha is mixed too, but the lane replaces it
    // through withAlpha().
    const auto mix = [](int from, int to) { return int(std::lround(from + (to - from) * 0.25)); };
    return QColor(mix(255, c.red()), mix(255, c.green()), mix(255, c.blue()), mix(255, c.alpha()));
}

// A disc of the glow's radius under a Gaussian of its sigma, in color at full alpha.
QImage glowSprite(const QColor& color) {
    // The margin of three sigma gives the blur room to fade out before the edge: 15 pixels around
    // a radius of 7 make a side of 45.
    const int pad = int(std::ceil(3 * kGlowSigma));
    const int side = 2 * (int(kGlowRadius) + pad) + 1;
    const double mid = side / 2.0;
    std::vector<float> cover(std::size_t(side) * side, 0.f);
    {
        QImage mask(side, side, QImage::Format_Alpha8);
        mask.fill(0);
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.setPen(Qt::NoPen);
        mp.setBrush(QColor(0, 0, 0, 255));
        mp.drawEllipse(QPointF(mid, mid), kGlowRadius, kGlowRadius);
        // The painter has to finish before the mask's pixels are read.
        mp.end();
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                cover[std::size_t(y) * side + x] = mask.constScanLine(y)[x] / 255.f;
    }
    gaussianBlur(cover, side, side, kGlowSigma);
    QImage sprite(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(sprite.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const float a = std::clamp(cover[std::size_t(y) * side + x], 0.f, 1.f);
            // The sprite's format stores premultiplied color, so each pixel is multiplied by its
            // alpha here; the plain color would leave a bright square around the glow.
            line[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), int(a * 255)));
        }
    }
    return sprite;
}

QPen lanePen(const QBrush& brush) {
    return QPen(brush, FlowLane::kStroke, Qt::SolidLine, Qt::RoundCap);
}

}  // namespace

FlowLane::FlowLane(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

// The clamp comes before the cut to a whole number: a width of 300 gives 6.8 and so 6 packets, 100
// gives 3 and 600 gives 10.
int FlowLane::packetCount(double width) { return int(std::clamp(width / kSlot, 3.0, 10.0)); }

double FlowLane::startX(double width, bool rtl) { return rtl ? kInset : width - kInset; }

std::vector<std::pair<double, double>> FlowLane::dashes(double width, bool rtl) {
    std::vector<std::pair<double, double>> out;
    const double length = width - 2 * kInset;
    const double x0 = startX(width, rtl);
    const double x1 = endX(width, rtl);
    const auto pos = [&](double d) { return x0 + d / length * (x1 - x0); };
    // Dash and gap are 7 units each, and the last dash is cut at the lane's end. A width of 112
    // has a length of 100: the dashes start at 0, 14 and so on to 98, and the last is 2 units
    // long. With no length the loop does not run, so pos() never divides by zero.
    for (double d = 0; d < length; d += 2 * kDash)
        out.emplace_back(pos(d), pos(std::min(d + kDash, length)));
    return out;
}

void FlowLane::paintLane(QPainter* p, const QSizeF& size, double t, double progress, Phase phase,
                         bool rtl, const QColor& phaseColor, const QColor& packetColor,
                         const QColor& trackColor) {
    const double w = size.width();
    const double y = size.height() / 2;
    const double length = w - 2 * kInset;
    // A lane no wider than its two insets has nothing to draw; this returns before save(), so no
    // restore() is owed.
    if (length <= 0) return;
    const double x0 = startX(w, rtl);
    const double x1 = endX(w, rtl);
    const auto pos = [&](double f) { return x0 + f * (x1 - x0); };
    p->save();
    p->setRenderHint(QPainter::Antialiasing);

    // These two phases show dashes alone, without track or progress line, and need their own
    // restore() before the early return.
    if (phase == Failed || phase == Cancelled) {
        p->setPen(lanePen(withAlpha(phaseColor, 0.55)));
        for (const auto& [from, to] : dashes(w, rtl)) p->drawLine(QPointF(from, y), QPointF(to, y));
        p->restore();
        return;
    }

    p->setPen(lanePen(withAlpha(trackColor, 0.55)));
    p->drawLine(QPointF(x0, y), QPointF(x1, y));

    if (progress > 0) {
        // The property is stored as it was set, so the limit to 0..1 is applied here.
        const double r = std::clamp(progress, 0.0, 1.0);
        // The gradient spans just the filled part, so its tip has the packet color at any
        // progress.
        QLinearGradient line(QPointF(x0, y), QPointF(pos(r), y));
        line.setColorAt(0, phaseColor);
        line.setColorAt(1, packetColor);
        p->setPen(lanePen(line));
        p->drawLine(QPointF(x0, y), QPointF(pos(r), y));
    }

    const int n = packetCount(w);
    p->setPen(Qt::NoPen);
    if (phase == Active) {
        // Painting may run on the render thread: the last sprite is kept per thread.
        thread_local QColor glowColor;
        thread_local QImage glow;
        // The blur is too costly to repeat for each frame, so the sprite is rebuilt only for a new
        // color; the null check covers a thread's first use.
        if (glow.isNull() || glowColor != phaseColor) {
            glowColor = phaseColor;
            glow = glowSprite(phaseColor);
        }
        const double half = glow.width() / 2.0;
        const QColor body = packetTint(packetColor);
        for (int i = 0; i < n; ++i) {
            // Packets are spaced 1/n apart and wrap at the end: with n = 6 and t = 0.25, packet 5
            // is at 1.083 and so shows at 0.083. Raising t by a whole 1 gives the same picture, so
            // a t looping from 0 to 1 has no seam.
            const double m = std::fmod(double(i) / n + t, 1.0);
            // 0 at both ends of the lane and 1 in the middle: the glow vanishes where a packet
            // wraps, while its body keeps an alpha of 0.35.
            const double s = std::sin(kPi * m);
            const double x = pos(m);
            p->setOpacity(0.25 * s);
            p->drawImage(QPointF(x - half, y - half), glow);
            // The opacity is painter state and would otherwise dim the body as well, which carries
            // its own alpha in the brush.
            p->setOpacity(1);
            p->setBrush(withAlpha(body, 0.35 + 0.65 * s));
            p->drawRoundedRect(QRectF(x - 5.5, y - 3, 11, 6), 3, 3);
        }
    } else if (phase == Waiting) {
        for (int i = 0; i < n; ++i) {
            // The alpha swings between 0.25 and 0.55. The 0.9 i sets neighbouring dots out of
            // step, so they twinkle in turn.
            const double a = 0.25 + 0.3 * (0.5 + 0.5 * std::sin(0.9 * i + 2 * kPi * t));
            p->setBrush(withAlpha(phaseColor, a));
            // Dots sit in the middle of n equal parts: with n = 4, at 0.125, 0.375, 0.625 and
            // 0.875.
            p->drawEllipse(QPointF(pos((i + 0.5) / n), y), 3.2, 3.2);
        }
    }
    p->restore();
}

void FlowLane::paint(QPainter* painter) {
    ++paints_;
    // The phase is a plain int to QML, so a number outside the enum is brought to the nearest end
    // before the cast: -1 paints as Waiting and 9 as Cancelled.
    paintLane(painter, size(), t_, progress_, Phase(std::clamp(phase_, 0, int(Cancelled))), rtl_,
              phaseColor_, packetColor_, trackColor_);
}

template <typename T>
void FlowLane::assign(T& field, const T& value) {
    // An equal value neither signals nor repaints, which also stops a binding loop from running
    // on. The field is set before the signal, so a slot reads the new value.
    if (field == value) return;
    field = value;
    emit changed();
    update();
}

void FlowLane::setT(double v) { assign(t_, v); }
void FlowLane::setProgress(double v) { assign(progress_, v); }
void FlowLane::setPhase(int p) { assign(phase_, p); }
void FlowLane::setRtl(bool on) { assign(rtl_, on); }
void FlowLane::setPhaseColor(const QColor& c) { assign(phaseColor_, c); }
void FlowLane::setPacketColor(const QColor& c) { assign(packetColor_, c); }
void FlowLane::setTrackColor(const QColor& c) { assign(trackColor_, c); }

TransferRing::TransferRing(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

namespace {

// The outline's pieces in drawing order: a straight edge, then the corner it runs into.
struct OutlinePiece {
    QPointF from, to;     // a straight edge
    QRectF arcBox;        // the corner's circle
    double arcStart = 0;  // degrees, Qt's convention (counter-clockwise positive)
};

// The pieces go clockwise from the bottom of the left edge, and each arcStart is the angle at
// which its edge ends: 180 is the circle's left point, 90 its top. outlinePart() relies on this
// order and on each corner ending where the next edge begins.
std::vector<OutlinePiece> outlinePieces(const QRectF& b, double r) {
    const double d = 2 * r;
    return {
        {{b.left(), b.bottom() - r}, {b.left(), b.top() + r}, {b.left(), b.top(), d, d}, 180},
        {{b.left() + r, b.top()}, {b.right() - r, b.top()}, {b.right() - d, b.top(), d, d}, 90},
        {{b.right(), b.top() + r},
         {b.right(), b.bottom() - r},
         {b.right() - d, b.bottom() - d, d, d},
         0},
        {{b.right() - r, b.bottom()},
         {b.left() + r, b.bottom()},
         {b.left(), b.bottom() - d, d, d},
         270},
    };
}

}  // namespace

double TransferRing::outlineLength(const QRectF& rect, double radius) {
    // The radius is at most half the shorter side, so no edge gets a negative length. The rect
    // must not have a negative size, as std::clamp needs its bounds in order; paint() returns
    // early on an empty one.
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    return 2 * (rect.width() - 2 * r) + 2 * (rect.height() - 2 * r) + 2 * kPi * r;
}

QPainterPath TransferRing::outlinePart(const QRectF& rect, double radius, double fraction) {
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    // The length still to draw, used up piece by piece. For a 40 x 40 rect with radius 10 the
    // outline is about 142.8 long; a fraction of 0.2 leaves 28.6, of which the first edge takes 20
    // and the corner the remaining 8.6 of its 15.7, a sweep of about 49 degrees.
    double left = std::clamp(fraction, 0.0, 1.0) * outlineLength(rect, r);
    const double arc = kPi * r / 2;
    QPainterPath path;
    const auto pieces = outlinePieces(rect, r);
    path.moveTo(pieces.front().from);
    for (const OutlinePiece& piece : pieces) {
        const QLineF edge(piece.from, piece.to);
        if (left <= edge.length()) {
            // An edge has no length when the radius is half its side, so the division is guarded.
            path.lineTo(edge.pointAt(edge.length() > 0 ? left / edge.length() : 0));
            return path;
        }
        path.lineTo(piece.to);
        left -= edge.length();
        // Clockwise on screen is a negative sweep in Qt's angles.
        if (left <= arc) {
            if (arc > 0) path.arcTo(piece.arcBox, piece.arcStart, -90 * left / arc);
            return path;
        }
        path.arcTo(piece.arcBox, piece.arcStart, -90);
        left -= arc;
    }
    // The pieces add up to the whole outline, so only rounding can leave some length beyond the
    // last corner.
    path.closeSubpath();
    return path;
}

void TransferRing::paint(QPainter* p) {
    // A pen is centred on its path, so half its width of inset keeps the stroke inside the item.
    const QRectF outline =
        QRectF(0, 0, width(), height()).adjusted(kWidth / 2, kWidth / 2, -kWidth / 2, -kWidth / 2);
    if (outline.isEmpty()) return;
    const double radius = 0.28 * width();
    p->setRenderHint(QPainter::Antialiasing);
    QColor track = track_;
    track.setAlphaF(0.5f);
    p->setPen(QPen(track, kWidth));
    p->setBrush(Qt::NoBrush);
    p->drawPath(outlinePart(outline, radius, 1));
    if (value_ <= 0) return;
    p->setPen(QPen(color_, kWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A value above 1 draws the full ring, since outlinePart() limits the fraction.
    p->drawPath(outlinePart(outline, radius, value_));
}

void TransferRing::setValue(double v) {
    if (v == value_) return;
    value_ = v;
    emit changed();
    update();
}

void TransferRing::setColor(const QColor& c) {
    if (c == color_) return;
    color_ = c;
    emit changed();
    update();
}

void TransferRing::setTrack(const QColor& c) {
    if (c == track_) return;
    track_ = c;
    emit changed();
    update();
}

}  // namespace quillarene
