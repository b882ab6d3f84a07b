#pragma once

#include <QString>
#include <array>

// What the visual kit itself shows the customer, in one place.
namespace quillarene::texts {

inline const QString themeDarkLabel = QStringLiteral("تیره");
inline const QString themeDarkCaption = QStringLiteral("بنفش گیمری، پیش‌فرض");
inline const QString themeLightLabel = QStringLiteral("روشن");
inline const QString themeLightCaption = QStringLiteral("سفید و بنفش");

inline const QString tomanSuffix = QStringLiteral(" تومان");

inline const std::array<QString, 12> jalaliMonths{
    QStringLiteral("فروردین"), QStringLiteral("اردیبهشت"), QStringLiteral("خرداد"),
    QStringLiteral("تیر"),     QStringLiteral("مرداد"),    QStringLiteral("شهریور"),
    QStringLiteral("مهر"),     QStringLiteral("آبان"),     QStringLiteral("آذر"),
    QStringLiteral("دی"),      QStringLiteral("بهمن"),     QStringLiteral("اسفند")};

inline const QString passwordShow = QStringLiteral("نمایش رمز");
inline const QString passwordHide = QStringLiteral("مخفی کردن رمز");

// The maker, as the build line and the lockup name it.
inline const QString makerName = QStringLiteral("کوییلارین");
inline const QString withMaker = QStringLiteral("با کوییلارین");
inline const QString stampVersion = QStringLiteral("نسخه ");
inline const QString stampBuild = QStringLiteral("بیلد ");
inline const QString stampRelease = QStringLiteral("انتشار ");

// The weather card's details line.
inline const QString weatherFeelsLike = QStringLiteral("حس ");
inline const QString weatherHumidity = QStringLiteral("رطوبت ");
inline const QString weatherDetailsJoin = QStringLiteral(" · ");

// The date card: weekdays from Monday (Qt's day 1) to Sunday, and the Gregorian months.
inline const std::array<QString, 7> weekdays{
    QStringLiteral("دوشنبه"),   QStringLiteral("سه‌شنبه"),
    QStringLiteral("چهارشنبه"), QStringLiteral("پنج‌شنبه"),
    QStringLiteral("جمعه"),     QStringLiteral("شنبه"),
    QStringLiteral("یکشنبه")};
inline const std::array<QString, 12> englishMonths{
    QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
    QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
    QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};

}  // namespace quillarene::texts
