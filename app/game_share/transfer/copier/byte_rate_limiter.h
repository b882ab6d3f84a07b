#pragma once

#include <QtGlobal>

namespace quillarene {

// Keeps a byte rate over any window: tokens refill at the rate and hold at most a tenth of a
// second's worth, so a pause earns no burst and a lowered rate costs no long stall.
class ByteRateLimiter {
public:
    // How long to wait (ms) after bytes at nowMs with bytesPerSecond (0 or below: no limit).
    qint64 take(qint64 bytes, qint64 bytesPerSecond, qint64 nowMs);

private:
    double tokens_ = 0;
    qint64 rate_ = 0;
    qint64 lastMs_ = 0;
    bool started_ = false;
};

}  // namespace quillarene
