// A game copy through the whole agent on a machine without drive letters: QUILLARENE_DRIVES
// lends it a C: and a D:, the hub orders the copy, the source is the real transfer server
// sharing a game from C:, the lock screen's transfer card counts the bytes while the copy runs
// at the hub's speed limit on the test clock, and the game lands on D: byte for byte, in
// copied-games.json and in the library, whose local scan finds C:'s launcher records too. Each
// held state leaves a picture in the gallery.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "features/common/progress_cards.h"
#include "features/shell/agent_app.h"
#include "game_share/library/game_library.h"
#include "game_share/pc_files.h"
#include "support/game_fixture.h"
#include "support/shared_game_source.h"
#include "support/shell_window.h"
#include "support/signin_rig.h"
#include "support/test_files.h"
#include "ui/item_tree.h"
#include "ui/scene.h"
#include "ui/style/palette_scope.h"

namespace quillarene {
namespace {

using test::Scene;
using test::spinFor;
using test::waitUntil;

const QByteArray kSourceSecret = QByteArray::fromHex("ffeeddccbbaa99887766554433221100");
const QString kSourceId = QStringLiteral("pc-source-05");
const QString kKey = QStringLiteral("local:quill");
const QString kJob = QStringLiteral("job_7700copy");

class ShellCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        AnimatedPaletteScope::application().show(ThemeId::hubDark);
        ASSERT_TRUE(drives.isValid());
        // One machine stands for both PCs: the source shares from C:, the copy goes to D:.
        qputenv("QUILLARENE_DRIVES", QStringLiteral("C=%1/C;D=%1/D").arg(drives.path()).toUtf8());
        ASSERT_TRUE(QDir().mkpath(drives.path() + "/D"));
        // A launcher's record on C: for the local scan.
        ASSERT_TRUE(test::writeBytes(
            drives.path() + "/C/ProgramData/Epic/EpicGamesLauncher/Data/Manifests/STAR.item",
            R"({"DisplayName":"Star Drift","AppName":"Star","InstallLocation":"C:\\Games\\Star",)"
            R"("LaunchExecutable":"star.exe","CatalogNamespace":"ns","CatalogItemId":"item"})"));
        // The source's game: a big file, small ones in nested folders and the program.
        test::GameFixtureShape shape;
        shape.bigFileBytes = 2 << 20;
        shape.smallFiles = 40;
        shape.smallMaxBytes = 24 << 10;
        shape.emptyFiles = 2;
        const auto written = test::writeGameFixture(sourceDir(), shape);
        ASSERT_TRUE(written);
        ASSERT_TRUE(test::writeBytes(sourceDir() + "/quill.exe", QByteArray(120'000, 'q')));
        total = test::totalBytes(*written) + 120'000;
    }
    void TearDown() override {
        root.reset();
        app.reset();
        source.reset();
        qunsetenv("QUILLARENE_DRIVES");
    }

    QString sourceDir() const { return drives.path() + "/C/Games/Quill Quest"; }
    QString targetDir() const { return drives.path() + "/D/Games/QuillQuest"; }

    // The agent on the lock screen, and the source PC's transfer server over the same drives.
    void start() {
        rig.adjustDeps = [](ControllerDeps& deps) {
            deps.transferPort = 0;
            deps.transferBindAddress = QHostAddress::LocalHost;
        };
        ASSERT_TRUE(rig.start());
        const ShareableGame game{QStringLiteral("C:\\Games\\Quill Quest"),
                                 QStringLiteral("Quill Quest"), std::nullopt,
                                 LaunchSpec{"quill.exe", "-windowed", "game", "local"}};
        source = test::startLoopbackSource(kSourceId, kKey, game, kSourceSecret,
                                           PcFiles::fromEnvironment());
        ASSERT_TRUE(source);
        source->setClock(&rig.clock);
        app = test::appOver(rig);
        root = test::createShellWindow(engine, app.get(), QSize(1920, 1080),
                                       QStringLiteral("CopyScene"));
        window = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_TRUE(window);
        ASSERT_NO_FATAL_FAILURE(test::showActive(window));
    }
    AgentController* c() const { return app->controller(); }

    // The hub's order: the game from the source PC into D:\Games\QuillQuest at 1 MiB/s.
    QJsonObject order(const QString& job = kJob,
                      const QString& dst = QStringLiteral("D:\\Games\\QuillQuest")) const {
        const qint64 exp = rig.clock.now().toMSecsSinceEpoch() + 3'600'000;
        return {{"kind", "copy-game"},
                {"job", job},
                {"key", kKey},
                {"name", "Quill Quest"},
                {"src", kSourceId},
                {"host", "127.0.0.1"},
                {"port", source->serverPort()},
                {"tok", test::hubTransferToken(kSourceId, "a1", kKey, exp, kSourceSecret)},
                {"exp", exp},
                {"act", true},
                {"lim", 1},
                {"dst", dst},
                {"sn", "PC-05"}};
    }

    // Lets the copy go on: test time moves a little per turn of the event loop, so the speed
    // limit's waits end while every time-out stays far off in real terms.
    bool runUntil(const std::function<bool()>& reached, int turns = 8000) {
        for (int i = 0; i < turns; ++i) {
            if (reached()) return true;
            const std::optional<CopyProgress>& p = c()->copyProgress();
            if (p && p->stage == "failed") return false;
            spinFor(5);
            rig.clock.advance(10);
        }
        return reached();
    }
    QString stageNote() const {
        const std::optional<CopyProgress>& p = c()->copyProgress();
        if (!p) return QStringLiteral("no report");
        return p->stage + u' ' + p->msg.value_or(QString());
    }

    QQuickItem* item(const char* name) const {
        return Scene::findItem(window->contentItem(), QString::fromLatin1(name));
    }
    void picture(const QString& state) {
        spinFor(500);  // the card's entrance and cross-fade settle
        const QString base = QStringLiteral("transfer-%1-%2x%3")
                                 .arg(state)
                                 .arg(window->width())
                                 .arg(window->height());
        const QString dir = QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery");
        QDir().mkpath(dir);
        EXPECT_TRUE(window->grabWindow().save(dir + QLatin1Char('/') + base + ".png"));
        test::dumpItemTree(window, base + ".txt");
    }
    QString shownStatus() const {
        QQuickItem* card = item("transferCard");
        if (!card || !card->isVisible()) return {};
        // The cross-fade may hold an old slide beside the shown one: the last one is shown.
        QString text;
        for (QQuickItem* line :
             card->findChildren<QQuickItem*>(QStringLiteral("transferStatusText")))
            if (line->isVisible()) text = line->property("text").toString();
        return text;
    }

    QTemporaryDir drives;
    qint64 total = 0;
    test::SigninRig rig;
    std::unique_ptr<GameTransferServer> source;
    std::unique_ptr<AgentApp> app;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
};

TEST_F(ShellCopyTest, AHubOrderLandsTheGameThroughMappedDrives) {
    ASSERT_NO_FATAL_FAILURE(start());
    rig.hub.sendSigned("command", order());

    // A third of the way, held at the speed limit: the card's copying line.
    ASSERT_TRUE(runUntil([&] {
        const std::optional<CopyProgress>& p = c()->copyProgress();
        return p && p->stage == "copying" && p->speed > 0 && p->bytes * 3 >= total &&
               p->bytes < total;
    })) << stageNote().toStdString();
    const CopyProgress held = *c()->copyProgress();
    EXPECT_EQ(held.total, total);
    // About the hub's 1 MiB/s on the test clock.
    EXPECT_GT(held.speed, 700 << 10);
    EXPECT_LT(held.speed, 1400 << 10);
    const qint64 left = (held.total - held.bytes + held.speed - 1) / held.speed;
    const QString expected = u'\u2066' + formatBytes(held.bytes) + " / " + formatBytes(held.total) +
                             u'\u2069' + " · " + u'\u2066' + formatBytes(held.speed) + "/s" +
                             u'\u2069' + " · " + formatEta(left * 1000) + " مانده";
    ASSERT_TRUE(waitUntil([&] { return shownStatus() == expected; }))
        << shownStatus().toStdString() << " | " << expected.toStdString();
    QQuickItem* card = item("transferCard");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->property("gameName").toString(), "Quill Quest");
    EXPECT_EQ(card->property("sourceName").toString(), "PC-05");
    // Test time stands still, so the copy waits while the pictures are taken.
    picture("copying");
    window->resize(1280, 720);
    spinFor(900);
    ASSERT_EQ(shownStatus(), expected);
    picture("copying");

    ASSERT_TRUE(runUntil([&] {
        const std::optional<CopyProgress>& p = c()->copyProgress();
        return p && p->stage == "done";
    })) << stageNote().toStdString();
    EXPECT_EQ(c()->copyProgress()->msg, "registered");
    EXPECT_EQ(c()->copyProgress()->bytes, total);

    // Byte for byte, and nothing else left in the game's folder.
    EXPECT_EQ(test::folderChecksums(targetDir()), test::folderChecksums(sourceDir()));
    EXPECT_EQ(
        test::readBytes(QDir(rig.dir.path()).filePath("copied-games.json")),
        QByteArray(R"([{"id":"local:quill","name":"Quill Quest","dir":"D:\\Games\\QuillQuest",)"
                   R"("exe":"quill.exe","args":"-windowed","cat":"game","kind":"local"}])"));
    // The forced rescan puts it in the library, where the mapped D: has its program.
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const LaunchItem& it : c()->library().localItems())
                if (it.id == kKey) return it.target == "D:\\Games\\QuillQuest\\quill.exe";
            return false;
        },
        10000));
    // The hub heard the end.
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const Frame& f : rig.hub.framesOf("event")) {
                const QJsonObject d = f.d().value("data").toObject();
                if (f.d().value("kind") == "copy-progress" && d.value("job") == kJob &&
                    d.value("stage") == "done")
                    return d.value("msg") == "registered";
            }
            return false;
        },
        10000));
    picture("done");
    // The launcher's record on the lent C: is in the library too.
    EXPECT_TRUE(std::any_of(c()->library().localItems().begin(), c()->library().localItems().end(),
                            [](const LaunchItem& it) { return it.id == "local:epic:Star"; }));

    // A drive the variable does not lend is no drive here.
    rig.hub.sendSigned("command", order("job_7701copy", "E:\\Games\\QuillQuest"));
    ASSERT_TRUE(runUntil([&] {
        const std::optional<CopyProgress>& p = c()->copyProgress();
        return p && p->job == "job_7701copy" && p->isFinal();
    }));
    EXPECT_EQ(stageNote(), "failed no-drive");
}

}  // namespace
}  // namespace quillarene
