/*
 * Holds the Persian wording of the settings page: the sound, mouse and Steam cards and the click
 * pad. The row builders choose among these texts and join some of them with numbers or names,
 * while the fixed titles are copied into properties for QML. Several texts are thus fragments, and
 * the spaces at their edges are part of the result. Being inline, each text is one object shared
 * by all the sources that include it.
 */
#pragma once

#include <QString>

// What the settings page shows the customer.
namespace quillarene::texts {

// One literal per text: clang-format measures Persian in bytes and would cut the lines apart.
// clang-format off
inline const QString settingsSoundTitle = QStringLiteral("صدا");
inline const QString settingsSoundSubtitle = QStringLiteral("بلندی صدای هدفون و بلندگو و میکروفن");
inline const QString settingsMouseTitle = QStringLiteral("موس");
// Tells the customer that speed and button changes belong to this session alone, so the wording
// depends on how long those settings last.
inline const QString settingsMouseSubtitle = QStringLiteral("سرعت و دکمه‌های موس مخصوص همین نشست شماست");
inline const QString settingsMouseReset = QStringLiteral("پیش‌فرض");

inline const QString settingsVolume = QStringLiteral("بلندی صدا");
inline const QString settingsMic = QStringLiteral("بلندی میکروفن");
inline const QString settingsSpeed = QStringLiteral("سرعت اشاره‌گر");
inline const QString settingsDoubleClick = QStringLiteral("فاصلهٔ دابل‌کلیک");
// Follows the digits directly, with no space between.
inline const QString settingsPercent = QStringLiteral("٪");
// Stands between the speed and its maximum, as in "10 of 20"; its own spaces are all that
// separates the words from the digits.
inline const QString settingsSpeedOf = QStringLiteral(" از ");
inline const QString settingsMilliseconds = QStringLiteral(" میلی‌ثانیه");
// This text and the next replace the percentage when the volume could not be read.
inline const QString settingsNoSoundCard = QStringLiteral("کارت صدایی پیدا نشد");
inline const QString settingsNoMic = QStringLiteral("میکروفنی وصل نیست");
// Stands in for the pointer speed or the double-click time when it was not read.
inline const QString settingsNotRead = QStringLiteral("—");

inline const QString settingsMute = QStringLiteral("قطع صدا");
inline const QString settingsMuteHint = QStringLiteral("صدای کامپیوتر بی‌صدا شود");
inline const QString settingsMicMute = QStringLiteral("قطع میکروفن");
inline const QString settingsMicMuteHint = QStringLiteral("دیگران صدایت را نشنوند");
inline const QString settingsAccel = QStringLiteral("افزایش دقت اشاره‌گر");
inline const QString settingsAccelHint = QStringLiteral("شتاب موس؛ برای بازی‌های تیراندازی معمولاً خاموش بهتر است");
inline const QString settingsSwap = QStringLiteral("جابه‌جایی دکمهٔ چپ و راست");
inline const QString settingsSwapHint = QStringLiteral("مخصوص افراد چپ‌دست");

inline const QString settingsPadLeft = QStringLiteral("دکمهٔ چپ");
inline const QString settingsPadRight = QStringLiteral("دکمهٔ راست");
inline const QString settingsPadIdle = QStringLiteral("امتحان دکمه‌ها و دابل‌کلیک");
// Ends in the multiplication sign without a space, so a number can follow it directly.
inline const QString settingsPadCount = QStringLiteral("دابل‌کلیک ×");

inline const QString steamCardTitle = QStringLiteral("Steam");
inline const QString steamCardSubtitle = QStringLiteral("با حساب خودت وارد Steam شو و بازی‌هایت را اجرا کن");
inline const QString steamNotInstalled = QStringLiteral("Steam روی این کامپیوتر نصب نیست");
// The account name, or the general wording below, is joined right after the closing space.
inline const QString steamSignedInAs = QStringLiteral("وارد شده‌ای: ");
inline const QString steamSomeAccount = QStringLiteral("حساب Steam");
// Chosen when Steam runs without a sign-in; the next text covers Steam not running.
inline const QString steamRunningSignedOut = QStringLiteral("Steam باز است ولی وارد حساب نشده‌ای");
inline const QString steamNotSignedIn = QStringLiteral("هنوز وارد حساب Steam نشده‌ای");
inline const QString steamShow = QStringLiteral("نمایش Steam");
inline const QString steamOpenAndSignIn = QStringLiteral("باز کردن Steam و ورود");
inline const QString steamSignOut = QStringLiteral("خروج از Steam");
inline const QString steamSaveTitle = QStringLiteral("ذخیرهٔ امن Steam من روی این کامپیوتر");
// The four texts from here on are alternatives, and the card shows one of them: saved in the
// cloud, saved here, will be saved, or off.
inline const QString steamSavedInCloud = QStringLiteral("در حساب کوییلارین تو ذخیره شده؛ روی هر کامپیوتر سالن که وارد شوی Steam خودش وصل می‌شود");
inline const QString steamSavedHere = QStringLiteral("روی این کامپیوتر ذخیره شده است؛ دفعهٔ بعد که وارد شوی Steam خودش وصل می‌شود");
// Saving also asks something of the customer: the remember box in Steam's own sign-in window,
// quoted in English as Steam labels it.
inline const QString steamWillSave = QStringLiteral("بعد از پایان نشست در حساب کوییلارین تو ذخیره می‌شود (در Steam تیک «Remember my password» را بزن)");
inline const QString steamSaveOff = QStringLiteral("خاموش است؛ بعد از پایان نشست همه‌چیز پاک می‌شود");
inline const QString steamForget = QStringLiteral("فراموش کردن Steam من روی همهٔ کامپیوترها");
// Shown while secure saving is not offered. It promises removal at the end of the session, so it
// must change if that behaviour does.
inline const QString steamNoteWithoutKey = QStringLiteral("حساب Steam تو فقط تا پایان همین نشست روی این کامپیوتر می‌ماند و بعد از آن کامل پاک می‌شود؛ مشتری بعدی هیچ‌وقت آن را نمی‌بیند.");
// Shown while saving is offered. It states that the password is not stored and that just an
// encrypted sign-in token is kept, so it has to stay true to what is really saved.
inline const QString steamNoteWithKey = QStringLiteral("رمز Steam تو هیچ‌جا ذخیره نمی‌شود. اگر ذخیره را روشن کنی فقط «نشان ورود» رمزشده در حساب کوییلارین تو می‌ماند؛ فقط خودت با ورود به حسابت به آن می‌رسی و مشتری بعدی هیچ‌وقت آن را نمی‌بیند. اگر خاموش باشد، بعد از پایان نشست کامل پاک می‌شود.");
// clang-format on

}  // namespace quillarene::texts
