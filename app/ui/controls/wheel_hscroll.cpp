/*
 * Turns vertical wheel steps over a horizontal row into moves of the row's contentX. setTarget
 * carries the event filter from the old row to the new one, and the filter sees wheel events
 * before the row does. It works out the scroll range and then either moves the row or passes the
 * step on.
 */
#include "ui/controls/wheel_hscroll.h"

#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace quillarene {

WheelHScroll::WheelHScroll(QObject* parent) : QObject(parent) {}

void WheelHScroll::setTarget(QQuickItem* item) {
    if (item == target_) return;
    if (target_) target_->removeEventFilter(this);
    target_ = item;
    if (target_) target_->installEventFilter(this);
    emit targetChanged();
}

WheelHScroll::Extent WheelHScroll::extentOf(const QQuickItem* f) {
    auto num = [f](const char* name) { return f->property(name).toDouble(); };
    Extent e;
    // With originX 0, margins of 16, content 1000 wide and a view of 400, the range is -16 to 616.
    // Content shorter than the view gives max equal to min, so the row cannot move.
    e.min = num("originX") - num("leftMargin");
    e.max = std::max(e.min, num("originX") + num("contentWidth") + num("rightMargin") - f->width());
    e.position = num("contentX");
    return e;
}

bool WheelHScroll::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel || watched != target_) return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    const bool pixels = !wheel->pixelDelta().isNull();
    const double dx = pixels ? wheel->pixelDelta().x() : wheel->angleDelta().x() / 120.0 * kNotchPx;
    const double dyUp =
        pixels ? wheel->pixelDelta().y() : wheel->angleDelta().y() / 120.0 * kNotchPx;
    if (dx != 0 || dyUp == 0) return false;
    const double dy = -dyUp;  // wheel down: towards the row's end

    const Extent e = extentOf(target_);
    // In a right-to-left row the end lies towards smaller contentX.
    const QVariant direction = target_->property("effectiveLayoutDirection");
    const bool rtl = direction.isValid() && direction.toInt() == Qt::RightToLeft;
    const double wanted = std::clamp(e.position + (rtl ? -dy : dy), e.min, e.max);
    // Returning true keeps the event from the row, and its ignored state lets it travel on to the
    // parent item.
    if (std::abs(wanted - e.position) < 0.5) {
        wheel->ignore();  // not ours: the enclosing page scrolls
        return true;
    }
    const Extent now = extentOf(target_);
    target_->setProperty("contentX", std::clamp(wanted, now.min, now.max));
    wheel->accept();
    return true;
}

}  // namespace quillarene
