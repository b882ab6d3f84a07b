// The player's libmpv options: safe (no user files, scripts, outside programs, local
// protocols) and playable once the video binds.
#include <gtest/gtest.h>
#include <mpv/client.h>
#include <QDir>
#include <QTemporaryDir>

#include "features/trailer/trailer_player.h"

namespace quillarene {
namespace {

QString option(const TrailerPlayer& player, const char* name) {
    char* value = mpv_get_property_string(player.handle(), name);
    const QString text = value ? QString::fromUtf8(value) : QStringLiteral("(none)");
    mpv_free(value);
    return text;
}

TEST(TrailerPlayerOptions, SafeUntilBoundThenPlayable) {
    QTemporaryDir dir;
    const QString cache = dir.filePath(QStringLiteral("agent-temp/trailers"));
    TrailerPlayer player({cache, {{"ao", "null"}}});
    ASSERT_TRUE(player.valid());
    const std::pair<const char*, QString> expected[] = {
        {"options/config", QStringLiteral("no")},
        {"options/load-scripts", QStringLiteral("no")},
        {"options/ytdl", QStringLiteral("no")},
        {"options/load-unsafe-playlists", QStringLiteral("no")},
        {"options/cache-on-disk", QStringLiteral("yes")},
        {"options/cache-dir", QDir(cache).absolutePath()},
        {"options/vid", QStringLiteral("no")},
        {"options/vo", QStringLiteral("null")},
        {"options/pause", QStringLiteral("yes")},
        {"options/keep-open", QStringLiteral("yes")},
        {"options/audio-display", QStringLiteral("no")},
        {"options/network-timeout", QStringLiteral("5.000000")},
        {"options/demuxer-max-bytes", QStringLiteral("16777216")},
        {"options/demuxer-max-back-bytes", QStringLiteral("16777216")},
        {"options/title", QStringLiteral("Quillarene trailer")},
        {"options/sub-visibility", QStringLiteral("no")},
    };
    for (const auto& [name, value] : expected) EXPECT_EQ(option(player, name), value) << name;
    EXPECT_TRUE(QDir(cache).exists());

    const QString lavf = option(player, "options/demuxer-lavf-o");
    EXPECT_TRUE(lavf.contains(QLatin1String("allowed_extensions=ALL"))) << lavf.toStdString();
    const qsizetype open = lavf.indexOf(QLatin1String("protocol_whitelist=")) + 19;
    ASSERT_GE(open, 19) << lavf.toStdString();
    QString protocols = lavf.mid(open);
    protocols.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('"'));
    EXPECT_EQ(protocols.split(QLatin1Char(',')),
              (QStringList{"udp", "rtp", "tcp", "tls", "http", "https", "crypto"}))
        << lavf.toStdString();

    player.bindVideo();
    EXPECT_EQ(option(player, "options/vo"), QStringLiteral("libmpv"));
    EXPECT_EQ(option(player, "options/vid"), QStringLiteral("auto"));
}

}  // namespace
}  // namespace quillarene
