#include "features/shell/screen_sweep.h"

#include <QQmlEngine>
#include <QTimer>

#include "ui/images/heap_trim.h"

namespace quillarene {

void ScreenSweep::setScreen(QQuickItem* screen) {
    if (screen_ == screen) return;
    if (QQuickItem* old = screen_) {
        // The loader deletes the old screen later; what its destruction frees in turn is
        // queued behind it, so the sweep waits one more turn of the event loop.
        connect(old, &QObject::destroyed, this,
                [this] { QTimer::singleShot(0, this, &ScreenSweep::sweep); });
    }
    screen_ = screen;
    emit screenChanged();
}

void ScreenSweep::sweep() {
    if (QQmlEngine* engine = qmlEngine(this)) engine->collectGarbage();
    trimHeap();
    ++sweeps_;
    emit swept();
}

}  // namespace quillarene
