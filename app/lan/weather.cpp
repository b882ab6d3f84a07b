/*
 * Reads the hub's weather JSON into a WeatherInfo, writes it back, and derives the display kind,
 * condition text and tagline from it. Temperature, code and observation time are mandatory and
 * reject the whole value when bad; the other fields are clamped, left unset or given a default.
 * Both texts go through kind(), so a change to its code mapping alters them together.
 */
#include "lan/weather.h"

#include <cmath>

#include "base/json_read.h"
#include "lan/texts.h"

namespace quillarene {
namespace {

// The widest time a date type of the hub's language holds: ±100,000,000 days.
constexpr qint64 kMaxEpochMs = 8'640'000'000'000'000;
constexpr qint64 kFreshMs = 3LL * 60 * 60 * 1000;

std::optional<int> minuteOfDay(const QJsonValue& v) {
    if (!v.isDouble()) return std::nullopt;
    const double x = v.toDouble();
    // Written as a negated range so that NaN fails too. 1439.9 passes and truncates to 1439; 1440
    // is refused.
    if (!(x >= 0 && x < 1440)) return std::nullopt;
    return int(std::trunc(x));
}

double clamped(const QJsonValue& v, double hi) {
    if (!v.isDouble()) return 0;
    return std::clamp(v.toDouble(), 0.0, hi);
}

}  // namespace

std::optional<WeatherInfo> WeatherInfo::fromJson(const QJsonValue& value, bool* rangeError) {
    // Cleared before any return, so a flag left over from an earlier call cannot be mistaken for
    // this result.
    if (rangeError) *rangeError = false;
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue t = o.value("t"), c = o.value("c"), at = o.value("at");
    if (!t.isDouble() || !c.isDouble() || !at.isDouble()) return std::nullopt;

    WeatherInfo w;
    w.t = t.toDouble();
    if (!std::isfinite(w.t) || std::abs(w.t) > 80) return std::nullopt;
    // Range-checked as 64 bits before narrowing, so a large number cannot wrap into 0..99.
    const qint64 code = jsonToInt64(c);
    if (code < 0 || code > 99) return std::nullopt;
    w.c = int(code);

    const QJsonValue f = o.value("f");
    // Out of range means unset here, not clamped as for p and w.
    if (f.isDouble() && std::abs(f.toDouble()) <= 90) w.f = f.toDouble();
    // Only a literal false means night; a missing key, null or 0 counts as day.
    w.d = o.value("d") != QJsonValue(false);
    w.p = clamped(o.value("p"), 500);
    w.w = clamped(o.value("w"), 400);
    const QJsonValue h = o.value("h");
    // The range is tested before truncation: 99.7 becomes 99, but 100.4 is dropped.
    if (h.isDouble() && h.toDouble() >= 0 && h.toDouble() <= 100)
        w.h = int(std::trunc(h.toDouble()));
    w.sr = minuteOfDay(o.value("sr"));
    w.ss = minuteOfDay(o.value("ss"));
    const QJsonValue city = o.value("city");
    if (city.isString()) w.city = city.toString().trimmed().left(40);

    const qint64 atMs = jsonToInt64(at);
    // Checked last, so the flag is raised only for a value whose t and c were already accepted.
    if (atMs > kMaxEpochMs || atMs < -kMaxEpochMs) {
        if (rangeError) *rangeError = true;
        return std::nullopt;
    }
    w.at = QDateTime::fromMSecsSinceEpoch(atMs, Qt::UTC);
    return w;
}

OrderedJsonObject WeatherInfo::toOrderedJson() const {
    OrderedJsonObject o;
    o.add("t", t);
    // Unset optionals and an empty city are left out, while p and w are written even when 0.
    if (f) o.add("f", *f);
    o.add("c", c).add("d", d).add("p", p).add("w", w);
    if (h) o.add("h", *h);
    if (sr) o.add("sr", *sr);
    if (ss) o.add("ss", *ss);
    if (!city.isEmpty()) o.add("city", city);
    o.add("at", at.toMSecsSinceEpoch());
    return o;
}

bool WeatherInfo::isFresh(const QDateTime& now) const {
    const qint64 diff = now.toMSecsSinceEpoch() - at.toMSecsSinceEpoch();
    return diff <= kFreshMs && diff >= -kFreshMs;
}

WxKind WeatherInfo::kind() const {
    if (c == 0 || c == 1) return WxKind::clear;
    if (c == 2) return WxKind::partly;
    if (c == 3) return WxKind::cloudy;
    if (c == 45 || c == 48) return WxKind::fog;
    if (c >= 51 && c <= 57) return WxKind::drizzle;
    // Must precede the rain test, whose 61..66 range also contains 65.
    if (c == 65 || c == 67 || c == 82) return WxKind::heavyRain;
    if ((c >= 61 && c <= 66) || c == 80 || c == 81) return WxKind::rain;
    if ((c >= 71 && c <= 77) || c == 85 || c == 86) return WxKind::snow;
    if (c >= 95) return WxKind::thunder;
    // Codes without a group of their own, such as 10 or 60, count as cloudy.
    return WxKind::cloudy;
}

QString WeatherInfo::conditionText() const {
    switch (kind()) {
        case WxKind::clear:
            return d ? texts::kWxClearDay : texts::kWxClearNight;
        case WxKind::partly:
            return texts::kWxPartly;
        case WxKind::cloudy:
            return texts::kWxCloudy;
        case WxKind::fog:
            return texts::kWxFog;
        case WxKind::drizzle:
            return texts::kWxDrizzle;
        case WxKind::rain:
            return texts::kWxRain;
        case WxKind::heavyRain:
            return texts::kWxHeavyRain;
        case WxKind::snow:
            return texts::kWxSnow;
        case WxKind::thunder:
            return texts::kWxThunder;
    }
    return texts::kWxCloudy;
}

QString WeatherInfo::tagline(const QDateTime& time) const {
    // Stays the same within an hour for a given code: code 61 at 14:30 gives 75 % 3 = 0, and at
    // 15:00 it gives 1. The index is 0..2 as long as c is not negative and the time is valid.
    const int i = (c + time.time().hour()) % 3;
    const texts::Taglines* group = nullptr;
    switch (kind()) {
        case WxKind::thunder:
            group = &texts::kTagThunder;
            break;
        case WxKind::snow:
            group = &texts::kTagSnow;
            break;
        case WxKind::heavyRain:
            group = &texts::kTagHeavyRain;
            break;
        case WxKind::partly:
        case WxKind::cloudy:
            group = d ? &texts::kTagCloudyDay : &texts::kTagCloudyNight;
            break;
        case WxKind::clear:
            // Night ignores temperature. By day the order matters, as each test relies on the
            // earlier ones failing: 36 is hot, 35.9 warm, 20 pleasant, 14 cool and 6 cold.
            if (!d)
                group = &texts::kTagClearNight;
            else if (t >= 36)
                group = &texts::kTagHot;
            else if (t >= 28)
                group = &texts::kTagWarm;
            else if (t <= 6)
                group = &texts::kTagCold;
            else if (t > 14)
                group = &texts::kTagPleasant;
            else
                group = &texts::kTagCool;
            break;
        case WxKind::fog:
            group = &texts::kTagFog;
            break;
        case WxKind::drizzle:
        case WxKind::rain:
            group = &texts::kTagRain;
            break;
    }
    // Each kind sets group above; a new WxKind needs a case there, or this dereferences null.
    return (*group)[size_t(i)];
}

}  // namespace quillarene
