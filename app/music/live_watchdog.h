#pragma once

#include <QtGlobal>
#include <optional>

namespace quillarene {

// Tells when a live stream's position has stood still (or been unknown) for the limit.
class LiveWatchdog {
public:
    explicit LiveWatchdog(qint64 limitMs = 9000) : limitMs_(limitMs) {}

    void reset() {
        lastPosition_.reset();
        lastChangeMs_.reset();
    }
    // True once per stalled window; nowMs is monotonic time.
    bool check(std::optional<qint64> positionMs, qint64 nowMs);

private:
    qint64 limitMs_;
    std::optional<qint64> lastPosition_;
    std::optional<qint64> lastChangeMs_;
};

}  // namespace quillarene
