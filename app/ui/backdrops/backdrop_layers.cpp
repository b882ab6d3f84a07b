/*
 * Paints two still layers, the neon field and the vignette, and asks for a repaint only when an
 * input really changes. Each setter compares first, then signals and schedules an update. Without
 * an overlay the field is painted straight onto the item; with one it is drawn into an image at
 * device resolution, the overlay's tone is worked into every pixel, and the finished image is
 * drawn in one go.
 */
#include "ui/backdrops/backdrop_layers.h"

#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "ui/scenes/backdrop_overlay.h"
#include "ui/scenes/scene_tone.h"

namespace quillarene {
namespace {

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

// Draws a disc that fades linearly from alpha at the centre to nothing at the rim. The outer stop
// keeps the same colour at alpha 0, so only the opacity changes on the way out. It leaves pen and
// brush changed, which is why the caller saves and restores the painter.
void glowDisc(QPainter& painter, QPointF centre, double radius, const QColor& colour,
              double alpha) {
    if (radius <= 0) return;
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0, withAlpha(colour, alpha));
    gradient.setColorAt(1, withAlpha(colour, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, radius, radius);
}

}  // namespace

void paintNeonField(QPainter& painter, QSizeF size, const NeonColours& colours) {
    const double w = size.width();
    const double h = size.height();
    // Glow radii follow the shorter side, so the discs stay round and in proportion on wide and
    // tall items alike.
    const double m = std::min(w, h);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient field(0, 0, 0, h);
    field.setColorAt(0, colours.surface);
    field.setColorAt(1, colours.background);
    painter.fillRect(QRectF(QPointF(), size), field);

    glowDisc(painter, {0.18 * w, 0.2 * h}, 0.7 * m, colours.glow, colours.isDark ? 0.34 : 0.28);
    glowDisc(painter, {0.86 * w, 0.78 * h}, 0.6 * m, colours.cyan, colours.isDark ? 0.22 : 0.2);

    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(colours.text, colours.isDark ? 0.05 : 0.07));
    // A field 60 wide gets dots at x = 14 and 44; the next, at 74, falls outside.
    for (double y = 14; y < h; y += 30)
        for (double x = 14; x < w; x += 30) painter.drawEllipse(QPointF(x, y), 1.0, 1.0);
    painter.restore();
}

namespace {

// Lays the overlay over a picture of the item's `size` (in device pixels), each pixel taken
// at its centre in the overlay's coordinates.
void bakeOverlay(QImage& image, QSizeF size, const SceneTone& tone) {
    const int w = image.width(), h = image.height();
    if (w <= 0 || h <= 0) return;
    // Item units per image pixel: a 100 wide item baked at 150 pixels gives 2/3, so pixel 0 is
    // sampled at x = 1/3.
    const double sx = size.width() / w, sy = size.height() / h;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            double keep, add[3];
            tone.at(tone.toOverlay.map(QPointF((x + 0.5) * sx, (y + 0.5) * sy)), keep, add);
            const QRgb p = line[x];
            const int alpha = qAlpha(p);
            auto ch = [&](int v, double plus) {
                // The image holds premultiplied colours, so the added part is scaled by alpha and
                // no channel may exceed alpha. For v = 100, keep = 0.5, plus = 0.2 and alpha = 255
                // the result is 50 + 51 = 101.
                return std::clamp(int(std::lround(v * keep + plus * alpha)), 0, alpha);
            };
            line[x] =
                qRgba(ch(qRed(p), add[0]), ch(qGreen(p), add[1]), ch(qBlue(p), add[2]), alpha);
        }
    }
}

}  // namespace

NeonField::NeonField(QQuickItem* parent) : QQuickPaintedItem(parent) {
    // A plain update is enough here, since whether the picture is opaque depends on the overlay
    // and colours, not on the size.
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

NeonField::~NeonField() { disconnect(overlayWatch_); }

void NeonField::setOverlay(BackdropOverlay* overlay) {
    if (overlay == overlay_) return;
    // Drop the old overlay's connection first, or its changes would go on repainting this field.
    disconnect(overlayWatch_);
    overlay_ = overlay;
    if (overlay_)
        overlayWatch_ = connect(overlay_, &BackdropOverlay::changed, this, [this] { again(); });
    emit overlayChanged();
    again();
}

void NeonField::again() {
    // Opaque colours under an overlay make an opaque picture: the renderer then draws it
    // without blending and skips what lies beneath.
    setOpaquePainting(overlay_ && colours_.surface.alpha() == 255 &&
                      colours_.background.alpha() == 255);
    update();
}

void NeonField::paint(QPainter* painter) {
    if (!overlay_) {
        paintNeonField(*painter, size(), colours_);
    } else {
        const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
        // Rounded up so that a fractional size is still covered: 100.5 units at a ratio of 1.5
        // make 150.75, hence 151 pixels.
        const QSize px(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
        if (!px.isEmpty()) {
            QImage field(px, QImage::Format_ARGB32_Premultiplied);
            // A new QImage starts with undefined pixels, so it is cleared before anything is
            // blended onto it.
            field.fill(Qt::transparent);
            {
                // This painter lives in its own scope so that it has finished before bakeOverlay
                // writes to the same pixels. Its scale lets paintNeonField work in item units,
                // which keeps the dot pitch the same at every pixel ratio.
                QPainter p(&field);
                p.scale(dpr, dpr);
                paintNeonField(p, size(), colours_);
            }
            bakeOverlay(field, size(), overlay_->toneFor(this));
            field.setDevicePixelRatio(dpr);
            painter->drawImage(QRectF(QPointF(), size()), field);
        }
    }
    ++paints_;
    emit painted();
}

void NeonField::setIsDark(bool on) {
    if (on == colours_.isDark) return;
    colours_.isDark = on;
    emit coloursChanged();
    again();
}

// The slot is a reference to one of the members of colours_, so all the colour setters share this
// one compare, store and repaint path.
void NeonField::change(QColor& slot, const QColor& c) {
    if (slot == c) return;
    slot = c;
    emit coloursChanged();
    again();
}

Vignette::Vignette(QQuickItem* parent) : QQuickPaintedItem(parent) {
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void Vignette::paint(QPainter* painter) {
    // At 1920 by 1080 with a factor of 1.1 the radius is 1188.
    const double radius = radiusFactor_ * std::min(width(), height());
    if (radius <= 0) return;
    QRadialGradient gradient(QPointF(width() / 2, height() / 2), radius);
    gradient.setColorAt(0, withAlpha(color_, 0));
    // The second transparent stop holds the middle clear. With a radius of 1188 and from at 0.5
    // the darkening begins 594 from the centre; the clamp keeps the stop within the range a
    // gradient accepts.
    gradient.setColorAt(std::clamp(from_, 0.0, 1.0), withAlpha(color_, 0));
    gradient.setColorAt(1, withAlpha(color_, alpha_));
    painter->fillRect(boundingRect(), gradient);
}

void Vignette::touch() {
    emit changed();
    update();
}

void Vignette::setColor(const QColor& c) {
    if (c == color_) return;
    color_ = c;
    touch();
}

void Vignette::setAlpha(double a) {
    if (a == alpha_) return;
    alpha_ = a;
    touch();
}

void Vignette::setRadiusFactor(double f) {
    if (f == radiusFactor_) return;
    radiusFactor_ = f;
    touch();
}

void Vignette::setFrom(double f) {
    if (f == from_) return;
    from_ = f;
    touch();
}

}  // namespace quillarene
