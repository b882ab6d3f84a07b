/*
 * Keeps fixed Persian wording as shared constants, plus one function that builds a title around a
 * game's name. Labels and messages are complete as they stand, while the time pieces near the end
 * are fragments to be joined with numbers.
 */
#pragma once

#include <QString>

// The setup screen's texts and those of the lock screen's update and transfer cards.
namespace quillarene::texts {

inline const QString setupTitle = QStringLiteral("راه‌اندازی ایجنت");
// Adjacent literals join with nothing between them, so each piece but the last carries its own
// trailing space.
inline const QString setupInstruction = QStringLiteral(
    "این کامپیوتر را به Quillarene Hub گیم‌نت وصل کن. در Hub صفحهٔ «ایجنت‌ها» "
    "← "
    "«کد جفت‌سازی تازه» را بزن و کد را اینجا وارد کن.");
inline const QString setupSearching =
    QStringLiteral("در حال جست‌وجوی Hub در شبکه…");
inline const QString setupNotFound = QStringLiteral(
    "Hub به‌صورت خودکار پیدا نشد؛ آدرسش را دستی وارد کن");
inline const QString setupRetry = QStringLiteral("جست‌وجوی دوباره");
inline const QString setupHostLabel = QStringLiteral("آدرس Hub (مثلاً 192.168.1.10)");
inline const QString setupNameLabel = QStringLiteral("نام این کامپیوتر");
inline const QString setupCodeLabel = QStringLiteral("کد جفت‌سازی ۶ رقمی");
inline const QString setupPair = QStringLiteral("جفت‌سازی");
inline const QString setupNeedHost = QStringLiteral("آدرس Hub را وارد کن یا از فهرست انتخاب کن");
// The six is typed by hand here and in setupCodeLabel, so a new code length means editing both.
inline const QString setupCodeLength = QStringLiteral("کد جفت‌سازی ۶ رقم است");

inline const QString updateCardTitle = QStringLiteral("به‌روزرسانی ایجنت");
inline QString transferCardTitle(const QString& game) {
    return QStringLiteral("نصب بازی «") + game + QStringLiteral("»");
}
// The spaces belong to these fragments: 2 and 5 joined with the hour, minute and closing pieces
// read as "2 hours and 5 minutes left".
inline const QString etaHoursAnd = QStringLiteral(" ساعت و ");
inline const QString etaMinutes = QStringLiteral(" دقیقه");
inline const QString etaSeconds = QStringLiteral(" ثانیه");
inline const QString etaLeft = QStringLiteral(" مانده");
inline const QString percentSign = QStringLiteral("٪");

}  // namespace quillarene::texts
