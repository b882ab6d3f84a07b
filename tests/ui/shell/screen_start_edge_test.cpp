// Right to left, what a screen puts at its start stands at the right, through the real shell at
// the three window sizes a cafe's screens come in and in both themes: the lock screen's activity
// cards, the home's tab bar, a rated library card's store badge and rating (whose texts stand out
// from what lies behind them), the music panel's live mark above its error line and the detail
// page's half star. Each state leaves a picture and its item tree in the gallery.
#include <gtest/gtest.h>

#include <QCursor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "base/preferences.h"
#include "core/catalogue/game_art_library.h"
#include "core/catalogue/game_info.h"
#include "core/catalogue/game_info_library.h"
#include "features/home/home_form.h"
#include "features/shell/agent_app.h"
#include "game_share/library/app_launcher.h"
#include "music/agent_music.h"
#include "music/local_music_controller.h"
#include "music/music_track.h"
#include "support/fake_process_runner.h"
#include "support/lock_activity.h"
#include "support/scripted_player.h"
#include "support/shell_window.h"
#include "support/signin_rig.h"
#include "ui/contrast_check.h"
#include "ui/controls/press_keys.h"
#include "ui/item_tree.h"
#include "ui/scene.h"
#include "ui/style/palette_scope.h"

namespace quillarene {
namespace {

using test::CloudAnswer;
using test::Scene;
using test::spinFor;
using test::waitUntil;

const QSize kSizes[] = {{1920, 1080}, {1280, 720}, {1000, 500}};
const ThemeId kThemes[] = {ThemeId::hubDark, ThemeId::hubLight};

// Edges that should meet, to within a pixel.
constexpr double kSlack = 1.0;

class ScreenStartEdgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        AnimatedPaletteScope::application().show(ThemeId::hubDark);
        ASSERT_TRUE(source.listen());
        test::answerNever(source);
    }
    void TearDown() override {
        root.reset();
        app.reset();
        AnimatedPaletteScope::application().show(ThemeId::hubDark);
    }

    // The agent on the lock screen, its cloud knowing every game with a critic rating (in
    // turn a high, a middling and a low one) and every second one as for adults, and the first
    // one's players' rating, with music, in a shell window of the first size.
    void start() {
        const int ratings[] = {88, 62, 41};
        QJsonArray infos;
        for (int i = 1; i <= kApps; ++i) {
            GameInfo info;
            info.title = name(i);
            info.slug = QStringLiteral("game-%1").arg(i);
            info.genres = {QStringLiteral("Action")};
            info.criticRating = ratings[(i - 1) % 3];
            info.adultContent = i % 2 == 0;
            infos << info.toJson().toJsonObject();
        }
        rig.cloud.answer("POST", "/games/launcher-match",
                         CloudAnswer::json(200, QJsonDocument(infos).toJson()));
        rig.cloud.answer("GET", "/games/game-1",
                         CloudAnswer::json(200, R"({"ratingAvg":3.6,"ratingCount":1520})"));
        rig.adjustDeps = [this](ControllerDeps& deps) {
            infoArt = std::make_unique<GameArtLibrary>(rig.api, infoPrefs, artDir.path());
            deps.gameInfo = std::make_shared<GameInfoLibrary>(rig.api, *infoArt, infoPrefs);
            deps.launcher = &launcher;
        };
        ASSERT_TRUE(rig.start());

        MusicSetup setup;
        setup.player = std::make_unique<test::ScriptedPlayer>();
        setup.endpoints.radioMirrors = QStringList(5, QStringLiteral("https://127.0.0.1:1"));
        setup.endpoints.audiusDiscovery = QStringLiteral("https://127.0.0.1:1");
        setup.endpoints.jamendoHost = QStringLiteral("127.0.0.1:1");
        AgentController* ctl = rig.c();
        auto music = std::make_unique<AgentMusic>(
            false, musicPrefs,
            [ctl] { return ctl->view() == AgentView::Home || ctl->view() == AgentView::Active; },
            std::move(setup));
        app = std::make_unique<AgentApp>(
            std::make_unique<MemoryPreferences>(), nullptr,
            std::make_unique<ConfigStore>(rig.dir.filePath("agent.json")),
            std::move(rig.controller), std::move(music), true);
        root =
            test::createShellWindow(engine, app.get(), kSizes[0], QStringLiteral("StartEdgeScene"));
        window = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_TRUE(window);
        ASSERT_NO_FATAL_FAILURE(test::showActive(window));
    }
    AgentController* c() const { return app->controller(); }
    static QString name(int i) { return QStringLiteral("Game %1").arg(i); }

    // The window at a size in a theme, settled.
    void show(QSize size, ThemeId theme) {
        window->resize(size);
        // The pointer in a corner, over nothing it lifts.
        const QPoint corner(2, size.height() - 2);
        QCursor::setPos(window->mapToGlobal(corner));
        QTest::mouseMove(window, corner);
        AnimatedPaletteScope::application().show(theme);
        spinFor(1300);  // entrances, the layout and the palette settle
    }
    QString state(const QString& what) const {
        return QStringLiteral("start-edge-%1-%2x%3-%4")
            .arg(what)
            .arg(window->width())
            .arg(window->height())
            .arg(AnimatedPaletteScope::application().themeName());
    }
    // The state's picture and item tree in the gallery.
    QImage keep(const QString& base) {
        spinFor(500);
        const QImage image = window->grabWindow();
        const QString dir = QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery");
        QDir().mkpath(dir);
        image.save(dir + QLatin1Char('/') + base + ".png");
        test::dumpItemTree(window, base + ".txt");
        return image;
    }

    // By name, a shown one first: the library keeps pooled rows whose cards are hidden.
    QQuickItem* item(const QString& name) const {
        std::function<QQuickItem*(QQuickItem*)> shownHit = [&](QQuickItem* from) -> QQuickItem* {
            if (from->objectName() == name && from->isVisible()) return from;
            for (QQuickItem* child : from->childItems())
                if (QQuickItem* hit = shownHit(child)) return hit;
            return nullptr;
        };
        return shownHit(window->contentItem());
    }
    QRectF box(const QString& name) const {
        QQuickItem* at = item(name);
        return at ? Scene::sceneRect(at) : QRectF();
    }

    static constexpr int kApps = 12;
    test::FakeCloud source;
    test::SigninRig rig;
    MemoryPreferences infoPrefs;
    MemoryPreferences musicPrefs;
    QTemporaryDir artDir;
    std::unique_ptr<GameArtLibrary> infoArt;
    test::FakeProgramStarter starter;
    AppLauncher launcher{starter, [] { return false; }};
    std::unique_ptr<AgentApp> app;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
};

// The share of a rectangle's pixels drawn near a colour, in its start and its end half.
struct Halves {
    double left = 0;
    double right = 0;
};
Halves inkNear(const QImage& image, const QRectF& area, const QColor& colour) {
    Halves out;
    const QRect r = area.toAlignedRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor at = image.pixelColor(x, y);
            const int d = std::abs(at.red() - colour.red()) +
                          std::abs(at.green() - colour.green()) +
                          std::abs(at.blue() - colour.blue());
            if (d > 90) continue;
            (x < area.center().x() ? out.left : out.right) += 1;
        }
    return out;
}

TEST_F(ScreenStartEdgeTest, WhatStartsALineStandsAtTheRightAtEverySizeInBothThemes) {
    ASSERT_NO_FATAL_FAILURE(start());
    // A copy coming in and the agent's update: both cards on the lock screen.
    c()->runCopyJob(test::copyOfQuillQuest(source.port(), rig.clock.now()));
    ASSERT_TRUE(waitUntil([&] { return !c()->copyGameNameText().isEmpty(); }));
    c()->setUpdateProgress(test::updateAt42Percent(), true);

    for (const QSize size : kSizes) {
        for (const ThemeId theme : kThemes) {
            show(size, theme);
            SCOPED_TRACE(state("lock").toStdString());
            keep(state("lock"));
            ASSERT_TRUE(item("lockCards"));
            const QRectF transfer = box("transferCard");
            const QRectF update = box("updateCard");
            ASSERT_FALSE(transfer.isEmpty());
            ASSERT_FALSE(update.isEmpty());
            // Both 26 px from the start (right) edge, the update under the copy.
            EXPECT_NEAR(transfer.right(), window->width() - 26, kSlack);
            EXPECT_NEAR(update.right(), window->width() - 26, kSlack);
            EXPECT_GT(update.top(), transfer.bottom());
        }
    }

    // Signed in, with twelve games on the PC.
    QJsonArray apps;
    for (int i = 1; i <= kApps; ++i)
        apps << QJsonObject{{"id", QString::number(i)},
                            {"name", name(i)},
                            {"exe", QStringLiteral("C:\\Games\\g%1.exe").arg(i)}};
    rig.hub.sendSigned("config", QJsonObject{{"apps", apps}, {"gn", "Arena"}});
    rig.hub.sendSigned("state",
                       {{"mode", "active"}, {"cust", "Sara"}, {"bal", 85000}, {"rem", 3725}});
    ASSERT_TRUE(waitUntil([&] { return item("homeScreen") != nullptr; }, 10000));
    auto* home = item("homeScreen")->property("form").value<HomeForm*>();
    ASSERT_TRUE(home);
    ASSERT_TRUE(waitUntil([&] { return c()->launchItems().size() == kApps; }, 10000));
    ASSERT_TRUE(waitUntil(
        [&] { return c()->gameInfo()->infoFor(c()->launchItems().first()).has_value(); }, 10000));
    // A live station that fails: the panel's position bar shows the live mark, and the
    // player's error line stands under it.
    MusicTrackList failing;
    for (const char* id : {"r1", "r2", "r3", "r4"})
        failing << std::make_shared<const MusicTrack>(
            MusicSource::radio, id, QStringLiteral("رادیو جوان"), QStringLiteral("Iran · pop"),
            QStringLiteral("https://stream.test/fail/%1").arg(id), std::nullopt, 0, true);
    LocalMusicController* local = app->music()->local();
    local->playList(failing, 0);
    ASSERT_TRUE(waitUntil(
        [&] { return local->status() == LocalMusicStatus::paused && local->hasError(); }));
    QObject* detail = root->findChild<QObject*>(QStringLiteral("gameDetailDialog"));
    QObject* panel = root->findChild<QObject*>(QStringLiteral("musicPanelDialog"));
    ASSERT_TRUE(detail && panel);

    for (const QSize size : kSizes) {
        for (const ThemeId theme : kThemes) {
            home->setPage(HomePage::Dashboard);
            show(size, theme);
            SCOPED_TRACE(state("home").toStdString());

            // The tab bar begins at the start edge, where the page begins.
            const QRectF tabs = box("homeTabs");
            const QRectF page = box("pageArea");
            ASSERT_FALSE(tabs.isEmpty());
            EXPECT_NEAR(tabs.right(), page.right(), kSlack);
            EXPECT_NEAR(box("tab:dashboard").right(), page.right(), kSlack);
            keep(state("home"));

            // A rated card: the store badge at its top start, the rating at its top end,
            // apart. The list is scrolled until the first card stands at its top.
            home->setPage(HomePage::Library);
            ASSERT_TRUE(waitUntil([&] { return item("libraryList") != nullptr; }));
            QQuickItem* list = item("libraryList");
            spinFor(800);  // the rows settle
            auto topShown = [&] {
                const QRectF card = box("card:m:1");
                const QRectF shown = Scene::sceneRect(list);
                return !card.isEmpty() && card.top() >= shown.top() &&
                       card.top() + 64 <= shown.bottom();
            };
            for (int step = 0; step < 40 && !topShown(); ++step) {
                list->setProperty("contentY", list->property("contentY").toDouble() + 40);
                spinFor(30);
            }
            if (topShown()) {
                auto num = [list](const char* name) { return list->property(name).toDouble(); };
                const double off = box("card:m:1").top() - Scene::sceneRect(list).top() - 8;
                const double last = num("originY") + num("contentHeight") - list->height();
                list->setProperty("contentY", std::clamp(num("contentY") + off, num("originY"),
                                                         std::max(num("originY"), last)));
                spinFor(30);
            }
            ASSERT_TRUE(waitUntil([&] { return topShown() && item("cardRating") != nullptr; }));
            spinFor(300);
            QQuickItem* card = item("card:m:1");
            ASSERT_TRUE(card && topShown());
            const QRectF at = Scene::sceneRect(card);
            const QRectF store = Scene::sceneRect(Scene::findItem(card, "cardStore"));
            const QRectF rating = Scene::sceneRect(Scene::findItem(card, "cardRating"));
            EXPECT_NEAR(store.right(), at.right() - 9, kSlack);
            EXPECT_NEAR(store.top(), at.top() + 9, kSlack);
            EXPECT_NEAR(rating.left(), at.left() + 8, kSlack);
            EXPECT_NEAR(rating.top(), at.top() + 8, kSlack);
            EXPECT_FALSE(store.intersects(rating));
            keep(state("library-rated"));
            // The ratings in each tone and the adults' mark read on the cards.
            for (const test::LowContrast& low : test::findLowContrast(window, list))
                ADD_FAILURE() << low.describe().toStdString();

            // The players' rating of 3.6: three full stars from the start, then the half
            // one with its filled half towards them.
            home->openDetails(QStringLiteral("m:1"));
            ASSERT_TRUE(waitUntil([&] { return detail->property("opened").toBool(); }));
            ASSERT_TRUE(waitUntil([&] { return item("star:3:half") != nullptr; }, 10000));
            // A short window scrolls the side panel to it.
            PressKeys::bringIntoView(item("detailUserRating"));
            const QImage shot = keep(state("detail-rating"));
            for (int i = 1; i < 5; ++i) {
                const QString before = QStringLiteral("star:%1:").arg(i - 1);
                const QString now = QStringLiteral("star:%1:").arg(i);
                QQuickItem* a = nullptr;
                QQuickItem* b = nullptr;
                for (const char* kind : {"full", "half", "outline"}) {
                    if (!a) a = item(before + kind);
                    if (!b) b = item(now + kind);
                }
                ASSERT_TRUE(a && b) << i;
                EXPECT_LE(Scene::sceneRect(b).right(), Scene::sceneRect(a).left() + kSlack) << i;
            }
            QQuickItem* half = item("star:3:half");
            const Halves ink =
                inkNear(shot, Scene::sceneRect(half), half->property("color").value<QColor>());
            EXPECT_GT(ink.right, 1.5 * ink.left) << ink.left << " left, " << ink.right << " right";
            QMetaObject::invokeMethod(detail, "close");
            ASSERT_TRUE(waitUntil([&] { return !detail->property("visible").toBool(); }));

            // The panel: the live mark and the error line both begin at the start edge.
            QMetaObject::invokeMethod(panel, "open");
            ASSERT_TRUE(waitUntil([&] { return panel->property("opened").toBool(); }));
            ASSERT_TRUE(waitUntil([&] { return item("nowPlaying") != nullptr; }));
            keep(state("music-live-error"));
            QQuickItem* now = item("nowPlaying");
            ASSERT_TRUE(now);
            const QRectF block = Scene::sceneRect(now);
            QQuickItem* live = Scene::findItem(now, QStringLiteral("liveMark"));
            ASSERT_TRUE(live && live->isVisible());
            EXPECT_NEAR(Scene::sceneRect(live).right(), block.right(), kSlack);
            QQuickItem* error = Scene::findItem(now, QStringLiteral("playerError"));
            ASSERT_TRUE(error && error->isVisible());
            const QRectF line = Scene::sceneRect(error);
            const double inkRight =
                error->property("effectiveHorizontalAlignment").toInt() & Qt::AlignRight
                    ? line.right()
                    : line.left() + error->property("contentWidth").toDouble();
            EXPECT_NEAR(inkRight, block.right(), kSlack);
            QMetaObject::invokeMethod(panel, "close");
            ASSERT_TRUE(waitUntil([&] { return !panel->property("visible").toBool(); }));
        }
    }
}

}  // namespace
}  // namespace quillarene
