/*
 * Keeps the item's rectangle in the source's coordinates current. It recomputes after each
 * animation step of the item's window, and at once when the item, source, margin or window
 * changes.
 */
#include "ui/backdrops/backdrop.h"

#include <QQuickWindow>

namespace quillarene {

BackdropTracker::BackdropTracker(QObject* parent) : QObject(parent) {}

void BackdropTracker::setItem(QQuickItem* i) {
    if (i == item_) return;
    disconnect(windowChange_);
    item_ = i;
    if (item_)
        windowChange_ = connect(item_, &QQuickItem::windowChanged, this, [this] { watchWindow(); });
    emit itemChanged();
    watchWindow();
}

void BackdropTracker::setSource(QQuickItem* s) {
    if (s == source_) return;
    source_ = s;
    emit sourceChanged();
    refresh();
}

void BackdropTracker::setMargin(double m) {
    if (m == margin_) return;
    margin_ = m;
    emit marginChanged();
    refresh();
}

void BackdropTracker::watchWindow() {
    QQuickWindow* w = item_ ? item_->window() : nullptr;
    if (w == window_) return;
    // The old window's frames must stop driving refresh() before the new window is followed.
    disconnect(frame_);
    window_ = w;
    // Animations have advanced; the scene graph has not synchronised yet.
    if (window_)
        frame_ = connect(window_, &QQuickWindow::afterAnimating, this, [this] { refresh(); });
    refresh();
}

void BackdropTracker::refresh() {
    if (!item_ || !source_) return;
    // With a margin of 10, a 100 by 50 item gives a box at (-10, -10) of 120 by 70.
    const QRectF box(-margin_, -margin_, item_->width() + 2 * margin_,
                     item_->height() + 2 * margin_);
    const QRectF r = item_->mapRectToItem(source_, box);
    // Most callers run per frame, so an unmoved item must not wake the bindings on rect.
    if (r == rect_) return;
    rect_ = r;
    emit rectChanged();
}

}  // namespace quillarene
