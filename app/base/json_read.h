#pragma once

#include <QJsonValue>
#include <QVariant>
#include <cmath>
#include <limits>

namespace quillarene {

// True for a JSON number Qt holds as an integer. Qt 6.4's reader also turns 3.0 into one;
// where the written form matters (signed frames) WireJson keeps it.
inline bool isJsonInteger(const QJsonValue& v) {
    return v.isDouble() && v.toVariant().typeId() == QMetaType::LongLong;
}

// A JSON number truncated toward zero, clamped to the 64-bit range (NaN gives 0).
inline qint64 truncToInt64(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9.2233720368547758e18) return std::numeric_limits<qint64>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(d));
}

inline qint64 jsonToInt64(const QJsonValue& v) {
    if (isJsonInteger(v)) return v.toVariant().toLongLong();
    return truncToInt64(v.toDouble());
}

}  // namespace quillarene
