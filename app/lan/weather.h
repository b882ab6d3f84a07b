#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <optional>

#include "base/ordered_json.h"

namespace quillarene {

// Weather kinds, in the order the weather glyph indexes them.
enum class WxKind { clear, partly, cloudy, fog, drizzle, rain, heavyRain, snow, thunder };

// The current weather the hub pushes with its settings.
struct WeatherInfo {
    Q_GADGET
    Q_PROPERTY(double temperature MEMBER t)
    Q_PROPERTY(int code MEMBER c)
    Q_PROPERTY(bool day MEMBER d)
    Q_PROPERTY(QString city MEMBER city)
public:
    double t = 0;             // temperature, °C, |t| <= 80
    std::optional<double> f;  // feels-like, |f| <= 90
    int c = 0;                // WMO weather code 0..99
    bool d = true;            // daytime
    double p = 0;             // precipitation 0..500
    double w = 0;             // wind speed 0..400
    std::optional<int> h;     // relative humidity 0..100
    std::optional<int> sr;    // sunrise, minutes after midnight
    std::optional<int> ss;    // sunset, minutes after midnight
    QString city;             // trimmed, at most 40 code units
    QDateTime at;             // observation time (UTC)

    // Nothing when the value is not an object, t, c or at are missing or not numbers, or t or
    // c are out of range. An at beyond the representable range sets *rangeError (the hub's
    // settings message carrying it is then dropped as a whole).
    static std::optional<WeatherInfo> fromJson(const QJsonValue& value, bool* rangeError = nullptr);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toJsonObject(); }

    // Observed at most 3 hours before or after now.
    bool isFresh(const QDateTime& now) const;
    WxKind kind() const;
    QString conditionText() const;
    // One of three one-liners for the kind, picked by (code + hour of time) mod 3.
    QString tagline(const QDateTime& time) const;

    bool operator==(const WeatherInfo&) const = default;
};

}  // namespace quillarene

Q_DECLARE_METATYPE(quillarene::WeatherInfo)
