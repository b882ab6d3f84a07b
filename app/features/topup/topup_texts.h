/*
 * Holds the Persian strings of the top-up dialog as inline constants, so each source that includes
 * them shares one object per text. Some are whole labels or sentences; others are fragments that
 * carry their own joining spaces and are put around an amount, a limit or a name. TopupText copies
 * part of them into its members when it is built, which is how QML reads them.
 */
#pragma once

#include <QString>

// What the top-up dialog shows the customer.
namespace quillarene::texts {

// One literal per text: clang-format measures Persian in bytes and would cut the lines apart.
// clang-format off
inline const QString topupTitle = QStringLiteral("شارژ اعتبار");
// Ends in a space, so an amount can be appended directly.
inline const QString topupBalance = QStringLiteral("اعتبار فعلی: ");
inline const QString topupClose = QStringLiteral("بستن");

// Each payment method has two texts here: its name and a shorter line on how it is paid or
// confirmed.
inline const QString topupViaOnline = QStringLiteral("پرداخت آنلاین");
inline const QString topupViaOnlineHint = QStringLiteral("با گوشی (QR)");
inline const QString topupViaCard = QStringLiteral("کارت‌به‌کارت");
inline const QString topupViaCardHint = QStringLiteral("تأیید خودکار");
inline const QString topupViaCashier = QStringLiteral("به صندوقدار");
inline const QString topupViaCashierHint = QStringLiteral("نقد یا کارت");

inline const QString topupAmountLabel = QStringLiteral("مبلغ شارژ");
inline const QString topupAmountHint = QStringLiteral("یا مبلغ دلخواه را بنویس");
// Between the two limits (each through formatToman) of the range message.
inline const QString topupRangeStart = QStringLiteral("مبلغ باید بین ");
// The spaces on both sides are part of the joiner; without them the two limits would run into the
// words around them.
inline const QString topupRangeAnd = QStringLiteral(" و ");
// The step of 50 is written into the text while the limits are filled in, so another step means
// changing this literal too.
inline const QString topupRangeEnd = QStringLiteral(" و مضرب ۵۰ باشد");

inline const QString topupSubmitOnline = QStringLiteral("ساخت QR پرداخت");
inline const QString topupSubmitCard = QStringLiteral("نمایش شمارهٔ کارت");
inline const QString topupSubmitCashier = QStringLiteral("ارسال درخواست به صندوقدار");

inline const QString topupExplainOnline = QStringLiteral("بعد از پرداخت، اعتبار همان لحظه روی همین کامپیوتر اضافه می‌شود. باقی‌ماندهٔ شارژ بعد از پایان بازی در کیف پول کوییلارین شما می‌ماند.");
inline const QString topupExplainCard = QStringLiteral("شمارهٔ کارت گیم‌نت و مبلغ دقیق (چند تومان بیشتر برای شناسایی واریز شما) نشان داده می‌شود. بعد از کارت‌به‌کارت، اعتبار خودکار و بدون رسید اضافه می‌شود.");
inline const QString topupExplainCashier = QStringLiteral("درخواست شما برای صندوقدار فرستاده می‌شود؛ مبلغ را به او بدهید تا اعتبار شما را بالا ببرد.");

// The QR view's line around the amount.
inline const QString topupQrStart = QStringLiteral("QR را با دوربین گوشی بخوان و ");
// Starts with a space because it follows the amount directly.
inline const QString topupQrEnd = QStringLiteral(" را پرداخت کن");
// The 15 minutes are fixed text and follow no setting; they have to be kept equal to how long a
// payment really stays valid.
inline const QString topupQrHint = QStringLiteral("این صفحه خودکار تأیید را نشان می‌دهد؛ تا ۱۵ دقیقه معتبر است");
inline const QString topupCancelPayment = QStringLiteral("لغو شارژ");
inline const QString topupCancelRequest = QStringLiteral("لغو درخواست");

inline const QString topupDone = QStringLiteral("شارژ انجام شد");
inline const QString topupBackToGame = QStringLiteral("بازگشت به بازی");
inline const QString topupFailed = QStringLiteral("شارژ انجام نشد");
inline const QString topupRetry = QStringLiteral("تلاش دوباره");

inline const QString topupCardHead = QStringLiteral("دقیقاً این مبلغ را کارت‌به‌کارت کن");
inline const QString topupCopyAmount = QStringLiteral("کپی مبلغ");
inline const QString topupCopyCard = QStringLiteral("کپی شمارهٔ کارت");
inline const QString topupHolder = QStringLiteral("به نام ");
inline const QString topupBank = QStringLiteral("بانک ");
// Belongs only between holder and bank; when one of them is empty the other stands alone without
// the dot.
inline const QString topupOwnerJoin = QStringLiteral(" · ");
// The 20 minutes are also fixed text, separate from the 15 of the QR hint.
inline const QString topupCardNotice = QStringLiteral("مبلغ باید دقیقاً همین عدد باشد (چند تومان اضافه‌اش برای شناسایی واریز شماست و به اعتبارتان اضافه می‌شود). بعد از واریز، همین صفحه خودکار تأیید را نشان می‌دهد؛ حدود ۲۰ دقیقه مهلت دارید.");
inline const QString topupWaitingTransfer = QStringLiteral("در انتظار واریز…");

// clang-format on

}  // namespace quillarene::texts
