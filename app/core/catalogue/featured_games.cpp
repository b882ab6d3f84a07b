/*
 * Supplies a fixed list of third-party games with their credits, and derives a studio line and a
 * hero picture address from an entry. The list is built once and handed out by reference, so
 * callers share the same entries. A picture is found in two steps: the address is put together
 * from the CDN host and the game's id, then an ArtSlideSource swaps it for its cached file if it
 * has one.
 */
#include "core/catalogue/featured_games.h"

#include "core/catalogue/art_slides.h"

namespace quillarene {
namespace {

// Set up during static initialisation, so featuredGames() must not be called first from another
// file's static initialiser, where this text could still be empty.
const QString kValveNotice = QStringLiteral(
    "© Valve Corporation. All rights reserved. Valve, the Valve logo, Steam, the Steam logo, "
    "Dota, Counter-Strike, Team Fortress, Left 4 Dead, Portal and Half-Life are trademarks "
    "and/or registered trademarks of Valve Corporation in the U.S. and/or other countries.");

QList<FeaturedGame> makeList() {
    auto valve = [](qint64 id, const char* title) {
        return FeaturedGame{id, QString::fromUtf8(title), QStringLiteral("Valve"),
                            QStringLiteral("Valve"), kValveNotice};
    };
    return {
        valve(570, "Dota 2"),
        valve(730, "Counter-Strike 2"),
        valve(440, "Team Fortress 2"),
        valve(550, "Left 4 Dead 2"),
        valve(620, "Portal 2"),
        valve(546560, "Half-Life: Alyx"),
        {1174180, QStringLiteral("Red Dead Redemption 2"), QStringLiteral("Rockstar Games"),
         QStringLiteral("Rockstar Games"),
         QStringLiteral("© Take-Two Interactive Software, Inc. Rockstar Games, Red Dead "
                        "Redemption and their logos are trademarks of Take-Two Interactive "
                        "Software, Inc. All rights reserved.")},
        {1245620, QStringLiteral("ELDEN RING"), QStringLiteral("FromSoftware, Inc."),
         QStringLiteral("Bandai Namco Entertainment"),
         QStringLiteral("ELDEN RING™ & © Bandai Namco Entertainment Inc. / © FromSoftware, "
                        "Inc. All trademarks are the property of their respective owners.")},
        {292030, QStringLiteral("The Witcher 3: Wild Hunt"), QStringLiteral("CD PROJEKT RED"),
         QStringLiteral("CD PROJEKT RED"),
         QStringLiteral("The Witcher® is a trademark of CD PROJEKT S.A. The Witcher game © CD "
                        "PROJEKT S.A. All rights reserved. The Witcher game is based on the "
                        "prose of Andrzej Sapkowski.")},
        {1091500, QStringLiteral("Cyberpunk 2077"), QStringLiteral("CD PROJEKT RED"),
         QStringLiteral("CD PROJEKT RED"),
         QStringLiteral("Cyberpunk 2077® © CD PROJEKT S.A. All rights reserved. Cyberpunk, "
                        "Cyberpunk 2077 and related marks are trademarks of CD PROJEKT S.A.")},
        {2054970, QStringLiteral("Dragon's Dogma 2"), QStringLiteral("CAPCOM Co., Ltd."),
         QStringLiteral("CAPCOM Co., Ltd."),
         QStringLiteral("© CAPCOM CO., LTD. ALL RIGHTS RESERVED. Dragon's Dogma is a "
                        "trademark of CAPCOM CO., LTD.")},
    };
}

}  // namespace

// The texts must match exactly: Portal 2 gives "Valve", ELDEN RING gives "FromSoftware, Inc. —
// Bandai Namco Entertainment".
QString FeaturedGame::studioLine() const {
    if (developer == publisher) return developer;
    return developer + QStringLiteral(" — ") + publisher;
}

// The host must come without a trailing slash: id 570 adds "/steam/apps/570/library_hero.jpg" to
// it.
QString FeaturedGame::heroUrl(const ImageHosts& hosts) const {
    return hosts.steamCdn + QStringLiteral("/steam/apps/") + QString::number(appId) +
           QStringLiteral("/library_hero.jpg");
}

// Takes the hosts from the library itself, so the address is the same text GameArtLibrary
// prefetches and therefore leads to the same cache file.
std::optional<QUrl> FeaturedGame::heroImage(const ArtSlideSource& library) const {
    return library.imageFor(heroUrl(library.hosts()));
}

const QList<FeaturedGame>& featuredGames() {
    static const QList<FeaturedGame> list = makeList();
    return list;
}

}  // namespace quillarene
