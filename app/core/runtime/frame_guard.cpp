/*
 * Watches frame times and switches the agent to lite mode when they stay slow. Reported frames
 * pass through onTimings to addFrame, which skips a warm-up and then averages full windows that do
 * not overlap. Enough slow windows in a row trip the guard once; tripToLite then changes the
 * running mode and writes the flag file.
 */
#include "core/runtime/frame_guard.h"

#include <algorithm>
#include <numeric>

#include "base/atomic_file.h"
#include "core/runtime/perf_mode.h"
#include "core/runtime/time_format.h"

namespace quillarene {

double FrameTiming::frameMs() const {
    const qint64 build = buildFinishUs - buildStartUs;
    const qint64 raster = rasterFinishUs - rasterStartUs;
    // The slower phase counts, not the sum: 4000 µs of build and 9000 µs of raster give 9.0 ms.
    return static_cast<double>(std::max(build, raster)) / 1000.0;
}

FrameGuard::FrameGuard(FrameTimingsReport& report, std::function<void()> onTrip)
    : report_(report), onTrip_(std::move(onTrip)) {
    samples_.reserve(kWindow);
}

FrameGuard::~FrameGuard() { detach(); }

std::unique_ptr<FrameGuard> FrameGuard::install(const QString& flagFile, FrameTimingsReport& report,
                                                Clock& clock) {
    if (AgentPerf::lite()) return nullptr;
    // The path is copied into the callback but the clock is held by reference, so the clock must
    // outlive the guard.
    auto guard =
        std::make_unique<FrameGuard>(report, [flagFile, &clock] { tripToLite(flagFile, clock); });
    guard->attach();
    return guard;
}

void FrameGuard::attach() {
    if (attached_) return;
    attached_ = true;
    // The callback holds this, which is why the destructor has to detach.
    report_.registerTimings([this](const std::vector<FrameTiming>& frames) { onTimings(frames); });
}

void FrameGuard::detach() {
    if (!attached_) return;
    attached_ = false;
    report_.unregisterTimings();
}

void FrameGuard::onTimings(const std::vector<FrameTiming>& frames) {
    for (const FrameTiming& frame : frames) addFrame(frame.frameMs());
}

void FrameGuard::addFrame(double frameMs) {
    if (tripped_) return;
    if (seen_ < kWarmup) {
        ++seen_;
        return;
    }
    samples_.push_back(frameMs);
    if (static_cast<int>(samples_.size()) < kWindow) return;
    const double average = std::accumulate(samples_.begin(), samples_.end(), 0.0) /
                           static_cast<double>(samples_.size());
    // Clearing keeps the reserved capacity, so the next window fills without a new allocation.
    samples_.clear();
    if (average > kThresholdMs)
        ++slowWindows_;
    else
        slowWindows_ = 0;
    // One window at or below the threshold resets the count, so a single hitch spread over
    // separate windows does not add up to a trip.
    if (slowWindows_ >= kTripAfter) {
        tripped_ = true;
        if (onTrip_) onTrip_();
        detach();
    }
}

void tripToLite(const QString& flagFile, Clock& clock) {
    if (!AgentPerf::lite()) {
        AgentPerf::setLite(true);  // stops every endless controller that still exists
        AgentPerf::applyImageCacheLimits();
    }
    // Written even when lite mode was already on; the text records the reason and the local time.
    writeFileAtomically(flagFile,
                        (QStringLiteral("slow-frames ") + isoLocalTime(clock.now())).toUtf8());
}

}  // namespace quillarene
