/*
 * Holds the dashboard's Persian texts as inline constants, so all files that include it share one
 * object per text. The texts namespace is shared with the game detail page, so the dash prefix
 * keeps names from clashing.
 */
#pragma once

#include <QString>

// What the dashboard shows, in one place.
namespace quillarene::texts {

// Greetings for night, morning, noon and late afternoon, in that order.
inline const QString dashNight = QStringLiteral("شب بخیر");
inline const QString dashMorning = QStringLiteral("صبح بخیر");
inline const QString dashNoon = QStringLiteral("ظهر بخیر");
inline const QString dashEvening = QStringLiteral("عصر بخیر");
// Holds a zero-width non-joiner between its two parts; an editor that strips it changes how the
// word is drawn.
inline const QString dashDefaultCafe = QStringLiteral("گیم‌نت");
// The leading space and dot let it follow another text, such as dashDefaultCafe, with no separator
// added.
inline const QString dashSubtitleTail = QStringLiteral(" · داشبورد سیستم");

inline const QString dashSteamRestoring = QStringLiteral("در حال اتصال Steam تو…");
inline const QString dashSteamRestoringSub =
    QStringLiteral("نشان ورود ذخیره‌شده‌ات دارد برمی‌گردد");
inline const QString dashSteamSignedIn = QStringLiteral("Steam وصل است");
inline const QString dashSteamAccount = QStringLiteral("حساب Steam");
inline const QString dashSteamOff = QStringLiteral("Steam وصل نیست");
// Says that Steam is open but nobody is signed in, whereas dashSteamOff says it is not connected.
inline const QString dashSteamOpenSignedOut =
    QStringLiteral("Steam باز است ولی وارد حساب نشده‌ای");
inline const QString dashSteamSignInHint =
    QStringLiteral("برای اجرای بازی‌های Steam وارد شو");
// The three chips say where a sign-in is kept: in the account, on this computer, or not at all.
inline const QString dashChipCloud = QStringLiteral("ذخیره در حساب کوییلارین");
inline const QString dashChipHere = QStringLiteral("ذخیره روی این کامپیوتر");
inline const QString dashChipNotSaved = QStringLiteral("ذخیره نشده");
inline const QString dashSteamConnect = QStringLiteral("ورود به Steam");
inline const QString dashSteamManage = QStringLiteral("مدیریت ذخیره");
inline const QString dashSteamSecure = QStringLiteral("ذخیرهٔ امن");

inline const QString dashNewsLabel = QStringLiteral("اخبار کوییلارین");
inline const QString dashNoWeather = QStringLiteral(
    "آب‌وهوا بعد از اتصال به Hub نشان داده می‌شود");
inline const QString dashTopGames = QStringLiteral("بازی‌های محبوب Steam");
inline const QString dashTopGamesNote = QStringLiteral(
    "تصویر و حق کپی‌رایت هر بازی زیر کارتش آمده است");
inline const QString dashInstalled = QStringLiteral("نصب است · اجرا");
inline const QString dashToLibrary =
    QStringLiteral("رفتن به کتابخانهٔ بازی‌ها و برنامه‌ها");

inline const QString dashPerfTitle = QStringLiteral("عملکرد زندهٔ سیستم");
inline const QString dashCpu = QStringLiteral("پردازنده");
inline const QString dashRam = QStringLiteral("حافظهٔ رم");
// Names download before upload, so the figures beside it must come in that order.
inline const QString dashNet = QStringLiteral("شبکه (دانلود / آپلود)");
inline const QString dashPingTitle = QStringLiteral("پینگ و پکت‌لاست");
inline const QString dashGateway = QStringLiteral("روتر سالن");
inline const QString dashInternet = QStringLiteral("اینترنت");
inline const QString dashMs = QStringLiteral("میلی‌ثانیه");
// The trailing space lets a number follow directly.
inline const QString dashLoss = QStringLiteral("پکت‌لاست ");
inline const QString dashHardwareTitle =
    QStringLiteral("مشخصات سخت‌افزار این سیستم");
inline const QString dashGpu = QStringLiteral("گرافیک");
inline const QString dashDisk = QStringLiteral("دیسک");
inline const QString dashWindows = QStringLiteral("ویندوز");
inline const QString dashUptime = QStringLiteral("روشن از");

inline const QString dashPending = QStringLiteral("…");
inline const QString dashNone = QStringLiteral("—");

}  // namespace quillarene::texts
