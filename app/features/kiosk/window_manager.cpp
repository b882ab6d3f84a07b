#include "features/kiosk/window_manager.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

namespace quillarene {
namespace {

// Qt's own largest window size (QWINDOWSIZE_MAX of the widgets module).
constexpr int kNoLimit = (1 << 24) - 1;

}  // namespace

QtWindowManager::QtWindowManager(QQuickWindow* window, WindowForeground* foreground,
                                 QObject* parent)
    : QObject(parent), window_(window), foreground_(foreground) {
    if (window_) window_->installEventFilter(this);
}

void QtWindowManager::waitUntilReadyToShow(const WindowOptions& options,
                                           std::function<void()> afterReady) {
    if (!window_) return;
    window_->setTitle(options.title);
    window_->setColor(options.background);
    minimumSize_ = options.minimumSize;
    window_->setMinimumSize(options.minimumSize);
    window_->resize(options.size);
    size_ = options.size;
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

// The full-screen state, and the screen's rectangle for window systems that leave the state
// to a window manager that may not be there (an X server without one ignores it).
void QtWindowManager::setFullScreen(bool on) {
    if (!window_) {
        fullScreen_ = on;
        return;
    }
    if (on && !fullScreen_) normalGeometry_ = window_->geometry();
    fullScreen_ = on;
    if (on) {
        window_->setWindowStates(window_->windowStates() | Qt::WindowFullScreen);
        if (QScreen* s = screen()) window_->setGeometry(s->geometry());
    } else {
        window_->setWindowStates(window_->windowStates() & ~Qt::WindowFullScreen);
        if (normalGeometry_.isValid()) window_->setGeometry(normalGeometry_);
    }
}

QScreen* QtWindowManager::screen() const {
    if (window_ && window_->screen()) return window_->screen();
    return QGuiApplication::primaryScreen();
}

void QtWindowManager::setResizable(bool on) {
    resizable_ = on;
    if (!window_) return;
    if (on) {
        window_->setMinimumSize(minimumSize_);
        window_->setMaximumSize(QSize(kNoLimit, kNoLimit));
    } else {
        window_->setMinimumSize(shownSize());
        window_->setMaximumSize(shownSize());
    }
}

void QtWindowManager::setSize(const QSize& size) {
    if (!window_) return;
    if (!resizable_) {
        window_->setMinimumSize(size);
        window_->setMaximumSize(size);
    }
    window_->resize(size);
    size_ = size;
}

// The size asked for last: a visible window takes its new geometry only when the window
// system confirms it.
QSize QtWindowManager::shownSize() const {
    if (size_.isValid()) return size_;
    return window_ ? window_->size() : QSize();
}

void QtWindowManager::centre() {
    QScreen* s = screen();
    if (!window_ || !s) return;
    const QRect area = s->availableGeometry();
    const QSize size = shownSize();
    window_->setPosition(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

void QtWindowManager::alignTopCentre() {
    QScreen* s = screen();
    if (!window_ || !s) return;
    const QRect area = s->geometry();
    window_->setPosition(area.left() + (area.width() - shownSize().width()) / 2, area.top());
}

bool QtWindowManager::hasFocus() const { return window_ && window_->isActive(); }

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
    if (foreground_) foreground_->take(static_cast<quintptr>(window_->winId()));
}

bool QtWindowManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Close && preventClose_) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace quillarene
