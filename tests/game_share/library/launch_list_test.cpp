/*
 * Checks how the launch list is put together from manager apps, Steam items, the talk item and
 * local items under a policy, and how the list of recent launches is read and updated. Helpers
 * build items with their id as name, and results are compared as lists of ids, so both the
 * filtering and the order are tested.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "game_share/fixture_pc.h"
#include "game_share/library/launch_list.h"

using namespace quillarene;
using namespace quillarene::test;

namespace {

LaunchItem steam(qint64 id) {
    LaunchItem i;
    i.id = QString("steam:%1").arg(id);
    i.name = i.id;
    i.target = QString("steam://rungameid/%1").arg(id);
    i.steamAppId = id;
    return i;
}

// The order of the lines matters: name copies i.id after the move into it, and cat is compared
// before it is moved away.
LaunchItem local(QString id, QString cat, QString target) {
    LaunchItem i;
    i.id = std::move(id);
    i.name = i.id;
    i.target = std::move(target);
    i.kind = cat == "game" ? "game" : "app";
    i.cat = std::move(cat);
    return i;
}

QStringList idsOf(const QList<LaunchItem>& items) {
    QStringList ids;
    for (const LaunchItem& i : items) ids << i.id;
    return ids;
}

SteamPolicy policy(const char* json) {
    return SteamPolicy::fromJson(QJsonDocument::fromJson(json).object());
}

}  // namespace

TEST(LaunchList, PolicyFilters) {
    // The second app has no exe, so it cannot become an item and is absent from the rows below.
    const QList<QJsonObject> apps = {
        {{"id", 1}, {"name", "Browser"}, {"exe", "C:\\Apps\\Browser.exe"}},
        {{"name", "Broken"}},
    };
    // steam:x carries no app id: it passes while the policy merely blocks, but approved mode has
    // no number to match it by.
    const QList<LaunchItem> steamItems = {steam(570), steam(730),
                                          LaunchItem{.id = "steam:x", .name = "x"}};
    const LaunchItem talk = talkLaunchItem("C:\\Talk\\quillarene_talk.exe");
    // local:app:dup points to the manager's Browser.exe in other letter case, so it is left out as
    // a repeat of m:1.
    const QList<LaunchItem> localItems = {
        local("local:game:g", "game", "D:\\G\\g.exe"),
        local("local:app:a", "app", "C:\\A\\a.exe"),
        local("local:app:dup", "app", "c:\\apps\\browser.EXE"),
        local("local:epic:F", "game", "com.epicgames.launcher://apps/F"),
    };
    // Manager items stay under these policies. The talk item needs no approval, yet it goes when
    // blocked by id or when local items or apps are hidden. Hiding apps beats approval: the third
    // row approves local:app:a and still loses it, while games such as local:epic:F stay in the
    // last row.
    const struct {
        const char* policy;
        QStringList ids;
    } rows[] = {
        {"{}",
         {"m:1", "steam:570", "steam:730", "steam:x", "plugin:talk", "local:game:g", "local:app:a",
          "local:epic:F"}},
        {R"({"mode":"approved","approved":[570],"approvedLocal":["local:epic:F"]})",
         {"m:1", "steam:570", "plugin:talk", "local:epic:F"}},
        {R"({"mode":"approved","approved":[730],"approvedLocal":["local:app:a"],"showApps":false})",
         {"m:1", "steam:730"}},
        {R"({"blocked":[730],"blockedLocal":["plugin:talk","local:app:a"]})",
         {"m:1", "steam:570", "steam:x", "local:game:g", "local:epic:F"}},
        {R"({"showLocal":false})", {"m:1", "steam:570", "steam:730", "steam:x"}},
        {R"({"showApps":false})",
         {"m:1", "steam:570", "steam:730", "steam:x", "local:game:g", "local:epic:F"}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(idsOf(buildLaunchList(apps, policy(row.policy), steamItems, talk, localItems)),
                  row.ids)
            << row.policy;
    }
    EXPECT_EQ(idsOf(buildLaunchList({}, {}, {}, std::nullopt, {})), QStringList{});
}

TEST(LaunchList, RecentItemsFollowRecentOrder) {
    // steam:2 is in the list twice but comes out once, and the id "gone", which matches no item,
    // is skipped.
    const QList<LaunchItem> list = {steam(1), steam(2), local("local:app:a", "app", "C:\\a.exe"),
                                    steam(2)};
    EXPECT_EQ(idsOf(recentItems(list, {"local:app:a", "gone", "steam:2", "steam:1"})),
              (QStringList{"local:app:a", "steam:2", "steam:1"}));
    EXPECT_TRUE(recentItems(list, {}).isEmpty());
}

TEST(LaunchList, RecentAfterLaunch) {
    EXPECT_EQ(recentAfterLaunch({"a", "b", "c"}, "a"), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(recentAfterLaunch({"a", "b", "c"}, "c"), (QStringList{"c", "a", "b"}));
    EXPECT_EQ(recentAfterLaunch({}, "x"), QStringList{"x"});
    // The list is full at twelve entries, "0" to "11". Putting "new" in front pushes out "11", so
    // "10" becomes the last.
    QStringList twelve;
    for (int i = 0; i < 12; ++i) twelve << QString::number(i);
    const QStringList after = recentAfterLaunch(twelve, "new");
    EXPECT_EQ(after.size(), 12);
    EXPECT_EQ(after.first(), "new");
    EXPECT_EQ(after.last(), "10");
}

// The target doubles as exePath, and the install folder is the one that holds the executable.
TEST(LaunchList, TalkItem) {
    const LaunchItem talk = talkLaunchItem(kFixtureTalkExe, QString("C:\\icons\\plugin_talk.png"));
    EXPECT_EQ(talk.id, "plugin:talk");
    EXPECT_EQ(talk.name, QString::fromUtf8("کوییلارین تاک"));
    EXPECT_EQ(talk.target, kFixtureTalkExe);
    EXPECT_EQ(talk.exePath, kFixtureTalkExe);
    EXPECT_EQ(talk.kind, "plugin");
    EXPECT_EQ(talk.cat, "app");
    EXPECT_EQ(talk.installPath, "C:\\Users\\Player\\AppData\\Local\\Programs\\Quillarene Talk");
    EXPECT_EQ(talk.iconFile, "C:\\icons\\plugin_talk.png");
    EXPECT_FALSE(talk.runAsAdmin);
    EXPECT_TRUE(talk.args.isEmpty());
}
