/*
 * Paints the boot screen's moving parts as pure functions of one cycle value. Setting a new t on
 * either painter emits its signal and schedules a repaint, and paint then derives every position
 * from t and the item's size, so no animation state builds up between frames. The ring's glow
 * breathing comes from the same t, which keeps it in step with the arc.
 */
#include "features/shell/boot_painters.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>
#include <numbers>

namespace quillarene {

namespace {

constexpr double kPi = std::numbers::pi;

struct BlobTrack {
    double x, y, phase, factor;
    quint32 color;
};
// Centres are fractions of the canvas, phase is in radians, and factor scales the longer side into
// a radius.
constexpr BlobTrack kBlobs[] = {
    {0.22, 0.28, 0.0, 0.5, 0xFF7C3AED},
    {0.78, 0.70, 2.2, 0.55, 0xFF22D3EE},
    {0.50, 0.95, 4.1, 0.45, 0xFFEC4899},
};

QColor withOpacity(quint32 argb, double opacity) {
    QColor c = QColor::fromRgba(argb);
    c.setAlphaF(float(opacity));
    return c;
}

}  // namespace

// The sine is shifted from -1..1 to 0..1: t = 0 gives 0.5, t = 1/12 the peak 1, and t = 1/4 the
// low point 0.
double bootGlowBreath(double t) { return (std::sin(2 * kPi * 3 * t) + 1) / 2; }

AuroraPainter::AuroraPainter(QQuickItem* parent) : QQuickPaintedItem(parent) {
    // Holds because paint fills the whole rectangle with opaque colours before drawing the blobs.
    setOpaquePainting(true);
}

void AuroraPainter::setT(double t) {
    if (t == t_) return;
    t_ = t;
    emit tChanged();
    update();
}

void AuroraPainter::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A 1920 × 1080 item gets a 480 × 270 texture; rounding up and the floor of 1 keep tiny items
    // from a zero-sized one.
    const QSize quarter(std::max(1, int(std::ceil(newGeometry.width() / 4))),
                        std::max(1, int(std::ceil(newGeometry.height() / 4))));
    if (textureSize() != quarter) setTextureSize(quarter);
}

AuroraPainter::Blob AuroraPainter::blob(int i, double t, double w, double h) {
    // The index is not checked, so callers must stay within 0..2. Blob 0 at t = 0 on 1000 × 500 is
    // centred at (220, 170) with radius 500.
    const BlobTrack& s = kBlobs[i];
    const double a = 2 * kPi * t;
    const QPointF centre((s.x + 0.07 * std::sin(a + s.phase)) * w,
                         (s.y + 0.06 * std::cos(0.8 * a + s.phase)) * h);
    return {centre, s.factor * std::max(w, h), QColor::fromRgba(s.color)};
}

void AuroraPainter::paint(QPainter* painter) {
    const double w = width(), h = height();
    if (w <= 0 || h <= 0) return;
    painter->setRenderHint(QPainter::Antialiasing);
    QLinearGradient base(QPointF(0, 0), QPointF(0, h));
    base.setColorAt(0, QColor(0xFF07040F));
    base.setColorAt(0.5, QColor(0xFF14082E));
    base.setColorAt(1, QColor(0xFF07040F));
    painter->fillRect(QRectF(0, 0, w, h), base);
    painter->setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        const Blob b = blob(i, t_, w, h);
        QRadialGradient g(b.centre, b.radius);
        g.setColorAt(0, withOpacity(b.color.rgba(), 0.26));
        g.setColorAt(0.5, withOpacity(b.color.rgba(), 0.07));
        // Opacity reaches zero exactly at the ellipse's radius, so the blob shows no rim.
        g.setColorAt(1, withOpacity(b.color.rgba(), 0));
        painter->setBrush(g);
        painter->drawEllipse(b.centre, b.radius, b.radius);
    }
}

RingPainter::RingPainter(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void RingPainter::setT(double t) {
    if (t == t_) return;
    t_ = t;
    emit tChanged();
    update();
}

double RingPainter::breath() const { return bootGlowBreath(t_); }

double RingPainter::headAngle(double t) { return 2 * kPi * t * 2; }

void RingPainter::paint(QPainter* painter) {
    const double s = width();
    if (s <= 0) return;
    painter->setRenderHint(QPainter::Antialiasing);
    const QPointF c(width() / 2, height() / 2);
    // The 6 px inset leaves room for the head: at width 100 the radius is 44 and the head reaches
    // 48.5 of the available 50.
    const double r = s / 2 - 6;

    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(QColor(255, 255, 255, qRound(0.08 * 255)), 2));
    painter->drawEllipse(c, r, r);

    // The sweep runs clockwise from the arc's tail (transparent) through violet towards white;
    // Qt's conical gradient runs counter-clockwise, so its stops are mirrored.
    const double a = headAngle(t_);
    const double start = a - 0.9 * kPi;
    const double startDeg = start * 180 / kPi;
    QConicalGradient sweep(c, -startDeg);
    // Just past the tail the sweep wraps to its white end; keep that sliver clear so the tail's
    // round cap does not catch it.
    sweep.setColorAt(0.0, QColor(255, 255, 255, 0));
    sweep.setColorAt(0.03, Qt::white);
    // The arc covers 0.45 of the circle, from stop position 1.0 at the tail back to 0.55 at the
    // head, just short of this violet stop.
    sweep.setColorAt(0.5, QColor(0xFFA855F7));
    sweep.setColorAt(1.0, QColor(168, 85, 247, 0));
    QPen arc(QBrush(sweep), 4, Qt::SolidLine, Qt::RoundCap);
    painter->setPen(arc);
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    // drawArc counts sixteenths of a degree, counter-clockwise from the right, hence the negated
    // angles. At t = 0 it starts at 2592 and spans -2592, ending at 0 where the head sits.
    painter->drawArc(box, int(std::lround(-startDeg * 16)), int(std::lround(-0.9 * 180 * 16)));

    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::white);
    // Drawn last so the head covers the arc's round cap; with y pointing down, a growing angle
    // moves it clockwise.
    painter->drawEllipse(c + QPointF(r * std::cos(a), r * std::sin(a)), 4.5, 4.5);
}

}  // namespace quillarene
