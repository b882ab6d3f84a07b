#include "features/window_manager.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

namespace quillarene {

QtWindowManager::QtWindowManager(QQuickWindow* window, QObject* parent)
    : QObject(parent), window_(window) {
    if (window_) window_->installEventFilter(this);
}

void QtWindowManager::waitUntilReadyToShow(const WindowOptions& options,
                                           std::function<void()> afterReady) {
    if (!window_) return;
    window_->setTitle(options.title);
    window_->setColor(options.background);
    window_->setMinimumSize(options.minimumSize);
    window_->resize(options.size);
    setFlag(Qt::FramelessWindowHint, options.titleBarStyle == TitleBarStyle::hidden);
    setSkipTaskbar(options.skipTaskbar);
    if (options.center) {
        QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            window_->setPosition(area.center() -
                                 QPoint(options.size.width() / 2, options.size.height() / 2));
        }
    }
    // The window is ready once the event loop runs; the caller does not wait for the steps.
    QMetaObject::invokeMethod(
        this,
        [afterReady = std::move(afterReady)] {
            if (afterReady) afterReady();
        },
        Qt::QueuedConnection);
}

void QtWindowManager::setFlag(Qt::WindowType flag, bool on) {
    if (!window_) return;
    window_->setFlag(flag, on);
}

// Qt has no portable skip-taskbar switch; a tool window is kept off the Windows taskbar.
void QtWindowManager::setSkipTaskbar(bool on) { setFlag(Qt::Tool, on); }

void QtWindowManager::setAlwaysOnTop(bool on) { setFlag(Qt::WindowStaysOnTopHint, on); }

void QtWindowManager::setFullScreen(bool on) {
    fullScreen_ = on;
    if (!window_) return;
    if (on)
        window_->setWindowStates(window_->windowStates() | Qt::WindowFullScreen);
    else
        window_->setWindowStates(window_->windowStates() & ~Qt::WindowFullScreen);
}

void QtWindowManager::show() {
    if (!window_) return;
    if (fullScreen_)
        window_->showFullScreen();
    else
        window_->show();
}

void QtWindowManager::focus() {
    if (!window_) return;
    window_->raise();
    window_->requestActivate();
}

bool QtWindowManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Close && preventClose_) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace quillarene
