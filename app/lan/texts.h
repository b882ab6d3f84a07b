#pragma once

#include <QString>
#include <array>

// Every text of the hub link that a person reads, in one place.
// Persian lines are kept whole: the formatter counts their bytes, not what the eye sees.
// clang-format off
namespace quillarene::texts {

// Pairing.
inline const QString kPairFailed = QStringLiteral("جفت‌سازی انجام نشد");
inline const QString kPairSocketError = QStringLiteral("اتصال به Hub برقرار نشد");
inline const QString kPairSocketClosed = QStringLiteral("اتصال به Hub قطع شد");
inline const QString kPairNoAnswer = QStringLiteral("Hub جواب نداد");
inline const QString kPairCannotConnect =
    QStringLiteral("اتصال به Hub برقرار نشد؛ آدرس و روشن بودن Hub را چک کن");

// Customer login.
inline const QString kHubOffline =
    QStringLiteral("اتصال به صندوق برقرار نیست؛ لطفاً به صندوق مراجعه کنید");

// Game copy status lines.
inline const QString kCopyQueued = QStringLiteral("در صف");
inline const QString kCopyWaitingCustomer =
    QStringLiteral("منتظر پایان نشست مشتری (با اجازهٔ مدیر می‌شود همین حالا)");
inline const QString kCopyWaiting = QStringLiteral("منتظر");
inline const QString kCopyChecking = QStringLiteral("در حال بررسی فهرست فایل‌ها و فضای دیسک…");
inline const QString kCopyCopying = QStringLiteral("در حال کپی");
inline const QString kCopyFinishing = QStringLiteral("در حال تمام کردن (ثبت نصب)…");
inline const QString kCopyDoneSteamRestart =
    QStringLiteral("کپی شد؛ Steam یک‌بار باید بسته و باز شود تا بازی را ببیند");
inline const QString kCopyDoneRegistered = QStringLiteral("کپی شد و در لانچر مشتری‌ها ثبت شد");
inline const QString kCopyDone = QStringLiteral("کپی شد");
inline const QString kCopyCancelled = QStringLiteral("لغو شد");
inline const QString kCopyFailed = QStringLiteral("ناموفق");
inline const QString kCopyFailedNoSpace = QStringLiteral("ناموفق: جای دیسک کافی نیست");
inline const QString kCopyFailedSourceOffline = QStringLiteral("ناموفق: ایجنت مبدأ در دسترس نیست");
inline const QString kCopyFailedSourceRefused =
    QStringLiteral("ناموفق: ایجنت مبدأ اجازه نداد (مجوز یا بازی)");
inline const QString kCopyFailedNoDrive =
    QStringLiteral("ناموفق: درایو مقصد روی این کامپیوتر نیست");
inline const QString kCopyFailedBadManifest = QStringLiteral("ناموفق: فهرست فایل‌ها معتبر نبود");
inline const QString kCopyFailedCustomerActive = QStringLiteral("ناموفق: مشتری پشت سیستم است");
inline const QString kCopyFailedVerify =
    QStringLiteral("ناموفق: فایل‌ها بعد از کپی با مبدأ یکی نبود");
inline const QString kCopyFailedBusy = QStringLiteral("ناموفق: این کامپیوتر الان کپی دیگری دارد");
inline const QString kCopyFailedWriteError =
    QStringLiteral("ناموفق: نوشتن روی دیسک مقصد ممکن نشد");
inline const QString kCopyFailedTimeout =
    QStringLiteral("ناموفق: ارتباط قطع شد و دوباره برقرار نشد");

// Agent update status lines.
inline const QString kUpdateQueued =
    QStringLiteral("در صف؛ سرویس به‌روزرسانی تا چند دقیقهٔ دیگر شروع می‌کند");
inline const QString kUpdateChecking = QStringLiteral("در حال بررسی نسخهٔ تازه…");
inline const QString kUpdateDownloading = QStringLiteral("در حال دانلود");
inline const QString kUpdateVersionWord = QStringLiteral("نسخهٔ");
inline const QString kUpdateVerifying = QStringLiteral("در حال بررسی امضا و سلامت فایل…");
inline const QString kUpdateInstalling = QStringLiteral("در حال نصب");
inline const QString kUpdateInstallingReopens = QStringLiteral("؛ ایجنت خودش دوباره باز می‌شود");
inline const QString kUpdateDone = QStringLiteral("نصب شد");
inline const QString kUpdateUpToDate = QStringLiteral("ایجنت از قبل به‌روز است");
inline const QString kUpdateDeferred =
    QStringLiteral("مشتری پشت سیستم است؛ بعد از پایان نشست نصب می‌شود");
inline const QString kUpdateFailed = QStringLiteral("ناموفق");
inline const QString kUpdateFailedManifest =
    QStringLiteral("ناموفق: فایل نسخه گرفته نشد (اینترنت یا سرور)");
inline const QString kUpdateFailedRejected =
    QStringLiteral("ناموفق: فایل به‌روزرسانی معتبر نبود و نصب نشد");
inline const QString kUpdateFailedInstall = QStringLiteral("ناموفق: نصب‌کننده با خطا تمام شد");
inline const QString kUpdateFailedNoUpdater = QStringLiteral(
    "ناموفق: سرویس به‌روزرسانی روی این کامپیوتر نصب نیست؛ ایجنت را یک‌بار با نصب‌کننده نصب کن و "
    "گزینهٔ به‌روزرسانی خودکار را تیک بزن");
inline const QString kUpdateFailedNoAccess = QStringLiteral(
    "ناموفق: ایجنت اجازهٔ نوشتن درخواست را ندارد (دسترسی پوشهٔ ProgramData\\Quillarene Agent)");
inline const QString kUpdateFailedTimeout =
    QStringLiteral("ناموفق: سرویس به‌روزرسانی جواب نداد؛ جزئیات در رویدادهای اخیر");

// Weather condition names.
inline const QString kWxClearDay = QStringLiteral("آفتابی");
inline const QString kWxClearNight = QStringLiteral("آسمان صاف");
inline const QString kWxPartly = QStringLiteral("کمی ابری");
inline const QString kWxCloudy = QStringLiteral("ابری");
inline const QString kWxFog = QStringLiteral("مه‌آلود");
inline const QString kWxDrizzle = QStringLiteral("نم‌نم باران");
inline const QString kWxRain = QStringLiteral("بارانی");
inline const QString kWxHeavyRain = QStringLiteral("باران شدید");
inline const QString kWxSnow = QStringLiteral("برفی");
inline const QString kWxThunder = QStringLiteral("رعدوبرق");

// Weather one-liners, three per group.
using Taglines = std::array<QString, 3>;
inline const Taglines kTagThunder = {
    QStringLiteral("رعدوبرق بیرونه؛ رعدوبرق اصلی توی بازی‌هاست. بیا تو!"),
    QStringLiteral("آسمون داره غرش می‌کنه؛ یه راند امن اینجا بهتره."),
    QStringLiteral("بیرون طوفانیه، اینجا فقط ضربان قلب بازیه!")};
inline const Taglines kTagSnow = {
    QStringLiteral("برف می‌باره؛ بازی داغ توی هوای سرد حال می‌ده!"),
    QStringLiteral("بیرون یخبندونه، اینجا ۶۰ فریم گرمه."),
    QStringLiteral("زمستونه؛ لیوان چای، کنترلر و یه راند دیگه.")};
inline const Taglines kTagHeavyRain = {
    QStringLiteral("بارون شدیده؛ بیرون نرو، راند بعدی منتظرته!"),
    QStringLiteral("سیل بیرونه، سیستم گرم و خشک اینجاست."),
    QStringLiteral("امروز روز گیم‌نته؛ بارونو بذار برای بیرون.")};
inline const Taglines kTagCloudyDay = {
    QStringLiteral("هوا ابریه؛ بهانهٔ خوبی برای یه راند اضافه."),
    QStringLiteral("آفتاب پشت ابره، ولی بازی همین‌جا جریان داره."),
    QStringLiteral("هوا دل‌انگیزه؛ سیستم آزاد پیدا کن و شروع کن.")};
inline const Taglines kTagCloudyNight = {
    QStringLiteral("آسمون ابریه؛ شبِ مناسبی برای بازی طولانی."),
    QStringLiteral("ستاره‌ها پشت ابرن، اما صفحه‌ها روشنن."),
    QStringLiteral("شب ابری و یه راند آروم، چه حالی!")};
inline const Taglines kTagClearNight = {
    QStringLiteral("آسمون شب صافه؛ وقت بازی شبانه‌ست!"),
    QStringLiteral("شب آرومیه؛ صدای هدفون بلندتر."),
    QStringLiteral("ماه بالاست و سرورها بیدار؛ بزن بریم!")};
inline const Taglines kTagHot = {
    QStringLiteral("هوا خیلی گرمه؛ کولر سالن روشنه، بازی کن و خنک بمون."),
    QStringLiteral("آفتاب سوزانه؛ اینجا خنک‌ترین جای شهره."),
    QStringLiteral("گرمای بیرونو فراموش کن؛ داخل سالن تو لِوِل خنکی.")};
inline const Taglines kTagWarm = {
    QStringLiteral("هوا آفتابی و گرمه؛ یه نوشیدنی خنک بزن و راند بعدی رو ببر!"),
    QStringLiteral("آفتاب بیرونه، اما بهترین بازی اینجاست."),
    QStringLiteral("روز آفتابی و گرم؛ سایهٔ گیم‌نت از همه‌جا بهتره.")};
inline const Taglines kTagCold = {
    QStringLiteral("آسمون صافه ولی سرده؛ گرم بشین پای سیستم."),
    QStringLiteral("هوا یخ‌زده‌ست؛ بازی داغ‌ترین پیشنهاد روزه."),
    QStringLiteral("آفتاب هست اما سرما بیداد می‌کنه؛ بیا تو.")};
inline const Taglines kTagPleasant = {
    QStringLiteral("هوا آفتابی و دلپذیره؛ سیستم آزاد منتظرته."),
    QStringLiteral("روز قشنگیه؛ یه راند خوب بازی می‌چسبه."),
    QStringLiteral("آسمون صافه، پینگ هم باید صاف باشه!")};
inline const Taglines kTagCool = {
    QStringLiteral("هوا خنک و آفتابیه؛ انرژی بازی کردن کامله."),
    QStringLiteral("روز آفتابی و خنک؛ وقت یه رقابت جدی."),
    QStringLiteral("هوا عالیه؛ اما سیستم خالی عالی‌تره!")};
inline const Taglines kTagFog = {
    QStringLiteral("هوا مه‌آلوده؛ بیرون کم‌دیده، اینجا همه‌چی واضحه."),
    QStringLiteral("مه گرفته؛ فقط مینی‌مپ بازی خوب جواب می‌ده."),
    QStringLiteral("بیرون مه، توی گیم‌نت دید ۱۰۰٪.")};
inline const Taglines kTagRain = {
    QStringLiteral("بارون می‌باره؛ چه بهتر که توی گیم‌نتی و خیس نمی‌شی!"),
    QStringLiteral("صدای بارون و کلیک موس؛ ترکیب بی‌نظیر."),
    QStringLiteral("هوا بارونیه، حال یه بازی دونفره‌ست.")};

}  // namespace quillarene::texts
// clang-format on
