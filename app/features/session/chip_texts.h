/*
 * Holds the Persian wording for the session chip, the administrator's sign-in dialog and the chip
 * of administrator mode. ChipView::of joins some of the pieces into its info line, and ChipText
 * passes others to QML.
 */
#pragma once

#include <QString>

// What the session chip, the admin dialog and the admin chip show.
namespace quillarene::texts {

inline const QString chipEndQuestion = QStringLiteral("نشست تمام شود و حساب بشود؟");
inline const QString chipYes = QStringLiteral("بله");
inline const QString chipNo = QStringLiteral("خیر");
// The trailing space matters, because the formatted amount is appended directly.
inline const QString chipCreditPrefix = QStringLiteral("اعتبار ");
inline const QString chipPlayTime = QStringLiteral("زمان بازی");
// Placed between the parts of the info line, so a line with a single part shows no dot.
inline const QString chipInfoSeparator = QStringLiteral(" · ");
inline const QString chipHomeTip = QStringLiteral("بازگشت به لانچر");
inline const QString chipEndTip = QStringLiteral("پایان نشست");

inline const QString adminTitle = QStringLiteral("ورود مدیر");
inline const QString adminHint =
    QStringLiteral("با شناسه و رمز مدیر از حالت قفل بیرون بیا و به ویندوز برو.");
// Replaces the usual hint when no administrator password has been set in the Hub yet.
inline const QString adminHintNoRecord = QStringLiteral(
    "رمز مدیر هنوز در Hub تنظیم نشده (صفحهٔ «ایجنت‌ها» در "
    "Hub).");
inline const QString adminUserLabel = QStringLiteral("شناسه");
inline const QString adminPasswordLabel = QStringLiteral("رمز");
inline const QString adminSubmit = QStringLiteral("ورود به ویندوز");
inline const QString adminCloseTip = QStringLiteral("بستن");

inline const QString adminChipTitle = QStringLiteral("حالت مدیر");
inline const QString adminChipReturn = QStringLiteral("بازگشت به قفل");

}  // namespace quillarene::texts
