#include "ui/controls/press_keys.h"

#include <algorithm>
#include <functional>

namespace quillarene {

namespace {

bool isPressKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

bool isFlickable(const QQuickItem* item) { return item->inherits("QQuickFlickable"); }

// Moves one axis of a Flickable so that [low, high] of its content shows, with a margin.
void reveal(QQuickItem* flickable, const char* position, double low, double high, double view,
            double content, double origin) {
    constexpr double kMargin = 8;
    const double now = flickable->property(position).toDouble();
    double wanted = now;
    if (high - low + 2 * kMargin >= view || low - kMargin < now)
        wanted = low - kMargin;
    else if (high + kMargin > now + view)
        wanted = high + kMargin - view;
    wanted = std::clamp(wanted, origin, std::max(origin, origin + content - view));
    if (wanted != now) flickable->setProperty(position, wanted);
}

}  // namespace

void PressKeys::setControl(QQuickItem* control) {
    if (control_ == control) return;
    QObject::disconnect(focusWatch_);
    control_ = control;
    if (control_)
        focusWatch_ = connect(control_, &QQuickItem::activeFocusChanged, this, &PressKeys::onFocus);
    emit changed();
}

void PressKeys::setGroup(QQuickItem* group) {
    if (group_ == group) return;
    group_ = group;
    emit changed();
}

void PressKeys::setArmed(bool armed) {
    if (armed_ == armed) return;
    armed_ = armed;
    emit changed();
}

bool PressKeys::take(int key, bool autoRepeat) {
    if (isPressKey(key)) {
        if (!autoRepeat && armed_) emit pressed();
        return true;
    }
    if (!group_ || !control_) return false;
    QQuickItem* to = arrowTarget(control_, group_, key);
    if (!to) return false;
    to->forceActiveFocus(Qt::TabFocusReason);
    return true;
}

void PressKeys::onFocus() {
    if (control_ && control_->hasActiveFocus()) bringIntoView(control_);
}

QList<QQuickItem*> PressKeys::members(QQuickItem* group) {
    QList<QQuickItem*> out;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        for (QQuickItem* child : item->childItems()) {
            if (!child->isVisible() || !child->isEnabled()) continue;
            if (child->activeFocusOnTab())
                out << child;
            else
                walk(child);
        }
    };
    if (group) walk(group);
    return out;
}

QQuickItem* PressKeys::arrowTarget(QQuickItem* from, QQuickItem* group, int key) {
    const QList<QQuickItem*> list = members(group);
    const qsizetype at = list.indexOf(from);
    if (at < 0 || list.size() < 2) return nullptr;
    const QQuickItem* first = list[0];
    const QQuickItem* second = list[1];
    const double firstX = first->mapToScene(QPointF(first->width() / 2, 0)).x();
    const double secondX = second->mapToScene(QPointF(second->width() / 2, 0)).x();
    const bool rightToLeft = secondX < firstX;
    int step = 0;
    switch (key) {
        case Qt::Key_Left:
            step = rightToLeft ? 1 : -1;
            break;
        case Qt::Key_Right:
            step = rightToLeft ? -1 : 1;
            break;
        case Qt::Key_Up:
            step = -1;
            break;
        case Qt::Key_Down:
            step = 1;
            break;
        default:
            return nullptr;
    }
    return list[(at + step + list.size()) % list.size()];
}

void PressKeys::bringIntoView(QQuickItem* item) {
    if (!item) return;
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        if (!isFlickable(up)) continue;
        auto* content = up->property("contentItem").value<QQuickItem*>();
        if (!content) continue;
        const QRectF r = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        auto num = [up](const char* name) { return up->property(name).toDouble(); };
        if (num("contentHeight") > up->height())
            reveal(up, "contentY", r.top(), r.bottom(), up->height(), num("contentHeight"),
                   num("originY"));
        if (num("contentWidth") > up->width())
            reveal(up, "contentX", r.left(), r.right(), up->width(), num("contentWidth"),
                   num("originX"));
    }
}

}  // namespace quillarene
