/*
 * Turns the cloud's JSON for a game's catalogue entry and detail page into plain structs and back.
 * Reading is tolerant: each member is checked for its type and falls back to empty or none, and a
 * trailer without a playable address is dropped whole. Writing uses the same member names and puts
 * null for none, so what was written can be read back by the matching fromJson(). The small
 * helpers at the top settle what counts as missing for texts, lists and addresses.
 */
#include "core/catalogue/game_info.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <cmath>

#include "base/json_read.h"

namespace quillarene {
namespace {

// Only the type is checked: an empty text passes through, and any other type reads as empty.
QString nonEmptyText(const QJsonValue& v) { return v.isString() ? v.toString() : QString(); }

// Treats an empty text like a missing one, so callers have a single case to test for.
std::optional<QString> optionalText(const QJsonValue& v) {
    if (!v.isString() || v.toString().isEmpty()) return std::nullopt;
    return v.toString();
}

// Skips entries that are empty or not text and keeps the order of the rest: ["a", "", 3, "b"]
// gives a, b.
QStringList textList(const QJsonValue& v) {
    QStringList out;
    if (!v.isArray()) return out;
    for (const QJsonValue& e : v.toArray())
        if (e.isString() && !e.toString().isEmpty()) out << e.toString();
    return out;
}

QJsonValue orNull(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

std::optional<QString> webAddress(const QJsonValue& v) {
    if (!v.isString()) return std::nullopt;
    const QString text = v.toString();
    if (text.startsWith(QLatin1String("https://")) || text.startsWith(QLatin1String("http://")))
        return text;
    return std::nullopt;
}

QJsonArray rowsJson(const QList<ReqRow>& rows) {
    QJsonArray out;
    // "label" sorts before "value", so the object's own order is the field order.
    for (const ReqRow& row : rows) out.append(row.toJson().toJsonObject());
    return out;
}

}  // namespace

GameInfo GameInfo::fromJson(const QJsonObject& json) {
    GameInfo info;
    info.slug = nonEmptyText(json.value(QLatin1String("slug")));
    info.title = nonEmptyText(json.value(QLatin1String("title")));
    const QJsonValue id = json.value(QLatin1String("steamAppId"));
    // Needs a JSON number; the text "570" leaves the id none.
    if (id.isDouble()) info.steamAppId = jsonToInt64(id);
    info.description = optionalText(json.value(QLatin1String("description")));
    info.coverImageUrl = optionalText(json.value(QLatin1String("coverImageUrl")));
    info.screenshots = textList(json.value(QLatin1String("screenshots")));
    info.genres = textList(json.value(QLatin1String("genres")));
    info.developer = optionalText(json.value(QLatin1String("developer")));
    info.publisher = optionalText(json.value(QLatin1String("publisher")));
    info.releaseDate = optionalText(json.value(QLatin1String("releaseDate")));
    const QJsonValue rating = json.value(QLatin1String("criticRating"));
    if (rating.isDouble()) {
        // Rounded before the range check, so 87.5 becomes 88.
        const double r = std::round(rating.toDouble());  // halves away from zero
        // The bound lies below the largest int, 2147483647, because casting a double that does not
        // fit is undefined. A value outside it leaves the rating none.
        if (std::isfinite(r) && std::abs(r) < 2.0e9) info.criticRating = static_cast<int>(r);
    }
    const QJsonValue adult = json.value(QLatin1String("adultContent"));
    // Only a JSON true counts; 1 or "true" reads as false.
    info.adultContent = adult.isBool() && adult.toBool();
    return info;
}

// Members come out in the order they are added here, so moving a call changes the written text.
OrderedJsonObject GameInfo::toJson() const {
    OrderedJsonObject o;
    o.add(QStringLiteral("slug"), slug).add(QStringLiteral("title"), title);
    if (steamAppId)
        o.add(QStringLiteral("steamAppId"), QJsonValue(*steamAppId));
    else
        o.addNull(QStringLiteral("steamAppId"));
    o.add(QStringLiteral("description"), orNull(description))
        .add(QStringLiteral("coverImageUrl"), orNull(coverImageUrl))
        .add(QStringLiteral("screenshots"), QJsonArray::fromStringList(screenshots))
        .add(QStringLiteral("genres"), QJsonArray::fromStringList(genres))
        .add(QStringLiteral("developer"), orNull(developer))
        .add(QStringLiteral("publisher"), orNull(publisher))
        .add(QStringLiteral("releaseDate"), orNull(releaseDate));
    if (criticRating)
        o.add(QStringLiteral("criticRating"), *criticRating);
    else
        o.addNull(QStringLiteral("criticRating"));
    o.add(QStringLiteral("adultContent"), adultContent);
    return o;
}

// Takes the year as written, with no change to local time: "2020-12-31T23:30:00Z" gives 2020
// everywhere. Spaces around the date are ignored; a bare "2020" or free text gives none.
std::optional<int> GameInfo::releaseYear() const {
    if (!releaseDate) return std::nullopt;
    const QString text = releaseDate->trimmed();
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid()) return date.year();
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (time.isValid()) return time.date().year();
    return std::nullopt;
}

OrderedJsonObject ReqRow::toJson() const {
    OrderedJsonObject o;
    o.add(QStringLiteral("label"), label).add(QStringLiteral("value"), value);
    return o;
}

std::optional<GameTrailer> GameTrailer::fromJson(const QJsonValue& json) {
    if (!json.isObject()) return std::nullopt;
    const QJsonObject o = json.toObject();
    GameTrailer t;
    t.name = nonEmptyText(o.value(QLatin1String("name")));
    t.poster = webAddress(o.value(QLatin1String("poster")));
    t.hls = webAddress(o.value(QLatin1String("hls")));
    t.mp4 = webAddress(o.value(QLatin1String("mp4")));
    t.webm = webAddress(o.value(QLatin1String("webm")));
    // A poster by itself is not enough, and this check is what lets source() count on having an
    // address.
    if (!t.hls && !t.mp4 && !t.webm) return std::nullopt;
    return t;
}

OrderedJsonObject GameTrailer::toJson() const {
    OrderedJsonObject o;
    o.add(QStringLiteral("name"), name)
        .add(QStringLiteral("poster"), orNull(poster))
        .add(QStringLiteral("hls"), orNull(hls))
        .add(QStringLiteral("mp4"), orNull(mp4))
        .add(QStringLiteral("webm"), orNull(webm));
    return o;
}

// Empty only for a trailer that was filled in by hand without any of the three addresses.
QString GameTrailer::source() const { return mp4.value_or(webm.value_or(hls.value_or(QString()))); }

QList<ReqRow> reqRowsFromJson(const QJsonValue& value) {
    QList<ReqRow> rows;
    if (!value.isArray()) return rows;
    for (const QJsonValue& e : value.toArray()) {
        if (!e.isObject()) continue;
        const QJsonObject o = e.toObject();
        const QJsonValue v = o.value(QLatin1String("value"));
        // A row without a value has nothing to show and is dropped, while one without a label
        // stays: {"value": "8 GB"} gives an empty label and "8 GB".
        if (!v.isString() || v.toString().isEmpty()) continue;
        rows << ReqRow{nonEmptyText(o.value(QLatin1String("label"))), v.toString()};
    }
    return rows;
}

GameDetail GameDetail::fromJson(const QJsonObject& json) {
    GameDetail d;
    // Stays null unless steamInfo is an object, and then both row lists remain empty.
    QJsonValue requirements;
    const QJsonValue steam = json.value(QLatin1String("steamInfo"));
    if (steam.isObject()) {
        d.trailer = GameTrailer::fromJson(steam.toObject().value(QLatin1String("trailer")));
        requirements = steam.toObject().value(QLatin1String("requirements"));
    }
    if (requirements.isObject()) {
        d.minimum = reqRowsFromJson(requirements.toObject().value(QLatin1String("minimum")));
        d.recommended =
            reqRowsFromJson(requirements.toObject().value(QLatin1String("recommended")));
    }
    const QJsonValue avg = json.value(QLatin1String("ratingAvg"));
    // An average of 0 or less is taken as no rating, so ratingAvg is above 0 whenever it is set
    // here. The count is read separately and does not depend on it.
    if (avg.isDouble() && avg.toDouble() > 0) d.ratingAvg = avg.toDouble();
    const QJsonValue count = json.value(QLatin1String("ratingCount"));
    if (count.isDouble()) d.ratingCount = jsonToInt64(count);
    return d;
}

// Builds the nesting fromJson() expects: trailer and requirements inside steamInfo, the ratings
// beside it.
OrderedJsonObject GameDetail::toJson() const {
    OrderedJsonObject steam;
    if (trailer)
        steam.add(QStringLiteral("trailer"), trailer->toJson());
    else
        steam.addNull(QStringLiteral("trailer"));
    // If only one list has rows, both are written and the other becomes an empty array; null
    // stands for no rows at all. Both forms read back to the same lists.
    if (hasRequirements())
        steam.add(QStringLiteral("requirements"),
                  QJsonObject{{QStringLiteral("minimum"), rowsJson(minimum)},
                              {QStringLiteral("recommended"), rowsJson(recommended)}});
    else
        steam.addNull(QStringLiteral("requirements"));
    OrderedJsonObject o;
    o.add(QStringLiteral("steamInfo"), steam);
    if (ratingAvg)
        o.add(QStringLiteral("ratingAvg"), *ratingAvg);
    else
        o.addNull(QStringLiteral("ratingAvg"));
    // Written as a number even when there are no ratings, since the count starts at 0 and has no
    // none.
    o.add(QStringLiteral("ratingCount"), QJsonValue(ratingCount));
    return o;
}

}  // namespace quillarene
