#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

#include "game_share/library/launch_item.h"

namespace quillarene {

class ArtSlideSource;

// A third party's game shown on the backdrops and the dashboard, with the credit its rights
// holders ask for.
struct FeaturedGame {
    qint64 appId = 0;
    QString title;
    QString developer;
    QString publisher;
    QString notice;

    // The developer alone when it is also the publisher, else "developer — publisher".
    QString studioLine() const;
    QString heroUrl(const ImageHosts& hosts) const;
    std::optional<QUrl> heroImage(const ArtSlideSource& library) const;
};

// The built-in list, in rank order.
const QList<FeaturedGame>& featuredGames();

}  // namespace quillarene
