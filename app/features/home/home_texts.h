/*
 * Holds the Persian wording of the home screen and its library as shared constants, some of which
 * HomeText in home_form.h copies into properties for QML.
 */
#pragma once

#include <QString>

// What the home screen and its library page show.
namespace quillarene::texts {

// The constants are inline, so every source file that includes this header shares one QString per
// text. QStringLiteral builds the string data at compile time.
inline const QString homeGuest = QStringLiteral("مهمان");
inline const QString homeMusic = QStringLiteral("موزیک");
inline const QString homeTopup = QStringLiteral("شارژ اعتبار");
inline const QString homeTopupPending = QStringLiteral("در حال شارژ…");
inline const QString homeWindows = QStringLiteral("ویندوز");
inline const QString homeExit = QStringLiteral("خروج");
inline const QString homeExitQuestion = QStringLiteral("نشست تمام شود؟");
inline const QString homeYes = QStringLiteral("بله");
inline const QString homeNo = QStringLiteral("خیر");
// HomeText has no property for this one, so QML cannot read it there; a change to how it is shown
// belongs in C++.
inline const QString homeOffline =
    QStringLiteral("اتصال به صندوق برقرار نیست؛ لطفاً به صندوق مراجعه کنید");
inline const QString homeTabDashboard = QStringLiteral("داشبورد");
inline const QString homeTabLibrary = QStringLiteral("کتابخانه");
inline const QString homeTabSettings = QStringLiteral("تنظیمات");
// Adjacent literals join into one string with nothing between them, so each piece must carry its
// own trailing space or the words run together.
inline const QString homeSteamPrompt = QStringLiteral(
    "برای اجرای بازی‌های Steam اول وارد حساب Steam خودت شو. حسابت بعد از پایان نشست "
    "از "
    "این "
    "کامپیوتر پاک می‌شود.");
inline const QString homeSteamConnect = QStringLiteral("ورود به Steam");
inline const QString homeSteamLater = QStringLiteral("بعداً");

inline const QString libraryAll = QStringLiteral("همه");
inline const QString libraryGames = QStringLiteral("بازی‌ها");
inline const QString libraryApps = QStringLiteral("برنامه‌ها");
inline const QString libraryRecent = QStringLiteral("ادامهٔ بازی");
inline const QString libraryNotFound = QStringLiteral("چیزی پیدا نشد؛ نام دیگری را امتحان کن");
inline const QString librarySearchPrefix =
    QStringLiteral("جست‌وجو در بازی‌های ");
inline const QString librarySearchDefaultName = QStringLiteral("گیمنت");
inline const QString libraryPlay = QStringLiteral("اجرا");
inline const QString libraryMoreInfo = QStringLiteral("اطلاعات بیشتر");
inline const QString libraryPlayTip = QStringLiteral("اجرای بازی");
inline const QString libraryAdult = QStringLiteral("+۱۸");
inline const QString libraryEmptyTitle =
    QStringLiteral("هنوز بازی یا برنامه‌ای برای نمایش نیست");
// Also one sentence in several pieces; the space before each closing quote separates the words.
inline const QString libraryEmptyHint = QStringLiteral(
    "مدیر گیمنت از Hub می‌تواند برنامه‌ها را اضافه و بازی‌های نصب‌شده را "
    "فعال "
    "کند.");
inline const QString libraryEmptyBack = QStringLiteral("برگشت به داشبورد");

}  // namespace quillarene::texts
