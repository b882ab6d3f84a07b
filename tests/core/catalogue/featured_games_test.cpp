/*
 * Pins the built-in list of featured games: eleven entries, of which the first six share one
 * notice and the other five carry texts that differ from it, with studio lines of one or two names
 * and image addresses built on the configured host.
 */
#include <gtest/gtest.h>

#include "core/catalogue/featured_games.h"

namespace quillarene {
namespace {

TEST(FeaturedGames, ElevenGamesWithTheirStudioLinesAndHeroAddresses) {
    const auto& list = featuredGames();
    ASSERT_EQ(list.size(), 11);
    EXPECT_EQ(list[0].studioLine(), QStringLiteral("Valve"));
    EXPECT_EQ(list[7].studioLine(),
              QStringLiteral("FromSoftware, Inc. — Bandai Namco Entertainment"));
    for (int i = 1; i < 6; ++i) EXPECT_EQ(list[i].notice, list[0].notice);
    for (int i = 6; i < 11; ++i) {
        EXPECT_NE(list[i].notice, list[0].notice);
        EXPECT_FALSE(list[i].notice.isEmpty());
    }
    ImageHosts hosts;
    hosts.steamCdn = QStringLiteral("http://cdn.test");
    EXPECT_EQ(list[1].heroUrl(hosts),
              QStringLiteral("http://cdn.test/steam/apps/730/library_hero.jpg"));
}

}  // namespace
}  // namespace quillarene
