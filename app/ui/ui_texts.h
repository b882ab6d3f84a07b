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

}  // namespace quillarene::texts
