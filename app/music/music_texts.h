/*
 * Holds the user-visible strings as inline constants, so the sources that include it share one
 * definition of each text.
 */
#pragma once

#include <QString>

// Every customer-facing text of the music feature.
namespace quillarene::texts {

inline const QString musicRadioLabel = QStringLiteral("رادیو");
inline const QString musicNoAnswer = QStringLiteral("پاسخی نرسید؛ اینترنت یا فیلترشکن را بررسی کن");
inline const QString musicNoConnection =
    QStringLiteral("اتصال برقرار نشد؛ اینترنت یا فیلترشکن را بررسی کن");
// Followed by the status and ")".
inline const QString musicBadAnswerPrefix = QStringLiteral("پاسخ نامعتبر (");
inline const QString musicRadioUnavailable = QStringLiteral("رادیوها در دسترس نیستند");
inline const QString musicAudiusServerUnavailable = QStringLiteral("سرور Audius در دسترس نیست");
inline const QString musicAudiusUnavailable = QStringLiteral("Audius در دسترس نیست");
inline const QString musicJamendoNoKey = QStringLiteral("کلید Jamendo تنظیم نشده");
// MusicSearch::run reports this when a provider throws instead of answering.
inline const QString musicResultsFailed = QStringLiteral("خطا در دریافت نتایج");
inline const QString musicCannotLoad = QStringLiteral(
    "این آهنگ یا رادیو روی این کامپیوتر پخش نمی‌شود؛ یکی دیگر را امتحان "
    "کن");
// StreamMusicPlayer sends this when a loaded stream breaks or cannot be unpaused; musicCannotLoad
// is for an address that did not load at all.
inline const QString musicCannotPlay = QStringLiteral("پخش این آهنگ روی این کامپیوتر ممکن نیست");

}  // namespace quillarene::texts
