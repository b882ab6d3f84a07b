/*
 * Gathers the Persian sentences that the agent core shows, so wording is changed here and not
 * where it is used. Fixed sentences are inline constants, one object for the whole program, and
 * those with a changing part are small functions that join pieces around it. The QString objects
 * are built during static initialisation, so a static object in another source file should not
 * rely on them in its constructor.
 */
#pragma once

#include <QString>

#include "lan/texts.h"

// What the agent core reports to the customer, in one place.
namespace quillarene::texts {

inline const QString bootReadingSettings = QStringLiteral("خواندن تنظیمات…");
inline const QString bootConnectingHub = QStringLiteral("اتصال به صندوق…");
inline const QString bootPreparingImages = QStringLiteral("آماده‌سازی تصاویر…");
inline const QString bootReady = QStringLiteral("آماده شد");

}  // namespace quillarene::texts

namespace quillarene::texts {

// Quotes a Hub button and a Hub page by their labels, so a renamed label must be changed here too.
// The adjacent literals join without a separator, which is why the pieces end in a space.
inline const QString lockNoAdminPassword = QStringLiteral(
    "رمز مدیر در Hub تنظیم نشده؛ مدیر فقط از Hub (دکمهٔ «حالت مدیر») می‌تواند وارد ویندوز "
    "شود. "
    "بهتر است رمز را در صفحهٔ «ایجنت‌ها» تنظیم کنید");
// The same sentence the hub link gives when a login cannot reach the hub.
inline const QString& lockHubOffline = kHubOffline;
inline const QString lockTimeUp =
    QStringLiteral("زمان یا اعتبار شما تمام شد؛ لطفاً به صندوق مراجعه کنید");
inline const QString lockPaused =
    QStringLiteral("نشست شما متوقف شده است؛ برای ادامه به صندوق مراجعه کنید");
inline const QString lockMaintenance = QStringLiteral("این کامپیوتر در حال تعمیر است");

// The kind is inserted as it comes, without translation; the spaces around it belong to the
// neighbouring pieces.
inline QString developerCommandSkipped(const QString& kind) {
    return QStringLiteral("(حالت آزمایشی) فرمان ") + kind + QStringLiteral(" اجرا نشد");
}
inline const QString developerUpdateSkipped =
    QStringLiteral("(حالت آزمایشی) فرمان به‌روزرسانی اجرا نشد");

inline const QString adminNoRecord = QStringLiteral("رمز مدیر هنوز در Hub تنظیم نشده است");
// The caller supplies whole minutes, as nothing is rounded here. QString::number writes Western
// digits, so 5 appears as 5 and not as ۵.
inline QString adminLocked(qint64 minutes) {
    return QStringLiteral("به‌خاطر رمز اشتباه، ") + QString::number(minutes) +
           QStringLiteral(" دقیقه قفل است");
}
// Does not say which of the two was wrong, the id or the password. A missing record and a damaged
// one have their own sentences, since those are cured in the Hub and not by typing again.
inline const QString adminWrong = QStringLiteral("شناسه یا رمز اشتباه است");
inline const QString adminBadRecord =
    QStringLiteral("رکورد رمز مدیر خراب است؛ از Hub دوباره تنظیمش کنید");
inline const QString loginNoGamenet = QStringLiteral(
    "این کامپیوتر هنوز تنظیمات گیم‌نت را از Hub نگرفته؛ چند لحظه دیگر دوباره امتحان "
    "کن");
inline const QString loginForbidden = QStringLiteral(
    "این گیم‌نت فعلاً ورود با حساب کوییلارین را ندارد؛ به صندوق مراجعه "
    "کنید");
inline const QString loginNoTicket = QStringLiteral("ورود تأیید نشد؛ دوباره امتحان کن");
inline const QString loginRefused = QStringLiteral("ورود انجام نشد");
// Repeats the label of the phone button the customer must press again, so the two must stay the
// same.
inline const QString phoneCodeExpired = QStringLiteral("کد منقضی شد؛ دوباره روی «با گوشی» بزن");
inline const QString nationalIdInvalid =
    QStringLiteral("کد ملی معتبر نیست؛ ۱۰ رقم را درست وارد کن");
inline const QString loginRunning = QStringLiteral("کمی صبر کن؛ درخواست قبلی هنوز در جریان است");
inline const QString noCloud =
    QStringLiteral("اتصال به سرور برقرار نیست؛ کمی بعد دوباره امتحان کن");

inline const QString topupSending = QStringLiteral("در حال ارسال درخواست…");
// For a Hub that is connected but gives no reply, hence the advice to have it updated; topupNoHub
// covers a missing connection.
inline const QString topupNoAnswer = QStringLiteral(
    "Hub پاسخ نداد؛ از صندوقدار بخواهید برنامهٔ Hub را به‌روز "
    "کند");
inline const QString topupInvalid = QStringLiteral("مبلغ معتبر نیست");
inline const QString topupNoHub =
    QStringLiteral("اتصال به Hub برقرار نیست؛ کمی بعد دوباره تلاش کنید");
inline const QString topupCancelled = QStringLiteral("شارژ لغو شد");

inline const QString talkNeedsAccount =
    QStringLiteral("برای باز کردن تاک باید با حساب کوییلارین وارد باشی");
inline const QString talkNotInstalled = QStringLiteral("کوییلارین تاک روی این کامپیوتر نصب نیست");
inline const QString talkLaunchFailed = QStringLiteral("اجرای کوییلارین تاک ممکن نشد");
inline const QString pairFailed = QStringLiteral("جفت‌سازی انجام نشد");
inline const QString pairRunning =
    QStringLiteral("جفت‌سازی در جریان است؛ کمی صبر کن");

// The configuration file. Whole lines: clang-format measures Persian in bytes.
// clang-format off
inline const QString configHeld = QStringLiteral("agent.json خوانده نشد؛ چیزی رویش ذخیره نمی‌شود تا محتوایش از دست نرود");
// ConfigStore reports this after its sixth failed write, when the waits between tries have added
// up to 40 + 80 + 120 + 160 + 200 = 600 ms. configHeld is reported without trying a write.
inline const QString configNotSaved = QStringLiteral("تنظیمات در agent.json ذخیره نشد؛ دسترسی پوشهٔ داده را بررسی کن");
// clang-format on

inline const QString updaterLogMissing = QStringLiteral("updater.log نیست");
// The file is there but could not be read, unlike updaterLogMissing.
inline const QString updaterLogUnreadable = QStringLiteral("updater.log خوانده نشد");

}  // namespace quillarene::texts
