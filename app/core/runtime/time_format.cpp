#include "core/runtime/time_format.h"

namespace quillarene {

QString isoLocalTime(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

}  // namespace quillarene
