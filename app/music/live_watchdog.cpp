#include "music/live_watchdog.h"

namespace quillarene {

bool LiveWatchdog::check(std::optional<qint64> positionMs, qint64 nowMs) {
    if (!lastChangeMs_) lastChangeMs_ = nowMs;
    if (positionMs && (!lastPosition_ || *positionMs != *lastPosition_)) {
        lastPosition_ = positionMs;
        lastChangeMs_ = nowMs;
        return false;
    }
    if (nowMs - *lastChangeMs_ < limitMs_) return false;
    lastChangeMs_ = nowMs;  // a new window
    return true;
}

}  // namespace quillarene
