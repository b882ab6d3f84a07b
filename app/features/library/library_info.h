#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "game_share/library/launch_item.h"

namespace quillarene {

// What the library shows of a game's catalogue entry.
struct LibraryInfo {
    QString title;
    std::optional<QString> description;
    QStringList screenshots;
    QStringList genres;
    std::optional<QString> developer;
    std::optional<int> criticRating;
    bool adult = false;
    std::optional<int> releaseYear;
    std::optional<QString> cover;

    bool operator==(const LibraryInfo&) const = default;
};

// The catalogue as the library reads it: an entry per launch item, or none. It notifies
// when its entries change.
class LibraryInfoSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual std::optional<LibraryInfo> infoFor(const LaunchItem& item) const = 0;

signals:
    void changed();
};

}  // namespace quillarene
