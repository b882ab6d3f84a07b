#pragma once

#include <QColor>
#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>

#include "lan/weather.h"

namespace quillarene {

// What the weather card shows of one WeatherInfo at one moment: the texts already formed,
// the glyph's kind and day flag, and the tint.
struct WeatherFace {
    Q_GADGET
    Q_PROPERTY(bool valid MEMBER valid)
    Q_PROPERTY(int kind MEMBER kind)
    Q_PROPERTY(bool isDay MEMBER isDay)
    Q_PROPERTY(QString temperature MEMBER temperature)
    Q_PROPERTY(QString condition MEMBER condition)
    Q_PROPERTY(QString details MEMBER details)
    Q_PROPERTY(QString tagline MEMBER tagline)
    Q_PROPERTY(QColor tint MEMBER tint)
public:
    static constexpr QRgb kDayTint = 0xFFFBBF24;
    static constexpr QRgb kNightTint = 0xFF93C5FD;

    bool valid = false;
    int kind = 0;
    bool isDay = true;
    QString temperature;  // "۲۲°"
    QString condition;
    QString details;  // empty when the info has none of its parts
    QString tagline;
    QColor tint = QColor::fromRgba(kDayTint);

    // The one-liner is the info's for `time`.
    static WeatherFace of(const WeatherInfo& info, const QDateTime& time);
    bool operator==(const WeatherFace&) const = default;
};

// A temperature rounded half away from zero, Persian digits, then "°": -3.5 reads "-۴°".
QString weatherDegrees(double celsius);
// City, feels-like and humidity, those that exist, joined by " · ".
QString weatherDetailsLine(const WeatherInfo& info);

}  // namespace quillarene

Q_DECLARE_METATYPE(quillarene::WeatherFace)
