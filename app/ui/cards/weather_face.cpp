/*
 * Turns one WeatherInfo and a moment into the finished texts, flags and tint of a card, so that a
 * view of the result has nothing left to format.
 */
#include "ui/cards/weather_face.h"

#include <QStringList>
#include <cmath>

#include "ui/style/ui_texts.h"
#include "ui/text/text_format.h"

namespace quillarene {

QString weatherDegrees(double celsius) {
    // llround gives -0.4 as 0, never "-0".
    return faDigits(qint64(std::llround(celsius))) + QChar(0x00B0);
}

QString weatherDetailsLine(const WeatherInfo& info) {
    QStringList parts;
    if (!info.city.isEmpty()) parts << info.city;
    // Presence is tested, not value: a feels-like or humidity of 0 still gets its part, and with
    // all three parts missing the join gives an empty string.
    if (info.f) parts << texts::weatherFeelsLike + weatherDegrees(*info.f);
    if (info.h) parts << texts::weatherHumidity + faDigits(*info.h) + QChar(0x066A);
    return parts.join(texts::weatherDetailsJoin);
}

WeatherFace WeatherFace::of(const WeatherInfo& info, const QDateTime& time) {
    WeatherFace face;
    face.valid = true;
    face.kind = int(info.kind());
    face.isDay = info.d;
    face.temperature = weatherDegrees(info.t);
    face.condition = info.conditionText();
    face.details = weatherDetailsLine(info);
    face.tagline = info.tagline(time);
    face.tint = QColor::fromRgba(info.d ? kDayTint : kNightTint);
    return face;
}

}  // namespace quillarene
