#pragma once

#include <QString>

// What the cloud client tells the customer, in one place.
namespace quillarene::texts {

inline const QString apiTimeout =
    QStringLiteral("پاسخی از سرور نیامد؛ اینترنتت را بررسی کن و دوباره تلاش کن");
inline const QString apiNoConnection =
    QStringLiteral("اتصال به سرور برقرار نشد؛ اینترنتت را بررسی کن");
inline const QString apiTooManyRequests = QStringLiteral(
    "درخواست‌ها زیاد بود؛ چند لحظه صبر کن و دوباره تلاش "
    "کن");
inline const QString apiGenericError = QStringLiteral("خطایی رخ داد؛ دوباره تلاش کن");
inline const QString apiLoginRequired = QStringLiteral("ورود لازم است");
// Joins the items of an array "message".
inline const QString apiMessageSeparator = QStringLiteral("، ");

}  // namespace quillarene::texts
