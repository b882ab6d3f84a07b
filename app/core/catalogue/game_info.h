#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "base/ordered_json.h"

namespace quillarene {

// One catalogue entry of the cloud's game catalogue, as the launcher's cards read it.
struct GameInfo {
    QString slug;
    QString title;
    std::optional<qint64> steamAppId;
    std::optional<QString> description;
    std::optional<QString> coverImageUrl;  // absolute, or a path on the cloud API's server
    QStringList screenshots;
    QStringList genres;
    std::optional<QString> developer;
    std::optional<QString> publisher;
    std::optional<QString> releaseDate;
    std::optional<int> criticRating;
    bool adultContent = false;

    // Never fails: a member of the wrong type reads as empty or none.
    static GameInfo fromJson(const QJsonObject& json);
    // The twelve members in field order, none as null.
    OrderedJsonObject toJson() const;
    // The year of an ISO 8601 date or date-time release date.
    std::optional<int> releaseYear() const;

    bool operator==(const GameInfo&) const = default;
};

// One line of a requirements table: the label may be empty, the value never is.
struct ReqRow {
    QString label;
    QString value;

    OrderedJsonObject toJson() const;
    bool operator==(const ReqRow&) const = default;
};

// A trailer's addresses; every address is http(s), and at least one of hls, mp4, webm exists.
struct GameTrailer {
    QString name;
    std::optional<QString> poster;
    std::optional<QString> hls;
    std::optional<QString> mp4;
    std::optional<QString> webm;

    // None for a value that is not an object or has no playable address.
    static std::optional<GameTrailer> fromJson(const QJsonValue& json);
    OrderedJsonObject toJson() const;
    // The address to play: mp4, else webm, else hls.
    QString source() const;

    bool operator==(const GameTrailer&) const = default;
};

// What the detail page shows beyond the catalogue entry.
struct GameDetail {
    std::optional<GameTrailer> trailer;
    QList<ReqRow> minimum;
    QList<ReqRow> recommended;
    std::optional<double> ratingAvg;
    qint64 ratingCount = 0;

    // The form the cloud sends and the cache keeps; never fails.
    static GameDetail fromJson(const QJsonObject& json);
    OrderedJsonObject toJson() const;
    bool hasRequirements() const { return !minimum.isEmpty() || !recommended.isEmpty(); }

    bool operator==(const GameDetail&) const = default;
};

// The rows of a requirements list: objects with a non-empty text value, in order.
QList<ReqRow> reqRowsFromJson(const QJsonValue& value);

}  // namespace quillarene
