/*
 * Checks the launch item and the small functions around it: hashing a path, splitting an argument
 * string, reading an item from the manager's JSON, and deriving its store label, install folder
 * and picture addresses. Tables of rows carry the cases where one source of a value wins over
 * another. The tests build their own items and share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "game_share/library/launch_item.h"

using namespace quillarene;

namespace {

LaunchItem item(QString id, QString target) {
    LaunchItem i;
    i.id = std::move(id);
    i.name = QStringLiteral("Item");
    i.target = std::move(target);
    return i;
}

// Text that is not valid JSON, or not an object, gives an empty object, so a typo in a test's JSON
// shows up as an item that cannot be read.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

}  // namespace

TEST(Fnv1aHex, HashesTheLowerCasedUtf8Bytes) {
    // Reference values of 32-bit FNV-1a.
    EXPECT_EQ(fnv1aHex(QString()), "811c9dc5");
    EXPECT_EQ(fnv1aHex("a"), "e40c292c");
    EXPECT_EQ(fnv1aHex("foobar"), "bf9cf968");
    // Windows paths ignore case, so two spellings of one path must give one hash.
    EXPECT_EQ(fnv1aHex("C:\\Games\\X.EXE"), fnv1aHex("c:\\games\\x.exe"));
    // Lower-casing has to work on the Unicode text; folding just the ASCII bytes would leave these
    // two hashes different.
    EXPECT_EQ(fnv1aHex("Ōkami"), fnv1aHex("ōkami"));
    EXPECT_EQ(fnv1aHex("b").size(), 8);
}

// Quotes group text but do not end an argument, so a"b c"d is the single argument "ab cd". A
// quoted empty string still counts as an argument, a tab is ordinary text, and a backslash does
// not escape the quote after it, which keeps folder paths ending in a backslash whole. A quote
// left open runs to the end.
TEST(SplitArgs, FollowsSpacesAndQuotesOnly) {
    const struct {
        QString text;
        QStringList args;
    } rows[] = {
        {"-a  \"b c\"  \"\"", {"-a", "b c", ""}},
        {"", {}},
        {"a\"b c\"d", {"ab cd"}},
        {"   ", {}},
        {"x\ty z", {"x\ty", "z"}},
        {"C:\\a\\ \"b\\\"", {"C:\\a\\", "b\\"}},
        {"\"unclosed rest", {"unclosed rest"}},
        {"\"\"\"\"", {""}},
    };
    for (const auto& row : rows) EXPECT_EQ(splitArgs(row.text), row.args) << row.text.toStdString();
}

TEST(LaunchItemFromManager, ReadsNameTargetIdAndAdmin) {
    auto a = LaunchItem::fromManager(json(R"({"name":" Chrome ","exe":"C:\\c.exe","id":7})"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->id, "m:7");
    EXPECT_EQ(a->name, "Chrome");
    EXPECT_EQ(a->target, "C:\\c.exe");
    EXPECT_FALSE(a->runAsAdmin);
    EXPECT_TRUE(a->kind.isEmpty());
    EXPECT_TRUE(a->cat.isEmpty());

    // With no id, the trimmed name takes its place.
    auto b = LaunchItem::fromManager(json(R"({"name":" Chrome ","exe":"C:\\c.exe"})"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->id, "m:Chrome");

    // The target is trimmed but the arguments keep their outer spaces, and an image made of blanks
    // counts as none.
    auto c = LaunchItem::fromManager(json(
        R"({"name":"X","exe":" D:\\x.exe ","id":"abc","args":" -w ","image":"  ","admin":true})"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->id, "m:abc");
    EXPECT_EQ(c->target, "D:\\x.exe");
    EXPECT_EQ(c->args, " -w ");
    EXPECT_FALSE(c->image);
    EXPECT_TRUE(c->runAsAdmin);

    // Only the literal true elevates; odd types are read by their text form.
    auto d =
        LaunchItem::fromManager(json(R"({"name":12,"exe":"C:\\d.exe","admin":"true","id":null})"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->name, "12");
    EXPECT_EQ(d->id, "m:12");
    EXPECT_FALSE(d->runAsAdmin);

    EXPECT_FALSE(LaunchItem::fromManager(json(R"({"name":"  ","exe":"C:\\x.exe"})")));
    EXPECT_FALSE(LaunchItem::fromManager(json(R"({"name":"X"})")));
    EXPECT_FALSE(LaunchItem::fromManager(json(R"({"name":"X","exe":null})")));
}

TEST(LaunchItem, WithIconReplacesOnlyTheIcon) {
    LaunchItem a = item("local:app:1", "C:\\a.exe");
    a.args = "-x";
    const LaunchItem b = a.withIcon("C:\\icons\\a.png");
    EXPECT_EQ(b.iconFile, "C:\\icons\\a.png");
    LaunchItem back = b;
    // With the icon taken off again the item must equal a, which shows that args and the other
    // compared fields came through unchanged.
    back.iconFile.reset();
    EXPECT_EQ(back, a);
}

TEST(LaunchItem, StoreLabelByAppIdThenKindThenCategory) {
    // The app id beats the kind, so row two is Steam although its kind is epic. A kind of "app"
    // beats a category of "game", and a kind with no label of its own, such as "plugin", ends at
    // the general label for apps.
    const struct {
        std::optional<qint64> appId;
        QString kind, cat, label;
    } rows[] = {
        {570, "", "", "Steam"},
        {570, "epic", "game", "Steam"},
        {{}, "epic", "game", "Epic"},
        {{}, "gog", "game", "GOG"},
        {{}, "ubisoft", "game", "Ubisoft"},
        {{}, "ea", "", "EA"},
        {{}, "battlenet", "", "Battle.net"},
        {{}, "riot", "", "Riot"},
        {{}, "game", "game", "بازی"},
        {{}, "app", "game", "برنامه"},
        {{}, "app", "app", "برنامه"},
        {{}, "", "", "برنامه"},
        {{}, "plugin", "app", "برنامه"},
    };
    for (const auto& row : rows) {
        LaunchItem i = item("x", "C:\\x.exe");
        i.steamAppId = row.appId;
        i.kind = row.kind;
        i.cat = row.cat;
        EXPECT_EQ(i.storeLabel(), row.label) << row.kind.toStdString();
    }
}

TEST(LaunchItem, InstallDirFromRecordsOrTarget) {
    // The recorded install path comes first, then the working folder, then the folder of the
    // target. Records are trimmed, and a blank one counts as missing, so the last row falls
    // through to C:\t. A target in the root of a drive, a bare file name or a URI gives no folder
    // at all.
    const struct {
        std::optional<QString> installPath, workDir;
        QString target;
        std::optional<QString> dir;
    } rows[] = {
        {{}, {}, "C:\\x.exe", {}},
        {{}, {}, "D:\\G\\x.exe", "D:\\G"},
        {{}, {}, "D:/G/H/x.exe", "D:/G/H"},
        {{}, {}, "game.exe", {}},
        {{}, {}, "steam://rungameid/570", {}},
        {" E:\\Lib\\Game ", "C:\\w", "C:\\t\\x.exe", "E:\\Lib\\Game"},
        {{}, "C:\\w ", "C:\\t\\x.exe", "C:\\w"},
        {"  ", {}, "C:\\t\\x.exe", "C:\\t"},
    };
    for (const auto& row : rows) {
        LaunchItem i = item("x", row.target);
        i.installPath = row.installPath;
        i.workDir = row.workDir;
        EXPECT_EQ(i.installDir(), row.dir) << row.target.toStdString();
    }
}

TEST(LaunchItem, CoverAndHeroAddressesInOrder) {
    const ImageHosts hosts{"https://api.test", "https://cdn.test"};
    LaunchItem steam = item("steam:570", "steam://rungameid/570");
    steam.steamAppId = 570;
    steam.image = "https://cdn.test/steam/apps/570/library_600x900.jpg";

    // The item's own image leads, the header picture follows, and the media path given by the
    // caller comes last, completed with the API origin.
    EXPECT_EQ(steam.coverUrls(hosts, QString("/media/dota.jpg")),
              (QStringList{"https://cdn.test/steam/apps/570/library_600x900.jpg",
                           "https://cdn.test/steam/apps/570/header.jpg",
                           "https://api.test/media/dota.jpg"}));
    // For the wide picture the order turns round: the caller's screenshot leads, and the tall
    // cover is the last resort.
    EXPECT_EQ(heroArtUrls(steam, hosts, QString("/media/shot1.jpg"), QString("http://x/c.jpg")),
              (QStringList{"https://api.test/media/shot1.jpg",
                           "https://cdn.test/steam/apps/570/library_hero.jpg", "http://x/c.jpg",
                           "https://cdn.test/steam/apps/570/header.jpg",
                           "https://cdn.test/steam/apps/570/library_600x900.jpg"}));

    // A relative image goes through the API origin; a non-http scheme stays as it is.
    LaunchItem local = item("m:1", "C:\\a.exe");
    local.image = "/media/a.png";
    EXPECT_EQ(local.coverUrls(hosts), (QStringList{"https://api.test/media/a.png"}));
    local.image = "file://C:/a.png";
    EXPECT_EQ(local.coverUrls(hosts, QString()), (QStringList{"file://C:/a.png"}));
    // With neither an image nor an app id there is nothing to build an address from.
    local.image.reset();
    EXPECT_TRUE(local.coverUrls(hosts).isEmpty());
    EXPECT_TRUE(heroArtUrls(local, hosts, {}, {}).isEmpty());
}

TEST(LaunchItem, UriSchemePattern) {
    EXPECT_TRUE(hasUriScheme("STEAM://rungameid/570"));
    EXPECT_TRUE(hasUriScheme("com.epicgames.launcher://apps/x"));
    EXPECT_TRUE(hasUriScheme("a+b-c.d://x"));
    EXPECT_FALSE(hasUriScheme("C:\\Games\\x.exe"));
    EXPECT_FALSE(hasUriScheme("1steam://x"));
    EXPECT_FALSE(hasUriScheme("steam:/x"));
}
