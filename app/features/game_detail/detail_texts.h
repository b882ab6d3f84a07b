#pragma once

#include <QString>

// What the game detail page shows the customer.
namespace quillarene::texts {

// One literal per text: clang-format measures Persian in bytes and would cut the lines apart.
// clang-format off
inline const QString detailClose = QStringLiteral("بستن");
inline const QString detailLaunch = QStringLiteral("اجرا");
inline const QString detailAdult = QStringLiteral("+۱۸");
// The letter tile of a picture without a name.
inline const QString detailUnknownLetter = QStringLiteral("؟");
inline const QString detailLoading = QStringLiteral("در حال گرفتن تریلر و سیستم مورد نیاز…");
inline const QString detailAbout = QStringLiteral("دربارهٔ بازی");
inline const QString detailNoDescription = QStringLiteral("توضیحی برای این برنامه ثبت نشده است.");
inline const QString detailRequirements = QStringLiteral("سیستم مورد نیاز (PC)");
inline const QString detailSource = QStringLiteral("منبع: Steam");
inline const QString detailMinimum = QStringLiteral("حداقل (Minimum)");
inline const QString detailRecommended = QStringLiteral("پیشنهادی (Recommended)");
inline const QString detailDeveloper = QStringLiteral("سازنده");
inline const QString detailPublisher = QStringLiteral("ناشر");
inline const QString detailReleaseYear = QStringLiteral("سال انتشار");
inline const QString detailInstalledFrom = QStringLiteral("نصب‌شده از");
inline const QString detailVotes = QStringLiteral(" رأی");

// Requirement labels by their trimmed, lower-cased key.
inline const QString reqOs = QStringLiteral("سیستم‌عامل");
inline const QString reqProcessor = QStringLiteral("پردازنده");
inline const QString reqMemory = QStringLiteral("حافظه (RAM)");
inline const QString reqGraphics = QStringLiteral("کارت گرافیک");
inline const QString reqDirectX = QStringLiteral("DirectX");
inline const QString reqStorage = QStringLiteral("فضای ذخیره‌سازی");
inline const QString reqSoundCard = QStringLiteral("کارت صدا");
inline const QString reqNetwork = QStringLiteral("شبکه");
inline const QString reqNotes = QStringLiteral("توضیحات تکمیلی");
// clang-format on

}  // namespace quillarene::texts
