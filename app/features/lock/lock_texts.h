/*
 * Holds the lock screen's wording as constants shared by every file that includes it, plus three
 * builders that put a run-time value into a sentence. LockText copies many of the constants into
 * properties for QML, so a new wording here reaches the screen without a change there. The
 * builders insert their argument as it comes, so the caller prepares its digits.
 */
#pragma once

#include <QString>

// What the lock screen shows the customer.
namespace quillarene::texts {

inline const QString lockTitle = QStringLiteral("ورود به کامپیوتر");
// The pieces join with nothing between them, so the space that ends a piece is the space between
// two words.
inline const QString lockSubtitle = QStringLiteral(
    "با همان حساب کوییلارین وارد شو؛ اعتبار گیم‌نت از حسابت "
    "کم "
    "می‌شود");
// LockText lists these three in the order of LockForm::Tab (0 password, 1 SMS, 2 phone); a new tab
// needs its place in both.
inline const QString lockTabPassword = QStringLiteral("رمز عبور");
inline const QString lockTabSms = QStringLiteral("کد پیامکی");
inline const QString lockTabPhone = QStringLiteral("با گوشی");

inline const QString lockIdentifierLabel = QStringLiteral("ایمیل یا شمارهٔ موبایل");
inline const QString lockPasswordLabel = QStringLiteral("رمز عبور");
inline const QString lockLoginButton = QStringLiteral("ورود و شروع");
inline const QString lockPhoneLabel = QStringLiteral("شمارهٔ موبایل");
inline const QString lockSendButton = QStringLiteral("ارسال کد");
inline const QString lockVerifyButton = QStringLiteral("تأیید و ورود");
inline const QString lockEditPhone = QStringLiteral("ویرایش شماره");
inline const QString lockResendNow = QStringLiteral("ارسال دوبارهٔ کد");
// The countdown comes in Persian digits.
inline QString lockResendIn(const QString& seconds) {
    return QStringLiteral("ارسال دوباره (") + seconds + QStringLiteral(" ثانیه)");
}
// The number comes in Persian digits.
inline QString lockCodeSentTo(const QString& number) {
    // The 5 is written into this text and into lockShortCode, so a change of LockForm::kCodeLength
    // must change both.
    return QStringLiteral("کد ۵ رقمی که به ") + number + QStringLiteral(" پیامک شد را وارد کن");
}
// The host is Latin: it sits in a left-to-right isolate.
inline QString lockHint(const QString& host) {
    // U+2066 opens the isolate and U+2069 closes it. Without the pair, punctuation at the host's
    // edge could take the Persian sentence's direction and jump sides.
    return QStringLiteral("حساب نداری؟ در ") + QChar(0x2066) + host + QChar(0x2069) +
           QStringLiteral(
               " ثبت‌نام کن، یا از صندوق بخواه برایت بسازند.");
}

inline const QString lockBadMobile = QStringLiteral("شمارهٔ موبایل معتبر نیست (مثل ۰۹۱۲۳۴۵۶۷۸۹)");
inline const QString lockShortCode = QStringLiteral("کد ۵ رقمی را کامل وارد کن");
inline const QString lockMissingCredentials =
    QStringLiteral("شناسه (ایمیل یا شمارهٔ موبایل) و رمز را وارد کن");

inline const QString lockLinkOnline = QStringLiteral("متصل به صندوق");
inline const QString lockLinkOffline = QStringLiteral("قطع از صندوق");
inline const QString lockOtherPc = QStringLiteral("کامپیوتر دیگر");

inline const QString greetMorning = QStringLiteral("صبح بخیر");
inline const QString greetDay = QStringLiteral("روز بخیر");
inline const QString greetEvening = QStringLiteral("عصر بخیر");
inline const QString greetNight = QStringLiteral("شب بخیر");
inline const QString greetReady = QStringLiteral("آمادهٔ یک بازی حسابی هستی؟");

}  // namespace quillarene::texts
