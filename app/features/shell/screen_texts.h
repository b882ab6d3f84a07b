#pragma once

#include <QString>

// What the screens show the customer, in one place.
namespace quillarene::texts {

inline const QString bootPreparing = QStringLiteral("در حال آماده‌سازی…");
inline const QString bootFailed = QStringLiteral(
    "راه‌اندازی انجام نشد. اگر تکرار شد با مدیر سالن "
    "تماس "
    "بگیر.");
inline const QString bootRetry = QStringLiteral("تلاش دوباره");

}  // namespace quillarene::texts
