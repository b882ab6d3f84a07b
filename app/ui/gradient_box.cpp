/*
 * Paints a rounded gradient box and repaints it when its look changes. The setters share one path:
 * an equal value returns early, a new one is stored and goes through touch(), which notifies
 * bindings and schedules paint(). There the fill comes first and the border is stroked over it.
 */
#include "ui/gradient_box.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace quillarene {

GradientBox::GradientBox(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void GradientBox::touch() {
    emit changed();
    update();
}

void GradientBox::setRadius(double v) {
    if (v == radius_) return;
    radius_ = v;
    touch();
}

void GradientBox::setStartColor(const QColor& c) {
    if (c == start_) return;
    start_ = c;
    touch();
}

void GradientBox::setEndColor(const QColor& c) {
    if (c == end_) return;
    end_ = c;
    touch();
}

void GradientBox::setBorderColor(const QColor& c) {
    if (c == border_) return;
    border_ = c;
    touch();
}

void GradientBox::setBorderWidth(double v) {
    if (v == borderWidth_) return;
    borderWidth_ = v;
    touch();
}

void GradientBox::paint(QPainter* painter) {
    const QRectF box(0, 0, width(), height());
    if (box.isEmpty()) return;
    painter->setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(box.topRight(), box.bottomLeft());
    fill.setColorAt(0, start_);
    fill.setColorAt(1, end_);
    QPainterPath outline;
    outline.addRoundedRect(box, radius_, radius_);
    painter->fillPath(outline, fill);
    if (borderWidth_ > 0 && border_.alpha() > 0) {
        // Inside the edge: the stroke's centre line runs half a width in.
        const double h = borderWidth_ / 2;
        // The smaller radius keeps the stroke's outer edge on the fill's corner: radius 8 and
        // border 2 give h = 1 and r = 7. A radius below h is held at 0.
        const double r = std::max(0.0, radius_ - h);
        QPainterPath edge;
        edge.addRoundedRect(box.adjusted(h, h, -h, -h), r, r);
        painter->strokePath(edge, QPen(border_, borderWidth_));
    }
}

}  // namespace quillarene
