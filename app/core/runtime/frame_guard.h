#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

#include "base/clock.h"

namespace quillarene {

// One rendered frame: when its build (animations, polish, sync) and its raster (render and
// swap) started and finished, in microseconds of one monotonic clock.
struct FrameTiming {
    qint64 buildStartUs = 0;
    qint64 buildFinishUs = 0;
    qint64 rasterStartUs = 0;
    qint64 rasterFinishUs = 0;

    // The slower of the two stages, in milliseconds.
    double frameMs() const;
};

// Where the window's frame timings come from; the callback gets them in batches, on the UI
// thread. Unregistering from inside the callback is allowed.
class FrameTimingsReport {
public:
    using Callback = std::function<void(const std::vector<FrameTiming>&)>;
    virtual ~FrameTimingsReport() = default;
    virtual void registerTimings(Callback callback) = 0;
    virtual void unregisterTimings() = 0;
};

// Watches frame times and, when two windows of 90 frames in a row average more than 45 ms,
// runs its trip action once and stops watching. The first 120 frames after attaching are the
// start-up's own and never count.
class FrameGuard {
public:
    static constexpr double kThresholdMs = 45.0;
    static constexpr int kWindow = 90;
    static constexpr int kWarmup = 120;
    static constexpr int kTripAfter = 2;

    FrameGuard(FrameTimingsReport& report, std::function<void()> onTrip);
    ~FrameGuard();
    FrameGuard(const FrameGuard&) = delete;
    FrameGuard& operator=(const FrameGuard&) = delete;

    // Nothing in lite mode; otherwise an attached guard whose trip switches lite mode on and
    // writes flagFile, so the next start-up begins in lite mode.
    static std::unique_ptr<FrameGuard> install(const QString& flagFile, FrameTimingsReport& report,
                                               Clock& clock);

    void attach();
    void detach();
    void onTimings(const std::vector<FrameTiming>& frames);
    void addFrame(double frameMs);

    bool attached() const { return attached_; }
    bool tripped() const { return tripped_; }
    int slowWindows() const { return slowWindows_; }

private:
    FrameTimingsReport& report_;
    std::function<void()> onTrip_;
    std::vector<double> samples_;
    int seen_ = 0;
    int slowWindows_ = 0;
    bool tripped_ = false;
    bool attached_ = false;
};

// The trip: lite mode on (the endless animations stop, the image cache shrinks), then
// flagFile says "slow-frames <local time>"; a failed write is ignored.
void tripToLite(const QString& flagFile, Clock& clock);

}  // namespace quillarene
