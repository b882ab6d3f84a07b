/*
 * Turns one window's update requests and frame signals into FrameTiming records and hands them
 * over in batches. An update request leaves a stamp that the start of the next sync consumes; the
 * later signals fill the same record, and frameEnded queues it under the mutex. The first record
 * in an empty queue posts flush, which takes the whole batch and runs the callback.
 */
#include "features/shell/quick_frame_timings.h"

#include <QEvent>
#include <QQuickWindow>
#include <chrono>

namespace quillarene {

QuickFrameTimings::QuickFrameTimings(QQuickWindow* window, QObject* parent)
    : QObject(parent), window_(window) {}

QuickFrameTimings::~QuickFrameTimings() { unregisterTimings(); }

qint64 QuickFrameTimings::nowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void QuickFrameTimings::registerTimings(Callback callback) {
    callback_ = std::move(callback);
    // With connections in place, a second call only swaps the callback; connecting again would run
    // every stamp twice.
    if (!window_ || !connections_.empty()) return;
    QQuickWindow* w = window_.data();
    w->installEventFilter(this);
    // The render loop may run these on its own thread: direct connections, plain stamps.
    connections_.push_back(connect(
        w, &QQuickWindow::beforeSynchronizing, this,
        [this] {
            const qint64 now = nowUs();
            // The exchange spends the request on this one frame. A frame without a request starts
            // its build at the sync itself.
            const qint64 requested = requestUs_.exchange(0);
            current_ = FrameTiming{};
            current_.buildStartUs = requested ? requested : now;
            synced_ = false;
        },
        Qt::DirectConnection));
    connections_.push_back(connect(
        w, &QQuickWindow::afterSynchronizing, this,
        [this] {
            current_.buildFinishUs = nowUs();
            // The raster stamps start at the sync's end, so they hold usable values until the
            // rendering signals overwrite them.
            current_.rasterStartUs = current_.rasterFinishUs = current_.buildFinishUs;
            synced_ = true;
        },
        Qt::DirectConnection));
    connections_.push_back(connect(
        w, &QQuickWindow::beforeRendering, this, [this] { current_.rasterStartUs = nowUs(); },
        Qt::DirectConnection));
    connections_.push_back(connect(
        w, &QQuickWindow::afterFrameEnd, this, [this] { frameEnded(); }, Qt::DirectConnection));
}

void QuickFrameTimings::unregisterTimings() {
    callback_ = nullptr;
    for (const QMetaObject::Connection& c : connections_) disconnect(c);
    connections_.clear();
    if (window_) window_->removeEventFilter(this);
    std::lock_guard lock(mutex_);
    pending_.clear();
}

bool QuickFrameTimings::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        if (event->type() == QEvent::UpdateRequest) {
            requestUs_.store(nowUs());
        } else if (event->type() == QEvent::Expose || event->type() == QEvent::Hide) {
            // A request the hidden window never drew must not stretch the next frame.
            requestUs_.store(0);
        }
    }
    return QObject::eventFilter(watched, event);
}

void QuickFrameTimings::frameEnded() {
    // A frame end with no finished sync since the last one is dropped, so no record is queued
    // twice.
    if (!synced_) return;
    synced_ = false;
    current_.rasterFinishUs = nowUs();
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        first = pending_.empty();
        pending_.push_back(current_);
    }
    // Three frames ended before flush runs arrive as one call with three records, since only the
    // first posts it.
    if (first) QMetaObject::invokeMethod(this, &QuickFrameTimings::flush, Qt::QueuedConnection);
}

void QuickFrameTimings::flush() {
    std::vector<FrameTiming> frames;
    {
        std::lock_guard lock(mutex_);
        frames.swap(pending_);
    }
    if (frames.empty() || !callback_) return;
    const Callback callback = callback_;  // it may unregister itself
    callback(frames);
}

}  // namespace quillarene
