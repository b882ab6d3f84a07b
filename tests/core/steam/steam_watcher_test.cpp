#include "core/steam/steam_watcher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include "lan/qt_print.h"
#include "support//fake_clock.h"
#include "support/fake_steam_pc.h"
#include "support/test_files.h"

namespace quillarene {
namespace {

QString manifest(qint64 id, const QString& name, qint64 flags, qint64 toDownload = 0,
                 qint64 downloaded = 0, qint64 toStage = 0, qint64 staged = 0) {
    return QStringLiteral(
               "\"AppState\"\n{\n\t\"appid\"\t\t\"%1\"\n\t\"name\"\t\t\"%2\"\n\t\"StateFlags\"\t\t"
               "\"%3\"\n\t\"BytesToDownload\"\t\t\"%4\"\n\t\"BytesDownloaded\"\t\t\"%5\"\n\t"
               "\"BytesToStage\"\t\t\"%6\"\n\t\"BytesStaged\"\t\t\"%7\"\n}\n")
        .arg(id)
        .arg(name)
        .arg(flags)
        .arg(toDownload)
        .arg(downloaded)
        .arg(toStage)
        .arg(staged);
}

TEST(SteamAppProgressOf, ReadsTheStateAndTheProgress) {
    struct Case {
        qint64 flags;
        std::optional<SteamUpdateState> state;
    };
    for (const Case& c : QList<Case>{{4, std::nullopt},
                                     {1026, SteamUpdateState::updating},
                                     {518, SteamUpdateState::paused},
                                     {6, SteamUpdateState::queued},
                                     {0x100000 | 4, SteamUpdateState::updating}}) {
        const auto p = steamAppProgressOf(manifest(10, "Game", c.flags, 1000, 999));
        EXPECT_EQ(p.has_value(), c.state.has_value()) << c.flags;
        if (p && c.state) EXPECT_EQ(p->state, *c.state) << c.flags;
    }
    const auto p = steamAppProgressOf(manifest(10, "Game", 1026, 1000, 999));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->percent, 99);  // rounded down
    EXPECT_EQ(p->bytes, 1000);
    EXPECT_EQ(steamAppProgressOf(manifest(10, "Game", 1026, 100, 300))->percent, 100);
    EXPECT_EQ(steamAppProgressOf(manifest(10, "Game", 1026, 0, 0))->percent, 0);
    EXPECT_EQ(steamAppProgressOf(manifest(10, "Game", 1026, 600, 200, 400, 300))->percent, 50);
    EXPECT_EQ(steamAppProgressOf(manifest(10, QString(61, 'x'), 1026))->name, QString(60, 'x'));
    EXPECT_EQ(steamAppProgressOf(QStringLiteral("\"AppState\"\n{\n\t\"StateFlags\"\t\"1026\"\n}")),
              std::nullopt);
    EXPECT_EQ(steamAppProgressOf(manifest(228980, "Steamworks Common Redistributables", 1026)),
              std::nullopt);
}

class Watcher : public ::testing::Test {
protected:
    Watcher() {
        QDir(pc.root.path()).mkpath("C");
        QDir(pc.root.path()).mkpath("D");
        pc.files.mapDrive(u'D', pc.root.path() + "/D");
    }
    SteamWatcher make() {
        return SteamWatcher(
            [this](QObject*, std::function<void(QStringList)> done) {
                ++rootLookups;
                done(roots);
            },
            pc.files, clock);
    }
    void put(const QString& root, qint64 id, const QString& text) {
        pc.put(root + QStringLiteral("\\steamapps\\appmanifest_%1.acf").arg(id), text.toUtf8());
    }
    QJsonObject collect(SteamWatcher& w) {
        std::optional<std::optional<QJsonObject>> got;
        w.collect(&context, [&](std::optional<QJsonObject> m) { got = m; });
        EXPECT_GE(test::driveUntil(
                      clock, [&] { return got.has_value(); }, 1000),
                  0);
        return got.value_or(std::nullopt).value_or(QJsonObject{});
    }

    test::FakeSteamPc pc;
    test::FakeClock clock;
    QObject context;
    QStringList roots = {"C:\\Program Files (x86)\\Steam", "D:\\SteamLibrary"};
    int rootLookups = 0;
};

TEST_F(Watcher, ListsTheDownloadsOfAllLibrariesInOrderAndAtMostSix) {
    const qint64 gb = 1'000'000'000;
    put(roots[0], 1, manifest(1, "Updating small", 1026, 1 * gb));
    put(roots[0], 2, manifest(2, "Paused", 518, 5 * gb));
    put(roots[1], 3, manifest(3, "Queued", 6, 10 * gb));
    put(roots[1], 4, manifest(4, "Updating big", 1026, 2 * gb, gb));
    put(roots[1], 5, manifest(5, "Installed", 4));
    for (int i = 6; i < 10; ++i) put(roots[1], i, manifest(i, "Q" + QString::number(i), 6, i));
    pc.put(roots[1] + "\\steamapps\\AppManifest_99.acf", manifest(99, "Wrong case", 1026).toUtf8());
    SteamWatcher w = make();
    const QJsonObject steam = collect(w).value("steam").toObject();
    EXPECT_EQ(steam.value("upd").toInt(), 8);
    const QJsonArray list = steam.value("list").toArray();
    ASSERT_EQ(list.size(), 6);
    QList<int> ids;
    for (const auto& v : list) ids << v.toObject().value("id").toInt();
    EXPECT_EQ(ids, (QList<int>{4, 1, 2, 3, 9, 8}));
    EXPECT_EQ(list.at(0).toObject(),
              (QJsonObject{
                  {"id", 4}, {"n", "Updating big"}, {"s", "u"}, {"p", 50}, {"b", double(2 * gb)}}));
}

TEST_F(Watcher, AnUnchangedManifestIsNotReadAgainAndRootsWaitFiveMinutes) {
    put(roots[0], 1, manifest(1, "Game", 1026, 100, 10));
    SteamWatcher w = make();
    collect(w);
    EXPECT_EQ(w.reads(), 1);
    // The same modification time with new contents: the cached answer stands.
    const QString path = pc.files.toLocal(roots[0] + "\\steamapps\\appmanifest_1.acf");
    const QDateTime mtime = QFileInfo(path).lastModified();
    put(roots[0], 1, manifest(1, "Game", 1026, 100, 90));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(mtime, QFileDevice::FileModificationTime));
    }
    const QJsonObject again = collect(w);
    EXPECT_EQ(w.reads(), 1);
    EXPECT_EQ(again.value("steam").toObject().value("list").toArray().at(0).toObject().value("p"),
              10);
    EXPECT_EQ(rootLookups, 1);
    clock.advance(300'001);
    collect(w);
    EXPECT_EQ(rootLookups, 2);
}

TEST_F(Watcher, APcWithoutLibrariesGivesAnEmptyMap) {
    roots.clear();
    SteamWatcher w = make();
    EXPECT_TRUE(collect(w).isEmpty());
    roots = {"C:\\Nowhere"};
    SteamWatcher w2 = make();
    EXPECT_EQ(collect(w2),
              (QJsonObject{{"steam", QJsonObject{{"upd", 0}, {"list", QJsonArray{}}}}}));
}

}  // namespace
}  // namespace quillarene
