#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <mutex>
#include <vector>

#include "core/runtime/frame_guard.h"

class QQuickWindow;

namespace quillarene {

// The window's frame timings, taken from its frame signals on a monotonic clock, since Qt
// Quick reports no per-frame times of its own. Build: from the update request (polish, sync)
// to the end of the sync; raster: from the start of rendering to the end of the frame (swap
// included). The render thread's stamps reach the callback in batches on the UI thread.
class QuickFrameTimings final : public QObject, public FrameTimingsReport {
    Q_OBJECT
public:
    explicit QuickFrameTimings(QQuickWindow* window, QObject* parent = nullptr);
    ~QuickFrameTimings() override;

    void registerTimings(Callback callback) override;
    void unregisterTimings() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static qint64 nowUs();
    void frameEnded();  // on the render thread
    void flush();       // on the UI thread

    QPointer<QQuickWindow> window_;
    Callback callback_;
    std::vector<QMetaObject::Connection> connections_;
    std::atomic<qint64> requestUs_{0};  // the pending update request, 0 when none
    FrameTiming current_;               // render thread only
    bool synced_ = false;               // render thread only
    std::mutex mutex_;
    std::vector<FrameTiming> pending_;  // guarded by mutex_
};

}  // namespace quillarene
