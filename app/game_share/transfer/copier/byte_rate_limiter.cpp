/*
 * Charges bytes after they have moved: the token balance may go below zero, and that debt becomes
 * the wait returned.
 */
#include "game_share/transfer/copier/byte_rate_limiter.h"

#include <algorithm>
#include <cmath>

namespace quillarene {

qint64 ByteRateLimiter::take(qint64 bytes, qint64 bytesPerSecond, qint64 nowMs) {
    if (bytesPerSecond <= 0) {
        started_ = false;
        return 0;
    }
    const double capacity = double(bytesPerSecond) / 10.0;
    if (!started_) {
        tokens_ = capacity;
        lastMs_ = nowMs;
        started_ = true;
    } else if (bytesPerSecond != rate_) {
        tokens_ = std::min(tokens_, capacity);
    }
    rate_ = bytesPerSecond;
    const qint64 elapsed = std::max<qint64>(0, nowMs - lastMs_);
    // A clock that steps back adds no tokens, and no stretch of time is credited twice.
    lastMs_ = std::max(lastMs_, nowMs);
    tokens_ = std::min(capacity, tokens_ + double(elapsed) * double(bytesPerSecond) / 1000.0);
    tokens_ -= double(bytes);
    if (tokens_ >= 0) return 0;
    // At 1,000,000 bytes a second, a first take of 150,000 leaves 100,000 - 150,000 = -50,000
    // tokens: 50 ms.
    return qint64(std::ceil(-tokens_ * 1000.0 / double(bytesPerSecond)));
}

}  // namespace quillarene
