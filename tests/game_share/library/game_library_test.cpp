/*
 * Runs GameLibrary against an invented PC: a FakeProcessRunner answers its commands,
 * fixturePcFiles supplies the files and a FakeClock the time. Scans finish later than the call
 * that starts them, so tests wait for a callback, a signal or a recorded command. They check the
 * merged launch list, when the inventory is reported, and how old a Steam or local scan may grow
 * before it is repeated. Scans are counted by the reg commands they leave in the runner's log.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "core/runtime/config.h"
#include "game_share/fixture_pc.h"
#include "game_share/library/game_library.h"
#include "support/fake_clock.h"
#include "support/wait.h"

using namespace quillarene;
using namespace quillarene::test;

namespace {

// Reduces each item to the five fields kept in the golden file; iconFile, for one, lies in a
// temporary folder and differs on each run. A missing image becomes a JSON null, so the key is
// still there.
QJsonArray goldenShape(const QList<LaunchItem>& items) {
    QJsonArray out;
    for (const LaunchItem& i : items) {
        out.append(QJsonObject{{"id", i.id},
                               {"name", i.name},
                               {"target", i.target},
                               {"image", i.image ? QJsonValue(*i.image) : QJsonValue()},
                               {"kind", i.kind}});
    }
    return out;
}

class GameLibraryTest : public ::testing::Test {
protected:
    GameLibraryTest()
        : library(runner, clock, fixturePcFiles(), icons.path(),
                  ImageHosts{"https://api.test", "https://cdn.test"}) {
        answerFixturePc(runner);
        answerIconScripts(runner, icons.path());
        // The lambda reads talkExe when it is called, so a test can add or remove the companion
        // after the library is built.
        library.setTalkLocator([this] { return talkExe; });
        library.setCopiedGames([] { return QList<LaunchItem>{fixtureCopiedGame()}; });
    }

    void refresh() {
        bool done = false;
        library.refreshLaunchItems([&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }, 5000));
    }

    // Counts the reg query for the kGog key, which one local scan makes once.
    int localScans() const {
        int n = 0;
        for (const auto& c : runner.calls())
            if (c.program == "reg" && c.arguments.value(1) == reg_keys::kGog) ++n;
        return n;
    }
    // Steam scans are counted the same way, by the query whose fourth argument is InstallPath.
    int steamScans() const {
        int n = 0;
        for (const auto& c : runner.calls())
            if (c.program == "reg" && c.arguments.value(3) == "InstallPath") ++n;
        return n;
    }

    QTemporaryDir icons;
    FakeProcessRunner runner;
    FakeClock clock;
    std::optional<QString> talkExe = kFixtureTalkExe;
    // Declared last: runner, clock, icons and talkExe have to exist before it and outlive it.
    GameLibrary library;
};

}  // namespace

TEST_F(GameLibraryTest, FixturePcScansToTheGoldenLaunchList) {
    // Both spies are attached before the refresh, since they record only what is emitted after
    // that.
    QSignalSpy inventory(&library, &GameLibrary::inventoryChanged);
    QSignalSpy steamScanned(&library, &GameLibrary::steamItemsScanned);
    refresh();

    const QList<LaunchItem> list = library.launchItems(fixtureManagerApps(), SteamPolicy{});
    const QJsonArray golden =
        QJsonDocument::fromJson(fixtureBytes("golden_launch_list.json")).array();
    ASSERT_FALSE(golden.isEmpty());
    const QJsonArray actual = goldenShape(list);
    EXPECT_EQ(actual.size(), golden.size());
    // Runs to the longer of the two lengths. Reading past the end of a QJsonArray gives an
    // undefined value, which turns into {}, so a missing or surplus item is shown at its position.
    for (qsizetype i = 0; i < std::max(actual.size(), golden.size()); ++i) {
        EXPECT_EQ(
            QJsonDocument(actual.at(i).toObject()).toJson(QJsonDocument::Compact).toStdString(),
            QJsonDocument(golden.at(i).toObject()).toJson(QJsonDocument::Compact).toStdString())
            << "at " << i;
    }

    EXPECT_EQ(library.talkVersion(), "1.4.2");
    EXPECT_EQ(steamScanned.size(), 1);
    // Steam, talk and local each reported; the inventory changed each time.
    ASSERT_EQ(inventory.size(), 3);
    // The third report is read because only by then have all the parts been scanned.
    const QJsonObject last = inventory.last().at(0).toJsonObject();
    EXPECT_EQ(last.value("games").toArray().size(), 6);
    EXPECT_EQ(last.value("local").toArray().size(), 16);
    EXPECT_EQ(last.value("plugins").toObject(), (QJsonObject{{"talk", "1.4.2"}}));

    // Icons are attached to the local items that have an executable, and to the talk item.
    EXPECT_EQ(library.talkItem()->iconFile, icons.path() + "/plugin_talk.png");
    for (const LaunchItem& item : library.localItems())
        EXPECT_EQ(item.iconFile.has_value(), item.exePath.has_value()) << item.id.toStdString();
}

TEST_F(GameLibraryTest, UnchangedRescanReportsNoInventory) {
    QSignalSpy inventory(&library, &GameLibrary::inventoryChanged);
    QSignalSpy changed(&library, &GameLibrary::changed);
    refresh();
    const qsizetype afterFirst = inventory.size();
    // Without this the second refresh would fall inside the 30 minutes and skip the local scan,
    // leaving nothing to compare.
    library.forgetLocalScanTime();
    refresh();
    EXPECT_EQ(inventory.size(), afterFirst);
    EXPECT_GT(changed.size(), 3);

    // The hub link came online: the same inventory is sent again.
    clock.advance(601'000);
    library.onLinkOnline();
    ASSERT_TRUE(waitUntil([&] { return inventory.size() == afterFirst + 1; }, 5000));
}

TEST_F(GameLibraryTest, LocalScanRunsAtMostEvery30Minutes) {
    refresh();
    EXPECT_EQ(localScans(), 1);
    // 1'800'000 ms is exactly 30 minutes and still too early; one millisecond more lets the local
    // scan run. The Steam list has no such limit here and is scanned on each refresh.
    clock.advance(1'800'000);
    refresh();
    EXPECT_EQ(localScans(), 1);
    EXPECT_EQ(steamScans(), 2);
    clock.advance(1);
    refresh();
    EXPECT_EQ(localScans(), 2);

    // A finished copy starts a local scan at once, though the last one has only just run.
    library.onCopySucceeded();
    ASSERT_TRUE(waitUntil([&] { return localScans() == 3; }, 5000));
}

TEST_F(GameLibraryTest, LinkOnlineRefreshesOnlyAStaleSteamList) {
    // Nothing has been scanned yet, so the first link start runs the local scan as well as the
    // Steam one.
    library.onLinkOnline();
    ASSERT_TRUE(waitUntil([&] { return localScans() == 1; }, 5000));
    EXPECT_EQ(steamScans(), 1);
    ASSERT_TRUE(library.lastSteamScan());
    // The fake clock moves only when told, so the scan time can be compared exactly.
    EXPECT_EQ(*library.lastSteamScan(), clock.now());

    // The limit itself still counts as fresh: at 600'000 ms the list is not stale, at 600'001 ms
    // it is.
    clock.advance(600'000);
    library.onLinkOnline();
    EXPECT_FALSE(library.steamScanStale());
    clock.advance(1);
    EXPECT_TRUE(library.steamScanStale());
    library.onLinkOnline();
    ASSERT_TRUE(waitUntil([&] { return steamScans() == 2; }, 5000));
}

TEST_F(GameLibraryTest, TalkCompanionComesAndGoes) {
    QSignalSpy inventory(&library, &GameLibrary::inventoryChanged);
    talkExe.reset();
    bool done = false;
    // With no companion before or after, done is called before the function returns, so there is
    // no wait.
    library.refreshTalkItem([&] { done = true; });
    EXPECT_TRUE(done);  // nothing to do, nothing reported
    EXPECT_EQ(inventory.size(), 0);

    talkExe = kFixtureTalkExe;
    done = false;
    library.onTalkInstalled();
    ASSERT_TRUE(waitUntil([&] { return library.talkItem().has_value(); }, 5000));
    EXPECT_EQ(library.talkVersion(), "1.4.2");
    EXPECT_EQ(inventory.size(), 1);

    talkExe.reset();
    // No wait here either: removing the item takes no command, and the checks follow directly.
    library.refreshTalkItem();
    EXPECT_FALSE(library.talkItem());
    EXPECT_FALSE(library.talkVersion());
    ASSERT_EQ(inventory.size(), 2);
    EXPECT_TRUE(inventory.last().at(0).toJsonObject().value("plugins").toObject().isEmpty());
}

TEST_F(GameLibraryTest, TalkWithoutVersionEntryReportsEmptyVersion) {
    FakeProcessRunner bare;  // reg answers nothing
    GameLibrary other(bare, clock, fixturePcFiles(), icons.path());
    other.setTalkLocator([] { return kFixtureTalkExe; });
    QSignalSpy inventory(&other, &GameLibrary::inventoryChanged);
    other.refreshTalkItem();
    ASSERT_TRUE(waitUntil([&] { return inventory.size() == 1; }, 5000));
    EXPECT_FALSE(other.talkVersion());
    // An installed companion without a version is sent as an empty string, while a missing one
    // leaves plugins empty, so the receiver can tell the two apart.
    EXPECT_EQ(inventory.last().at(0).toJsonObject().value("plugins").toObject(),
              (QJsonObject{{"talk", ""}}));
    QStringList roots;
    for (const auto& c : bare.callsTo("reg")) roots << c.arguments.value(1).left(4);
    // The user's part of the registry is asked first, then the machine's, as the first gave no
    // answer.
    EXPECT_EQ(roots, (QStringList{"HKCU", "HKLM"}));
}

TEST_F(GameLibraryTest, RecentItemsFromTheConfiguration) {
    // The scan has to come first: local:epic:Fortnite is known to the library only after it.
    refresh();
    AgentConfig config("machine", "PC-01");
    config.apps = fixtureManagerApps();
    config.recent = {"local:epic:Fortnite", "steam:999", "m:7", "plugin:talk"};
    config.steam = SteamPolicy::fromJson(QJsonObject{{"showApps", false}});
    QStringList ids;
    for (const LaunchItem& i : library.recentItems(config.launchPolicy())) ids << i.id;
    // The order of config.recent is kept, and the two ids that are not offered are dropped without
    // leaving a gap.
    EXPECT_EQ(ids, (QStringList{"local:epic:Fortnite", "m:7"}));
}
