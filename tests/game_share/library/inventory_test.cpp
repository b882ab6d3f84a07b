/*
 * Checks how Steam and local launch items become the inventory's JSON event data, the signature
 * drawn from that data, and the tracker that hands out data when the signature has changed. Two
 * helpers build the items and a third turns JSON into text, so a whole event can be compared as
 * one string. The tracker test keeps one set of sources and edits it step by step, so the order of
 * its calls matters.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "game_share/library/inventory.h"

using namespace quillarene;

namespace {

LaunchItem steamGame() {
    LaunchItem i;
    i.id = "steam:570";
    i.name = "Dota 2";
    i.target = "steam://rungameid/570";
    i.steamAppId = 570;
    i.buildId = 16538290;
    i.sizeOnDisk = 41253015640;
    i.installPath = "C:\\Program Files (x86)\\Steam\\steamapps\\common\\dota 2 beta";
    return i;
}

// No installPath is set, so the folder in the event has to come from the target: D:\G1\g.exe gives
// D:\G1.
LaunchItem localGame(int n) {
    LaunchItem i;
    i.id = QString("local:game:%1").arg(n);
    i.name = QString("Game %1").arg(n);
    i.target = QString("D:\\G%1\\g.exe").arg(n);
    i.kind = "game";
    i.cat = "game";
    return i;
}

// QJsonObject keeps its keys sorted, so the text is the same whatever order the fields were
// inserted in.
QString compact(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

}  // namespace

TEST(Inventory, EventDataShape) {
    LaunchItem bare;
    bare.id = "steam:440";
    bare.name = "Team Fortress 2";
    bare.target = "steam://rungameid/440";
    bare.steamAppId = 440;
    LaunchItem manager;  // no app id: not a Steam game
    manager.id = "m:1";
    LaunchItem shortcut = localGame(1);
    shortcut.kind = "app";
    shortcut.cat = "app";
    shortcut.sizeOnDisk = 12;

    // bare has no build, dir or size in its entry, rather than zeros or empty strings, and manager
    // gets no entry at all.
    const QJsonObject data =
        inventoryData({{steamGame(), bare, manager}, {shortcut}, true, "1.4.2"});
    EXPECT_EQ(
        compact(data),
        "{\"games\":[{\"build\":16538290,\"dir\":\"C:\\\\Program Files (x86)\\\\Steam\\\\steamapps"
        "\\\\common\\\\dota 2 beta\",\"id\":570,\"name\":\"Dota 2\",\"size\":41253015640},"
        "{\"id\":440,\"name\":\"Team Fortress 2\"}],"
        "\"local\":[{\"cat\":\"app\",\"dir\":\"D:\\\\G1\",\"id\":\"local:game:1\",\"kind\":\"app\","
        "\"name\":\"Game 1\",\"size\":12}],"
        "\"plugins\":{\"talk\":\"1.4.2\"}}");
    // The signature holds the same three values as a plain array: the key names are cut from the
    // text, and the closing brace gives way to a bracket.
    EXPECT_EQ(inventorySignature(data), compact(data)
                                                .replace("{\"games\":", "[")
                                                .replace(",\"local\":", ",")
                                                .replace(",\"plugins\":", ",")
                                                .chopped(1) +
                                            "]");

    // No version known: "talk" is empty; no talk item: no plug-ins at all.
    EXPECT_EQ(inventoryData({{}, {}, true, std::nullopt}).value("plugins").toObject(),
              (QJsonObject{{"talk", ""}}));
    EXPECT_TRUE(inventoryData({{}, {}, false, "1.4.2"}).value("plugins").toObject().isEmpty());
}

TEST(Inventory, CutsTheLocalListAndLongFolders) {
    QList<LaunchItem> locals;
    for (int n = 0; n < 305; ++n) locals << localGame(n);
    // 3 + 297 makes 300 characters, 40 more than the folder may keep.
    locals[0].installPath = "D:\\" + QString(297, u'd');
    const QJsonObject data = inventoryData({{}, locals, false, {}});
    const QJsonArray local = data.value("local").toArray();
    ASSERT_EQ(local.size(), 300);
    EXPECT_EQ(local.last().toObject().value("id").toString(), "local:game:299");
    const QString dir = local.first().toObject().value("dir").toString();
    EXPECT_EQ(dir.size(), 260);
    EXPECT_EQ(dir, ("D:\\" + QString(297, u'd')).left(260));
}

TEST(InventoryTracker, ReportsOncePerChange) {
    InventoryTracker tracker;
    InventorySources sources{{steamGame()}, {localGame(1)}, false, {}};
    const auto first = tracker.report(sources);
    ASSERT_TRUE(first);
    EXPECT_EQ(tracker.signature(), inventorySignature(*first));
    EXPECT_FALSE(tracker.report(sources));

    // An icon or a launch argument is not part of the inventory.
    sources.localItems[0].iconFile = "C:\\icons\\x.png";
    sources.localItems[0].args = "-x";
    EXPECT_FALSE(tracker.report(sources));

    sources.steamItems[0].buildId = 16538291;
    EXPECT_TRUE(tracker.report(sources));
    EXPECT_FALSE(tracker.report(sources));

    // Without a version, plugins still goes from {} to {"talk":""}, which counts as a change; the
    // version then makes a second one.
    sources.hasTalk = true;
    EXPECT_TRUE(tracker.report(sources));
    sources.talkVersion = "1.4.2";
    EXPECT_TRUE(tracker.report(sources));

    // After forget() the unchanged sources are reported once more.
    tracker.forget();
    EXPECT_TRUE(tracker.report(sources));
    EXPECT_FALSE(tracker.report(sources));
}
