#pragma once

#include <QtNumeric>
#include <limits>

namespace quillarene {

// 64-bit sums that stop at the ends of the range instead of wrapping: the hub's and the
// cloud's numbers can be as large as a JSON number holds.
inline qint64 saturatingAdd(qint64 a, qint64 b) {
    qint64 sum = 0;
    if (!qAddOverflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

inline qint64 saturatingSub(qint64 a, qint64 b) {
    qint64 difference = 0;
    if (!qSubOverflow(a, b, &difference)) return difference;
    return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

}  // namespace quillarene
