#include "ui/backdrop_layers.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>

namespace quillarene {
namespace {

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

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
    for (double y = 14; y < h; y += 30)
        for (double x = 14; x < w; x += 30) painter.drawEllipse(QPointF(x, y), 1.0, 1.0);
    painter.restore();
}

NeonField::NeonField(QQuickItem* parent) : QQuickPaintedItem(parent) {
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void NeonField::paint(QPainter* painter) {
    paintNeonField(*painter, size(), colours_);
    ++paints_;
    emit painted();
}

void NeonField::setIsDark(bool on) {
    if (on == colours_.isDark) return;
    colours_.isDark = on;
    emit coloursChanged();
    update();
}

void NeonField::change(QColor& slot, const QColor& c) {
    if (slot == c) return;
    slot = c;
    emit coloursChanged();
    update();
}

Vignette::Vignette(QQuickItem* parent) : QQuickPaintedItem(parent) {
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void Vignette::paint(QPainter* painter) {
    const double radius = radiusFactor_ * std::min(width(), height());
    if (radius <= 0) return;
    QRadialGradient gradient(QPointF(width() / 2, height() / 2), radius);
    gradient.setColorAt(0, withAlpha(color_, 0));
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
