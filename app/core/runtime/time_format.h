#pragma once

#include <QDateTime>
#include <QString>

namespace quillarene {

// Local time as "2025-03-01T18:42:07.312" (no zone; microseconds are never known here).
QString isoLocalTime(const QDateTime& time);

}  // namespace quillarene
