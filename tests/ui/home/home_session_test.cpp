// A whole session on the home screen: the shell over a real controller linked to the fake hub,
// card pictures from the fake cloud, the library's play button, the exit question and what
// the hub hears; then the gallery of the library and the home's prompts in both sizes and
// themes, each with its item tree.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "core/catalogue/featured_games.h"
#include "core/catalogue/game_art_library.h"
#include "core/catalogue/game_info.h"
#include "core/catalogue/game_info_library.h"
#include "core/cloud/api.h"
#include "core/cloud/endpoints.h"
#include "core/controller/controller_deps.h"
#include "core/platform/device_settings.h"
#include "core/steam/steam_link.h"
#include "features/dashboard/dashboard_form.h"
#include "features/home/home_form.h"
#include "features/settings/settings_form.h"
#include "features/shell/agent_app.h"
#include "game_share/library/app_launcher.h"
#include "lan/frame.h"
#include "lan/topup.h"
#include "music/agent_music.h"
#include "music/local_music_controller.h"
#include "music/music_track.h"
#include "support/fake_cloud.h"
#include "support/fake_hub.h"
#include "support/fake_process_runner.h"
#include "support/paired_agent.h"
#include "support/scripted_player.h"
#include "support/shell_window.h"
#include "support/throwaway_tls.h"
#include "support/tls_http_server.h"
#include "support/wait.h"
#include "ui/controls/toast.h"
#include "ui/focus_walk.h"
#include "ui/item_tree.h"
#include "ui/scene.h"
#include "ui/style/palette_scope.h"
#include "ui/tool_tip_check.h"

namespace quillarene {
namespace {

using test::Scene;
using test::waitUntil;

const QString kOffline = QStringLiteral("اتصال به صندوق برقرار نیست؛ لطفاً به صندوق مراجعه کنید");

QByteArray jpeg(QColor colour) {
    QImage image(920, 430, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

class HomeSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        hub = std::make_unique<test::FakeHub>("a1", secret);
        ASSERT_TRUE(hub->listen());
        ASSERT_TRUE(cloud.listen());
        for (int i = 0; i < 6; ++i)
            cloud.answer("GET", QStringLiteral("/art/%1.jpg").arg(i),
                         test::CloudAnswer{200, jpeg(QColor::fromHsv(i * 60, 160, 200)),
                                           QByteArray("image/jpeg")});
    }
    void TearDown() override {
        root.reset();
        app.reset();
        Endpoints::setApiBase(QString());
        AnimatedPaletteScope::application().show(ThemeId::hubDark);
    }

    // A paired agent in an active account session on the home screen, with `count` apps.
    // With `withInfo`, the cloud knows every app as a game with three screenshots.
    void start(int count, QSize size = {1920, 1080}, bool withMusic = false,
               bool withInfo = false) {
        auto store = std::make_unique<ConfigStore>(dir.filePath("agent.json"));
        AgentConfig config = test::pairedConfig(QStringLiteral("cd").repeated(16), "PC-4",
                                                hub->port(), hexOf(secret));
        ASSERT_TRUE(test::saveConfig(*store, config));

        ControllerDeps deps;
        deps.store = store.get();
        deps.deviceSettings = &devices;
        deps.launcher = &launcher;
        deps.dataDir = [this] { return dir.path(); };
        deps.developer = true;
        if (withInfo) {
            Endpoints::setApiBase(cloud.baseUrl());
            QJsonArray infos;
            for (const QJsonValue& app : apps(count)) {
                GameInfo info;
                info.title = app.toObject().value("name").toString();
                info.slug = info.title.toLower().replace(' ', '-');
                for (int i = 1; i <= 3; ++i)
                    info.screenshots << cloud.baseUrl() + QStringLiteral("/art/%1.jpg").arg(i);
                infos << info.toJson().toJsonObject();
            }
            cloud.answer("POST", "/games/launcher-match",
                         test::CloudAnswer::json(200, QJsonDocument(infos).toJson()));
            infoArt = std::make_unique<GameArtLibrary>(api, infoPrefs, artDir.path());
            deps.gameInfo = std::make_shared<GameInfoLibrary>(api, *infoArt, infoPrefs);
        }
        auto controller = std::make_unique<AgentController>(deps);
        ASSERT_TRUE(test::startController(*controller));
        c = controller.get();
        std::unique_ptr<AgentMusic> music;
        if (withMusic) {
            // A scripted player, and a radio directory on loopback that lists two stations;
            // the other catalogues fail at once.
            radio = std::make_unique<test::TlsHttpServer>([](const QByteArray& path) {
                test::TlsHttpServer::Answer a;
                if (path.startsWith("/json/stations/search"))
                    a.body = QJsonDocument(stations()).toJson(QJsonDocument::Compact);
                else
                    a.status = 404;
                return a;
            });
            MusicSetup setup;
            setup.player = std::make_unique<test::ScriptedPlayer>();
            setup.extraCa = {test::ThrowawayTls::instance().authority};
            setup.endpoints.radioMirrors = QStringList(5, radio->url(QString()));
            setup.endpoints.audiusDiscovery = QStringLiteral("https://127.0.0.1:1");
            setup.endpoints.jamendoHost = QStringLiteral("127.0.0.1:1");
            AgentController* ctl = controller.get();
            music = std::make_unique<AgentMusic>(
                false, musicPrefs,
                [ctl] {
                    return ctl->view() == AgentView::Home || ctl->view() == AgentView::Active;
                },
                std::move(setup));
        }
        app = std::make_unique<AgentApp>(std::make_unique<MemoryPreferences>(), nullptr,
                                         std::move(store), std::move(controller), std::move(music),
                                         true);
        ASSERT_TRUE(waitUntil([&] { return !hub->framesOf("hello").isEmpty(); }, 10000));
        hub->sendSigned("config", QJsonObject{{"apps", apps(count)}, {"gn", "Arena"}});
        hub->sendSigned("state",
                        {{"mode", "active"}, {"cust", "Sara"}, {"bal", 85000}, {"rem", 3725}});
        ASSERT_TRUE(waitUntil([&] { return c->view() == AgentView::Home; }, 10000));
        ASSERT_TRUE(waitUntil([&] { return c->launchItems().size() == count; }, 10000));

        root = test::createShellWindow(engine, app.get(), size, QStringLiteral("HomeScene"));
        window = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_TRUE(window);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        ASSERT_TRUE(waitUntil([&] { return item("homeScreen") != nullptr; }));
        form = item("homeScreen")->property("form").value<HomeForm*>();
        ASSERT_TRUE(form);
        test::spinFor(300);
    }

    static QJsonArray stations() {
        QJsonArray list;
        for (const char* id : {"s1", "s2"})
            list << QJsonObject{
                {"stationuuid", id},
                {"name", QStringLiteral("Radio %1").arg(id)},
                {"url_resolved", QStringLiteral("https://stream.test/ok/%1").arg(id)},
                {"codec", "MP3"},
                {"lastcheckok", 1},
                {"hls", 0},
                {"tags", "pop"}};
        return list;
    }
    // Two tracks in the queue, the first playing.
    void playTwo() {
        MusicTrackList tracks;
        for (const char* id : {"t1", "t2"})
            tracks << std::make_shared<const MusicTrack>(
                MusicSource::audius, id, QStringLiteral("Night Drive %1").arg(id),
                QStringLiteral("Artist"), QStringLiteral("https://stream.test/ok/%1").arg(id),
                std::nullopt, 245, false);
        app->music()->local()->playList(tracks, 0);
        ASSERT_TRUE(waitUntil(
            [&] { return app->music()->local()->status() == LocalMusicStatus::playing; }));
        test::spinFor(600);  // the island drops in
    }

    QJsonArray apps(int count) const {
        QJsonArray list;
        for (int i = 1; i <= count; ++i) {
            QJsonObject app{{"id", QString::number(i)},
                            {"name", i % 7 == 0 ? QStringLiteral("بازی %1").arg(i)
                                                : QStringLiteral("Game %1").arg(i)},
                            {"exe", QStringLiteral("C:\\Games\\g%1.exe").arg(i)}};
            if (i % 3 != 0)
                app.insert("image", cloud.baseUrl() + QStringLiteral("/art/%1.jpg").arg(i % 6));
            list << app;
        }
        return list;
    }

    // By name, a shown one first: the list keeps pooled rows whose cards are hidden.
    QQuickItem* item(const QString& name) const {
        std::function<QQuickItem*(QQuickItem*)> shownHit = [&](QQuickItem* from) -> QQuickItem* {
            if (from->objectName() == name && from->isVisible()) return from;
            for (QQuickItem* child : from->childItems())
                if (QQuickItem* hit = shownHit(child)) return hit;
            return nullptr;
        };
        if (QQuickItem* hit = shownHit(window->contentItem())) return hit;
        if (auto* hit = window->findChild<QQuickItem*>(name)) return hit;
        return Scene::findItem(window->contentItem(), name);
    }
    bool shown(const QString& name) const {
        QQuickItem* i = item(name);
        return i && i->isVisible();
    }
    void click(const QString& name) {
        QQuickItem* target = item(name);
        ASSERT_TRUE(target && target->isVisible()) << name.toStdString();
        QTest::mouseClick(window, Qt::LeftButton, {}, Scene::centre(target));
        QCoreApplication::processEvents();
    }
    // Two of the popular games are on this PC: the launch items the dashboard reads name them.
    void installTopGames(qint64 first, qint64 second) {
        DashboardForm* dash = nullptr;
        ASSERT_TRUE(
            waitUntil([&] { return (dash = root->findChild<DashboardForm*>()) != nullptr; }));
        dash->setItemSource([this, first, second] {
            QList<LaunchItem> items = c->launchItems();
            items[0].steamAppId = first;
            items[1].steamAppId = second;
            return items;
        });
        ASSERT_TRUE(waitUntil([&] {
            QQuickItem* card = item(QStringLiteral("dash-game:%1").arg(second));
            return card && card->property("installed").toBool();
        }));
        test::spinFor(200);
    }
    void openLibrary() {
        click("tab:library");
        ASSERT_TRUE(waitUntil([&] { return item("libraryList") != nullptr; }));
        test::spinFor(200);
    }
    QString toastText() const {
        QQuickItem* t = Toast::instance().shown();
        return t ? t->property("message").toString() : QString();
    }
    void shoot(const QString& name) {
        test::spinFor(700);
        const QString base =
            QStringLiteral("home-%1-%2x%3-%4")
                .arg(name)
                .arg(window->width())
                .arg(window->height())
                .arg(AnimatedPaletteScope::application().isDark() ? "dark" : "light");
        const QImage image = window->grabWindow();
        const QString dirPath = QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery");
        QDir().mkpath(dirPath);
        image.save(dirPath + QLatin1Char('/') + base + ".png");
        test::dumpItemTree(window, base + ".txt");
        EXPECT_FALSE(image.isNull());
    }
    // The card items that hold an item: a pooled row's cards let go of theirs.
    int liveCards() const {
        int n = 0;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
            if (i->objectName().startsWith("card:")) ++n;
            for (QQuickItem* child : i->childItems()) walk(child);
        };
        walk(window->contentItem());
        return n;
    }

    QByteArray secret = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    std::unique_ptr<test::FakeHub> hub;
    test::FakeCloud cloud;
    QTemporaryDir dir;
    MemoryDeviceSettings devices;
    MemoryPreferences musicPrefs;
    ApiClient api;
    MemoryPreferences infoPrefs;
    QTemporaryDir artDir;
    std::unique_ptr<GameArtLibrary> infoArt;
    test::FakeProgramStarter starter;
    AppLauncher launcher{starter, [] { return false; }};
    std::unique_ptr<test::TlsHttpServer> radio;
    std::unique_ptr<AgentApp> app;
    AgentController* c = nullptr;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
    HomeForm* form = nullptr;
};

TEST_F(HomeSessionTest, PlayStartsTheTargetOnceEvenOnADoubleClick) {
    start(12);
    EXPECT_EQ(item("tabBadge") ? true : false, true);
    openLibrary();
    QQuickItem* card = item("card:m:2");
    ASSERT_TRUE(card);
    QTest::mouseMove(window, Scene::centre(card));
    ASSERT_TRUE(waitUntil([&] { return card->property("hovered").toBool(); }));
    test::spinFor(250);                // the play layer fades in
    EXPECT_EQ(form->heroId(), "m:2");  // the hover pins the hero
    QQuickItem* play = item("play:m:2");
    ASSERT_TRUE(play && play->isVisible());
    QTest::mouseDClick(window, Qt::LeftButton, {}, Scene::centre(play));
    QTest::mouseClick(window, Qt::LeftButton, {}, Scene::centre(play));
    ASSERT_TRUE(waitUntil([&] { return c->view() == AgentView::Active; }, 10000));
    test::spinFor(200);
    ASSERT_EQ(starter.calls().size(), 1);
    EXPECT_EQ(starter.calls()[0].program, "C:\\Games\\g2.exe");
    ASSERT_FALSE(c->recentItems().isEmpty());
    EXPECT_EQ(c->recentItems().first().id, "m:2");
    EXPECT_TRUE(waitUntil([&] { return item("sessionChip") != nullptr; }));
}

// Every card shows one resting shadow: beneath its row while it rests, its own while it is
// lifted (over its neighbours) and on its way back.
TEST_F(HomeSessionTest, ACardHasOneShadowBeneathItsRowAtRestItsOwnWhenLifted) {
    start(12);
    openLibrary();
    QQuickItem* card = item("card:m:2");
    ASSERT_TRUE(card);
    auto inside = [](QQuickItem* i, QQuickItem* of) {
        for (; i; i = i->parentItem())
            if (i == of) return true;
        return false;
    };
    // The visible shadows over the card's box: {its own, laid beneath the row}.
    auto shadows = [&] {
        std::pair<int, int> n{0, 0};
        const QRectF box = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
            if (!i->isVisible()) return;
            if (i->inherits("quillarene::OuterShadow") &&
                i->mapRectToScene(QRectF(0, 0, i->width(), i->height())) == box) {
                if (inside(i, card))
                    ++n.first;
                else
                    ++n.second;
            }
            for (QQuickItem* child : i->childItems()) walk(child);
        };
        walk(window->contentItem());
        return n;
    };
    EXPECT_EQ(shadows(), std::make_pair(0, 1));
    QTest::mouseMove(window, Scene::centre(card));
    ASSERT_TRUE(waitUntil([&] { return card->property("hovered").toBool(); }));
    // Lifted, the card's box grows about its centre; its own shadow grows with it.
    EXPECT_FALSE(card->property("restShadowOutside").toBool());
    EXPECT_EQ(shadows(), std::make_pair(1, 0));
    std::function<int(QQuickItem*)> beneath = [&](QQuickItem* i) {
        int n = i->isVisible() && i->inherits("quillarene::OuterShadow") && !inside(i, card) &&
                i->property("card").value<QObject*>() == card;
        for (QQuickItem* child : i->childItems()) n += beneath(child);
        return n;
    };
    EXPECT_EQ(beneath(window->contentItem()), 0);
    QTest::mouseMove(window, QPoint(5, 5));
    ASSERT_TRUE(
        waitUntil([&] { return !card->property("hovered").toBool() && card->scale() == 1; }));
    test::spinFor(50);
    EXPECT_EQ(shadows(), std::make_pair(0, 1));
    EXPECT_EQ(beneath(window->contentItem()), 1);
}

TEST_F(HomeSessionTest, YesSendsExactlyOneLogout) {
    start(3);
    click("exitButton");
    ASSERT_TRUE(shown("exitConfirm"));
    click("tab:library");  // a tab switch keeps the question
    EXPECT_TRUE(shown("exitConfirm"));
    click("exitYes");
    form->answerExit(true);  // a second answer finds no question open
    ASSERT_TRUE(waitUntil([&] { return !hub->framesOf("logout").isEmpty(); }, 10000));
    test::spinFor(300);
    EXPECT_EQ(hub->framesOf("logout").size(), 1);
    EXPECT_FALSE(shown("exitConfirm"));
    EXPECT_TRUE(toastText().isEmpty());
    EXPECT_EQ(c->view(), AgentView::Home);  // until the hub's new state
}

TEST_F(HomeSessionTest, WithTheHubStoppedYesShowsTheErrorToast) {
    start(3);
    hub.reset();
    ASSERT_TRUE(waitUntil([&] { return !c->isOnline(); }, 10000));
    click("exitButton");
    click("exitYes");
    ASSERT_TRUE(waitUntil([&] { return toastText() == kOffline; }, 3000))
        << toastText().toStdString();
    EXPECT_FALSE(shown("exitConfirm"));
}

TEST_F(HomeSessionTest, TheMusicPanelNeverStaysOverTheLockScreen) {
    start(3, {1920, 1080}, true);
    click("musicButton");
    QPointer<QObject> panel = root->findChild<QObject*>("musicPanelDialog");
    ASSERT_TRUE(panel);
    ASSERT_TRUE(waitUntil([&] { return panel->property("opened").toBool(); }));
    hub->sendSigned("state", {{"mode", "locked"}});
    ASSERT_TRUE(waitUntil([&] { return c->view() != AgentView::Home; }, 10000));
    EXPECT_TRUE(waitUntil([&] { return !panel || !panel->property("visible").toBool(); }, 1000));
}

// The share of the rectangle's pixels where a line of the page shows through: the page is shown
// in one picture and hidden in the other, so their difference holds only what comes through,
// and a sharp change in it (a letter's edge, not a blur) is something a customer could read.
double pageEdgesThrough(const QImage& with, const QImage& without, QRect r) {
    auto diff = [&](int x, int y) { return qGray(with.pixel(x, y)) - qGray(without.pixel(x, y)); };
    int sharp = 0, total = 0;
    for (int y = r.top() + 1; y < r.bottom(); ++y)
        for (int x = r.left() + 1; x < r.right(); ++x, ++total)
            if (std::abs(4 * diff(x, y) - diff(x - 1, y) - diff(x + 1, y) - diff(x, y - 1) -
                         diff(x, y + 1)) > 24)
                ++sharp;
    return total ? double(sharp) / total : 0;
}

// Over the dashboard, the library and the settings, neither the top-up dialog nor the music
// panel lets the page's labels through to run into its own amounts and buttons.
TEST_F(HomeSessionTest, TheTopupDialogAndTheMusicPanelHideThePageUnderThem) {
    start(12, {1920, 1080}, true);
    struct Case {
        HomePage page;
        const char* pageName;
        const char* dialog;
        const char* panel;
    };
    const Case cases[] = {{HomePage::Dashboard, "dashboard", "homeTopup", "topupPanel"},
                          {HomePage::Library, "library", "homeTopup", "topupPanel"},
                          {HomePage::Settings, "settings", "homeTopup", "topupPanel"},
                          {HomePage::Settings, "settings", "musicPanelDialog", "musicPanelGlass"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.dialog) + " over " + k.pageName);
        form->setPage(k.page);
        test::spinFor(600);
        QObject* dialog = root->findChild<QObject*>(k.dialog);
        ASSERT_TRUE(dialog);
        QMetaObject::invokeMethod(dialog, "open");
        ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
        ASSERT_TRUE(waitUntil([&] { return item(k.panel) != nullptr; }));
        shoot(QStringLiteral("%1-over-%2")
                  .arg(k.dialog == std::string("homeTopup") ? "topup" : "music", k.pageName));
        // Only the glass is looked at: what the dialog draws on it is hidden in both pictures.
        QQuickItem* panel = item(k.panel);
        QList<QQuickItem*> drawnOver;
        if (auto* content = panel->property("contentItem").value<QQuickItem*>())
            drawnOver << content;
        const QList<QQuickItem*> siblings = panel->parentItem()->childItems();
        drawnOver << siblings.mid(siblings.indexOf(panel) + 1);
        for (QQuickItem* i : drawnOver) i->setOpacity(0);
        const QRect r =
            panel->mapRectToScene(panel->boundingRect()).toRect().adjusted(30, 30, -30, -30);
        test::spinFor(300);
        const QImage with = window->grabWindow();
        QQuickItem* page = item("pageLoader");
        ASSERT_TRUE(page);
        page->setOpacity(0);
        test::spinFor(300);
        const QImage without = window->grabWindow();
        page->setOpacity(1);
        for (QQuickItem* i : drawnOver) i->setOpacity(1);
        EXPECT_LT(pageEdgesThrough(with, without, r), 0.002);
        QMetaObject::invokeMethod(dialog, "close");
        ASSERT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));
    }
}

TEST_F(HomeSessionTest, GalleryOfTheLibraryAndThePrompts) {
    for (QSize size : {QSize(1920, 1080), QSize(1280, 720)}) {
        for (ThemeId theme : {ThemeId::hubDark, ThemeId::hubLight}) {
            start(300, size);
            AnimatedPaletteScope::application().show(theme);
            openLibrary();
            QQuickItem* list = item("libraryList");
            ASSERT_TRUE(list);
            EXPECT_LE(liveCards(), 60);

            // Searched: the hero goes, the matches stay.
            form->setSearch(QStringLiteral("Game 1"));
            test::spinFor(200);
            EXPECT_FALSE(shown("hero"));
            shoot("library-searched");
            // Filtered to empty: the not-found line and no section.
            form->setSearch({});
            form->setFilter(LibraryFilter::Games);
            test::spinFor(200);
            EXPECT_TRUE(shown("notFound"));
            EXPECT_TRUE(shown("hero"));
            shoot("library-empty-filter");
            // Hover-pinned hero.
            form->setFilter(LibraryFilter::All);
            test::spinFor(300);
            QQuickItem* card = item("card:m:5");
            ASSERT_TRUE(card);
            // The middle of what the list shows of it: a card of the last row shown may reach
            // past the list's bottom.
            const QRectF shownPart =
                Scene::sceneRect(card).intersected(Scene::sceneRect(item("libraryList")));
            ASSERT_FALSE(shownPart.isEmpty());
            QTest::mouseMove(window, shownPart.center().toPoint());
            ASSERT_TRUE(waitUntil([&] { return form->heroId() == "m:5"; }));
            shoot("library-hover");
            QTest::mouseMove(window, QPoint(5, window->height() - 5));

            // The Steam prompt over the library.
            SteamLink link;
            link.state = SteamLinkState::signedOut;
            c->steamLink()->set(link);
            ASSERT_TRUE(waitUntil([&] { return shown("steam-prompt"); }));
            shoot("steam-prompt");

            // The exit question and the hub's message strip.
            click("exitButton");
            c->showMessage(QStringLiteral("۱۰ دقیقه تا پایان نشست مانده است"));
            ASSERT_TRUE(waitUntil([&] { return shown("hubMessage"); }));
            EXPECT_TRUE(shown("exitConfirm"));
            shoot("exit-and-strip");

            root.reset();
            app.reset();
            hub = std::make_unique<test::FakeHub>("a1", secret);
            ASSERT_TRUE(hub->listen());
        }
    }
}

TEST_F(HomeSessionTest, EveryLibraryTextIsPlainAndThe300ItemListStaysVirtual) {
    start(300);
    openLibrary();
    QQuickItem* list = item("libraryList");
    ASSERT_TRUE(list);
    EXPECT_TRUE(shown("libraryToolbar"));
    EXPECT_TRUE(shown("hero"));
    for (int step = 0; step < 20; ++step) {
        QMetaObject::invokeMethod(list, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, -4000));
        test::spinFor(60);
        EXPECT_LE(liveCards(), 60) << step;
    }
    // Outside texts are never read as markup.
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
        if (i->inherits("QQuickText"))
            EXPECT_EQ(i->property("textFormat").toInt(), 0)
                << i->property("text").toString().toStdString();
        for (QQuickItem* child : i->childItems()) walk(child);
    };
    walk(item("libraryPage"));
}

TEST_F(HomeSessionTest, ATypedKeyLeavesTheCardsThatStayInTheirSlotsAlone) {
    start(30);
    openLibrary();
    QQuickItem* first = item("card:m:1");
    QQuickItem* second = item("card:m:2");
    ASSERT_TRUE(first && second);
    QSignalSpy firstEntry(first, SIGNAL(entryChanged()));
    QSignalSpy secondEntry(second, SIGNAL(entryChanged()));
    // "game 1": Game 1 keeps the first slot of the first row, Game 10 takes the second.
    form->setSearch(QStringLiteral("game 1"));
    test::spinFor(100);
    EXPECT_EQ(firstEntry.count(), 0);
    EXPECT_EQ(item("card:m:1"), first);
    EXPECT_EQ(first->property("entry").toMap().value("name").toString(), "Game 1");
    EXPECT_EQ(secondEntry.count(), 1);
    EXPECT_EQ(second->objectName(), "card:m:10");
    EXPECT_FALSE(shown("card:m:2"));
    // Back to everything: the slot takes its first card again.
    form->setSearch({});
    test::spinFor(100);
    EXPECT_EQ(firstEntry.count(), 0);
    EXPECT_EQ(second->objectName(), "card:m:2");
    EXPECT_TRUE(shown("card:m:2"));
}

// Whether the kit's focus ring around a control is drawn.
bool ringShown(QQuickItem* control) {
    QQuickItem* ring = control ? Scene::findItem(control, QStringLiteral("focusRing")) : nullptr;
    return ring && ring->isVisible() && ring->opacity() > 0.5;
}

// The ring round the control lies inside what clips it: none of it is cut off.
bool ringWhole(QQuickItem* control, QQuickItem* clip) {
    QQuickItem* ring = control ? Scene::findItem(control, QStringLiteral("focusRing")) : nullptr;
    return ring && clip &&
           Scene::sceneRect(clip).adjusted(-0.5, -0.5, 0.5, 0.5).contains(Scene::sceneRect(ring));
}

TEST_F(HomeSessionTest, TabWalksTheTopBarAndTheTabsInReadingOrderAndEnterPressesThem) {
    start(12);
    ASSERT_NO_FATAL_FAILURE(test::showActive(window));
    auto holder = [&] { return test::focusName(window->activeFocusItem()).toStdString(); };
    // Right to left: the action row runs from the music button leftwards, the tabs from the
    // dashboard.
    EXPECT_GT(Scene::sceneRect(item("musicButton")).left(),
              Scene::sceneRect(item("topupButton")).right());
    EXPECT_GT(Scene::sceneRect(item("tab:dashboard")).left(),
              Scene::sceneRect(item("tab:library")).right());
    EXPECT_GT(Scene::sceneRect(item("tab:library")).left(),
              Scene::sceneRect(item("tab:settings")).right());
    const QStringList order = {"musicButton",   "topupButton", "windowsButton", "exitButton",
                               "tab:dashboard", "tab:library", "tab:settings",  "dashToLibrary"};
    // Nothing holds the keys when the home opens; the first Tab lands on the music button.
    EXPECT_EQ(test::chain(test::walkTabs(window)), test::chain(order));
    ASSERT_EQ(holder(), "musicButton");
    EXPECT_EQ(test::chain(test::walkTabs(window, true)),
              test::chain(test::roundFrom(order, "musicButton", true)));

    // The tabs: Enter and Space choose, the arrows move along the row and round.
    ASSERT_TRUE(test::tabTo(window, "tab:dashboard"));
    EXPECT_TRUE(waitUntil([&] { return ringShown(item("tab:dashboard")); }));
    test::pressKey(window, Qt::Key_Left);
    EXPECT_EQ(holder(), "tab:library");
    test::pressKey(window, Qt::Key_Return);
    EXPECT_EQ(form->page(), HomePage::Library);
    test::pressKey(window, Qt::Key_Left);
    EXPECT_EQ(holder(), "tab:settings");
    test::pressKey(window, Qt::Key_Space);
    EXPECT_EQ(form->page(), HomePage::Settings);
    test::pressKey(window, Qt::Key_Left);
    EXPECT_EQ(holder(), "tab:dashboard");
    test::pressKey(window, Qt::Key_Right);
    EXPECT_EQ(holder(), "tab:settings");
    test::pressKey(window, Qt::Key_Right);
    test::pressKey(window, Qt::Key_Right);
    EXPECT_EQ(holder(), "tab:dashboard");
    test::pressKey(window, Qt::Key_Enter);
    EXPECT_EQ(form->page(), HomePage::Dashboard);

    // Exit asks, with the keys on "no"; "no" gives them back to the exit button.
    ASSERT_TRUE(test::tabTo(window, "exitButton"));
    test::pressKey(window, Qt::Key_Return);
    EXPECT_TRUE(form->exitConfirm());
    EXPECT_EQ(holder(), "exitNo");
    test::stepTab(window, true);
    EXPECT_EQ(holder(), "exitYes");
    test::stepTab(window);
    test::pressKey(window, Qt::Key_Return);
    EXPECT_FALSE(form->exitConfirm());
    EXPECT_EQ(holder(), "exitButton");
    EXPECT_TRUE(hub->framesOf("logout").isEmpty());

    // Windows leaves the home.
    ASSERT_TRUE(test::tabTo(window, "windowsButton"));
    test::pressKey(window, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return c->view() == AgentView::Active; }));
}

TEST_F(HomeSessionTest, TabWalksTheTopupDialogInReadingOrderAndEnterPressesEveryControl) {
    start(12);
    ASSERT_NO_FATAL_FAILURE(test::showActive(window));
    auto holder = [&] { return test::focusName(window->activeFocusItem()).toStdString(); };
    QObject* dialog = root->findChild<QObject*>("homeTopup");
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(test::tabTo(window, "topupButton"));
    test::pressKey(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
    QObject* topup = dialog->property("topupForm").value<QObject*>();
    ASSERT_TRUE(topup);
    // The amount holds the keys on open.
    EXPECT_EQ(holder(), "topup-amount");
    // Right to left: the tiles from "online", the presets from the smallest; the close
    // button ends the header row at the left.
    EXPECT_GT(Scene::sceneRect(item("via-online")).left(),
              Scene::sceneRect(item("via-card")).right());
    EXPECT_GT(Scene::sceneRect(item("preset:50000")).left(),
              Scene::sceneRect(item("preset:100000")).right());
    EXPECT_LT(Scene::sceneRect(item("topup-close")).right(),
              Scene::sceneRect(item("via-cashier")).right());
    const QStringList order = {"topup-close",  "via-online",    "via-card",      "via-cashier",
                               "preset:50000", "preset:100000", "preset:200000", "preset:500000",
                               "topup-amount", "topup-submit"};
    // The dialog keeps the keys: the walk goes round inside it.
    EXPECT_EQ(test::chain(test::walkTabs(window)),
              test::chain(test::roundFrom(order, "topup-amount")));
    EXPECT_EQ(test::chain(test::walkTabs(window, true)),
              test::chain(test::roundFrom(order, "topup-amount", true)));

    // A tile is chosen with Enter or Space; the arrows move along the row.
    ASSERT_TRUE(test::tabTo(window, "via-online"));
    test::pressKey(window, Qt::Key_Left);
    EXPECT_EQ(holder(), "via-card");
    test::pressKey(window, Qt::Key_Return);
    EXPECT_EQ(topup->property("method").toString(), "card");
    test::pressKey(window, Qt::Key_Left);
    EXPECT_EQ(holder(), "via-cashier");
    test::pressKey(window, Qt::Key_Space);
    EXPECT_EQ(topup->property("method").toString(), "cashier");
    test::pressKey(window, Qt::Key_Left);
    EXPECT_EQ(holder(), "via-online");
    test::pressKey(window, Qt::Key_Return);
    EXPECT_EQ(topup->property("method").toString(), "online");
    // So is a preset.
    for (const char* preset : {"preset:50000", "preset:200000", "preset:500000"}) {
        ASSERT_TRUE(test::tabTo(window, preset));
        test::pressKey(window, Qt::Key_Return);
        EXPECT_TRUE(item(preset)->property("selected").toBool()) << preset;
    }
    test::pressKey(window, Qt::Key_Right);
    EXPECT_EQ(holder(), "preset:200000");
    test::pressKey(window, Qt::Key_Space);
    EXPECT_TRUE(item("preset:200000")->property("selected").toBool());
    // Enter on the button sends the chosen amount.
    ASSERT_TRUE(test::tabTo(window, "topup-submit"));
    test::pressKey(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return c->topup().has_value(); }));
    EXPECT_EQ(c->topup()->amount, 200000);

    // The card view: the copy buttons and the cancel.
    hub->sendSigned("command", {{"kind", "topup"},
                                {"id", c->topup()->id},
                                {"stage", "waiting-transfer"},
                                {"amount", 200000},
                                {"via", "online"},
                                {"ex", 200037},
                                {"card", QJsonObject{{"n", "6037991234567890"}, {"b", "ملت"}}}});
    ASSERT_TRUE(waitUntil([&] { return topup->property("view").toString() == "card"; }, 10000));
    test::spinFor(60);
    ASSERT_TRUE(test::tabTo(window, "topup-close"));
    const QStringList card = {"topup-close", "copy-amount", "copy-card", "topup-cancel"};
    EXPECT_EQ(test::chain(test::walkTabs(window)),
              test::chain(test::roundFrom(card, "topup-close")));
    EXPECT_EQ(test::chain(test::walkTabs(window, true)),
              test::chain(test::roundFrom(card, "topup-close", true)));
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText("before");
    ASSERT_TRUE(test::tabTo(window, "copy-amount"));
    test::pressKey(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return clipboard->text() != "before"; }));
    EXPECT_EQ(clipboard->text(), "200037");
    ASSERT_TRUE(test::tabTo(window, "copy-card"));
    test::pressKey(window, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return clipboard->text() != "200037"; }));
    EXPECT_EQ(clipboard->text(), "6037991234567890");

    // Enter on the close button closes the dialog, and the request stays.
    ASSERT_TRUE(test::tabTo(window, "topup-close"));
    test::pressKey(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));
    EXPECT_TRUE(c->topup().has_value());
}

TEST_F(HomeSessionTest, GalleryOfTheFocusRingsAtEverySize) {
    start(12);
    ASSERT_NO_FATAL_FAILURE(test::showActive(window));
    QObject* dialog = root->findChild<QObject*>("homeTopup");
    ASSERT_TRUE(dialog);
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(1000, 500)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        test::spinFor(300);
        ASSERT_TRUE(test::tabTo(window, "tab:library"));
        EXPECT_TRUE(waitUntil([&] { return ringShown(item("tab:library")); }));
        shoot("focus-tab");
        ASSERT_TRUE(test::tabTo(window, "topupButton"));
        test::pressKey(window, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
        ASSERT_TRUE(test::tabTo(window, "via-card"));
        QQuickItem* tile = item("via-card");
        EXPECT_TRUE(waitUntil([&] { return ringShown(tile); }));
        shoot("focus-topup-tile");
        // The body scrolls to show what holds the keys.
        ASSERT_TRUE(test::tabTo(window, "preset:500000"));
        const QRectF chip = Scene::sceneRect(item("preset:500000"));
        const QRectF body = Scene::sceneRect(item("topupBody"));
        EXPECT_GE(chip.top(), body.top() - 0.5);
        EXPECT_LE(chip.bottom(), body.bottom() + 0.5);
        shoot("focus-topup-preset");
        ASSERT_TRUE(test::tabTo(window, "topup-close"));
        shoot("focus-topup-close");
        test::pressKey(window, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));
    }
}

TEST_F(HomeSessionTest, TabWalksTheGameDetailPageAndEnterChoosesAPictureAndCloses) {
    start(12, {1920, 1080}, false, true);
    ASSERT_NO_FATAL_FAILURE(test::showActive(window));
    auto holder = [&] { return test::focusName(window->activeFocusItem()).toStdString(); };
    ASSERT_TRUE(waitUntil(
        [&] { return c->gameInfo()->infoFor(c->launchItems().first()).has_value(); }, 10000));
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    // The hero's "more" opens the page from the keyboard.
    ASSERT_TRUE(test::tabTo(window, "heroMore"));
    test::pressKey(window, Qt::Key_Return);
    QObject* dialog = root->findChild<QObject*>("gameDetailDialog");
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
    auto* detail = dialog->property("detailForm").value<QObject*>();
    ASSERT_TRUE(detail);
    ASSERT_TRUE(waitUntil([&] { return shown("media:2"); }));
    test::spinFor(300);
    // Right to left: the first picture stands at the right; the close button ends the top
    // line at the left, above the launch button.
    EXPECT_GT(Scene::sceneRect(item("media:0")).left(), Scene::sceneRect(item("media:1")).right());
    EXPECT_LT(Scene::sceneRect(item("detail-close")).bottom(),
              Scene::sceneRect(item("detail-launch")).top());
    const QStringList order = {"detail-close", "detail-launch", "media:0", "media:1", "media:2"};
    test::stepTab(window);
    EXPECT_EQ(holder(), "detail-close");
    EXPECT_EQ(test::chain(test::walkTabs(window)),
              test::chain(test::roundFrom(order, "detail-close")));
    EXPECT_EQ(test::chain(test::walkTabs(window, true)),
              test::chain(test::roundFrom(order, "detail-close", true)));

    // Enter or Space chooses a picture; the arrows move along the strip and round.
    ASSERT_TRUE(test::tabTo(window, "media:0"));
    EXPECT_TRUE(waitUntil([&] { return ringShown(item("media:0")); }));
    test::pressKey(window, Qt::Key_Left);
    EXPECT_EQ(holder(), "media:1");
    test::pressKey(window, Qt::Key_Return);
    EXPECT_EQ(detail->property("selected").toInt(), 1);
    test::pressKey(window, Qt::Key_Left);
    test::pressKey(window, Qt::Key_Space);
    EXPECT_EQ(detail->property("selected").toInt(), 2);
    test::pressKey(window, Qt::Key_Left);
    EXPECT_EQ(holder(), "media:0");
    test::pressKey(window, Qt::Key_Right);
    EXPECT_EQ(holder(), "media:2");

    // Enter on the close button closes the page.
    ASSERT_TRUE(test::tabTo(window, "detail-close"));
    test::pressKey(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));

    // The launch button launches the item from the keyboard.
    ASSERT_TRUE(test::tabTo(window, "heroMore"));
    test::pressKey(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
    ASSERT_TRUE(test::tabTo(window, "detail-launch"));
    test::pressKey(window, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return c->view() == AgentView::Active; }, 10000));
}

TEST_F(HomeSessionTest, GalleryOfTheDetailPagesFocusRingsAtEverySize) {
    start(12, {1920, 1080}, false, true);
    ASSERT_NO_FATAL_FAILURE(test::showActive(window));
    ASSERT_TRUE(waitUntil(
        [&] { return c->gameInfo()->infoFor(c->launchItems().first()).has_value(); }, 10000));
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    QObject* dialog = root->findChild<QObject*>("gameDetailDialog");
    ASSERT_TRUE(dialog);
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(1000, 500)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        test::spinFor(300);
        ASSERT_TRUE(test::tabTo(window, "heroMore"));
        test::pressKey(window, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
        ASSERT_TRUE(waitUntil([&] { return shown("media:2"); }));
        ASSERT_TRUE(test::tabTo(window, "media:1"));
        EXPECT_TRUE(waitUntil([&] { return ringShown(item("media:1")); }));
        shoot("focus-detail-thumb");
        ASSERT_TRUE(test::tabTo(window, "detail-close"));
        EXPECT_TRUE(waitUntil([&] { return ringShown(item("detail-close")); }));
        shoot("focus-detail-close");
        test::pressKey(window, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));
    }
}

// Each named item stands to the left of the one before it.
void expectRightToLeft(const std::function<QQuickItem*(const QString&)>& find,
                       const QStringList& names) {
    for (qsizetype i = 1; i < names.size(); ++i) {
        QQuickItem* now = find(names[i]);
        QQuickItem* before = find(names[i - 1]);
        ASSERT_TRUE(now && before) << names[i].toStdString();
        EXPECT_LE(Scene::sceneRect(now).right(), Scene::sceneRect(before).left())
            << names[i].toStdString();
    }
}

TEST_F(HomeSessionTest, TabWalksTheMusicIslandInReadingOrderAndEnterPressesItsButtons) {
    start(12, {1920, 1080}, true);
    ASSERT_NO_FATAL_FAILURE(test::showActive(window));
    ASSERT_NO_FATAL_FAILURE(playTwo());
    LocalMusicController* local = app->music()->local();
    auto holder = [&] { return test::focusName(window->activeFocusItem()).toStdString(); };
    // Reading order, right to left, over buttons laid out left to right; the volume slider
    // opens between the mute and the next buttons while it holds the keys.
    expectRightToLeft(
        [&](const QString& name) { return item(name); },
        {"islandOpenPanel", "islandMute", "islandNext", "islandPlayPause", "islandPrevious"});
    const QStringList order = {
        "musicButton",    "topupButton",   "windowsButton", "exitButton",      "islandOpenPanel",
        "islandMute",     "islandVolume",  "islandNext",    "islandPlayPause", "islandPrevious",
        "positionSlider", "tab:dashboard", "tab:library",   "tab:settings",    "dashToLibrary"};
    EXPECT_EQ(test::chain(test::walkTabs(window)), test::chain(order));
    EXPECT_EQ(test::chain(test::walkTabs(window, true)),
              test::chain(test::roundFrom(order, "musicButton", true)));

    ASSERT_TRUE(test::tabTo(window, "islandPlayPause"));
    EXPECT_TRUE(waitUntil([&] { return ringShown(item("islandPlayPause")); }));
    test::pressKey(window, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return local->status() == LocalMusicStatus::paused; }));
    EXPECT_EQ(holder(), "islandPlayPause");
    test::pressKey(window, Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return local->status() == LocalMusicStatus::playing; }));
    ASSERT_TRUE(test::tabTo(window, "islandNext"));
    test::pressKey(window, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return local->index() == 1; }));
    ASSERT_TRUE(test::tabTo(window, "islandPrevious"));
    test::pressKey(window, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return local->index() == 0; }));
    ASSERT_TRUE(test::tabTo(window, "islandMute"));
    test::pressKey(window, Qt::Key_Return);
    EXPECT_TRUE(local->muted());
    test::pressKey(window, Qt::Key_Return);
    EXPECT_FALSE(local->muted());
    // The arrows move the volume.
    test::stepTab(window);
    ASSERT_EQ(holder(), "islandVolume");
    EXPECT_TRUE(waitUntil([&] { return ringShown(window->activeFocusItem()); }));
    const double level = local->volume();
    test::pressKey(window, Qt::Key_Right);
    EXPECT_GT(local->volume(), level);
    // On home the panel button opens the home's own dialog.
    ASSERT_TRUE(test::tabTo(window, "islandOpenPanel"));
    test::pressKey(window, Qt::Key_Return);
    QObject* dialog = root->findChild<QObject*>("musicPanelDialog");
    EXPECT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
}

TEST_F(HomeSessionTest, TabWalksTheMusicPanelInReadingOrderAndEnterPressesItsControls) {
    start(12, {1920, 1080}, true);
    ASSERT_NO_FATAL_FAILURE(test::showActive(window));
    ASSERT_NO_FATAL_FAILURE(playTwo());
    LocalMusicController* local = app->music()->local();
    auto holder = [&] { return test::focusName(window->activeFocusItem()).toStdString(); };
    auto find = [&](const QString& name) { return item(name); };

    // Enter on the music button opens the panel, which takes the keys.
    ASSERT_TRUE(test::tabTo(window, "musicButton"));
    test::pressKey(window, Qt::Key_Return);
    QObject* dialog = root->findChild<QObject*>("musicPanelDialog");
    ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
    auto* panel = root->findChild<QObject*>("musicPanelForm");
    ASSERT_TRUE(panel);
    ASSERT_TRUE(
        waitUntil([&] { return panel->property("resultRows").toList().size() == 2; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return shown("addButton"); }));
    test::spinFor(300);

    const QStringList header = {"panelClose",    "positionSlider", "panelNext", "panelPlayPause",
                                "panelPrevious", "panelStop",      "panelMute", "panelVolume"};
    const QStringList tabs = {"tab0", "tab1", "tab2"};
    QStringList sources;
    for (const QVariant& chip : panel->property("sourceChips").toList())
        sources << QStringLiteral("source:%1").arg(chip.toMap().value("source").toInt());
    QStringList categories;
    for (const QVariant& chip : panel->property("categoryChips").toList())
        categories << QStringLiteral("category:%1").arg(chip.toMap().value("key").toString());
    ASSERT_GE(sources.size(), 3);
    ASSERT_GE(categories.size(), 3);
    const QStringList results = {"addButton", "playButton", "addButton", "playButton"};
    expectRightToLeft(find, {"panelNext", "panelPlayPause", "panelPrevious", "panelStop"});
    expectRightToLeft(find, tabs);
    expectRightToLeft(find, sources);
    expectRightToLeft(find, categories.mid(0, 3));

    // The search tab: the header from the close button, the tabs, then the tab's body.
    const QStringList order =
        header + tabs + QStringList{"queryField"} + sources + categories + results;
    EXPECT_EQ(test::chain(test::walkTabs(window)), test::chain(order));
    ASSERT_EQ(holder(), "panelClose");
    EXPECT_EQ(test::chain(test::walkTabs(window, true)),
              test::chain(test::roundFrom(order, "panelClose", true)));

    // Enter adds a result to the queue.
    ASSERT_TRUE(test::tabTo(window, "addButton"));
    EXPECT_TRUE(waitUntil([&] { return ringShown(window->activeFocusItem()); }));
    test::pressKey(window, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return local->queue().size() == 3; }));

    // The arrows move between the tabs, right to left; Enter and Space choose one.
    ASSERT_TRUE(test::tabTo(window, "tab0"));
    test::pressKey(window, Qt::Key_Left);
    EXPECT_EQ(holder(), "tab1");
    test::pressKey(window, Qt::Key_Return);
    EXPECT_EQ(panel->property("tab").toInt(), 1);
    ASSERT_TRUE(waitUntil([&] { return shown("shuffleToggle"); }));

    // The queue tab: the shuffle switch, then each coming track's play and remove buttons.
    QStringList queue = {"shuffleToggle"};
    for (int i = 0; i < panel->property("queueRows").toList().size() - 1; ++i)
        queue << "playButton"
              << "removeButton";
    ASSERT_EQ(queue.size(), 5);
    const QStringList queueOrder = header + tabs + queue;
    EXPECT_EQ(test::chain(test::walkTabs(window)),
              test::chain(test::roundFrom(queueOrder, "tab1")));
    EXPECT_EQ(test::chain(test::walkTabs(window, true)),
              test::chain(test::roundFrom(queueOrder, "tab1", true)));
    ASSERT_TRUE(test::tabTo(window, "playButton"));
    test::pressKey(window, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return local->index() == 1; }));
    ASSERT_TRUE(test::tabTo(window, "removeButton"));
    test::pressKey(window, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return local->queue().size() == 2; }));
    ASSERT_TRUE(test::tabTo(window, "shuffleToggle"));
    test::pressKey(window, Qt::Key_Space);
    EXPECT_TRUE(panel->property("shuffle").toBool());
    test::pressKey(window, Qt::Key_Return);
    EXPECT_FALSE(panel->property("shuffle").toBool());

    // The keys tab has nothing to press: Tab goes round the header and the tabs.
    ASSERT_TRUE(test::tabTo(window, "tab1"));
    test::pressKey(window, Qt::Key_Left);
    test::pressKey(window, Qt::Key_Space);
    EXPECT_EQ(panel->property("tab").toInt(), 2);
    EXPECT_EQ(test::chain(test::walkTabs(window)),
              test::chain(test::roundFrom(header + tabs, "tab2")));
    // Past the last tab the arrow comes round to the first.
    test::pressKey(window, Qt::Key_Left);
    EXPECT_EQ(holder(), "tab0");
    test::pressKey(window, Qt::Key_Right);
    EXPECT_EQ(holder(), "tab2");
    test::pressKey(window, Qt::Key_Right);
    test::pressKey(window, Qt::Key_Right);
    test::pressKey(window, Qt::Key_Return);
    EXPECT_EQ(panel->property("tab").toInt(), 0);

    // The player's buttons.
    ASSERT_TRUE(test::tabTo(window, "panelPlayPause"));
    test::pressKey(window, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return local->status() == LocalMusicStatus::paused; }));
    test::pressKey(window, Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return local->status() == LocalMusicStatus::playing; }));
    ASSERT_TRUE(test::tabTo(window, "panelPrevious"));
    test::pressKey(window, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return local->index() == 0; }));
    ASSERT_TRUE(test::tabTo(window, "panelNext"));
    test::pressKey(window, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return local->index() == 1; }));
    ASSERT_TRUE(test::tabTo(window, "panelMute"));
    EXPECT_TRUE(waitUntil([&] { return ringShown(window->activeFocusItem()); }));
    test::pressKey(window, Qt::Key_Return);
    EXPECT_TRUE(local->muted());
    test::pressKey(window, Qt::Key_Space);
    EXPECT_FALSE(local->muted());

    // The chips: the arrows move along a row, Enter or Space chooses, and the chosen chip
    // keeps the keys.
    const int first = panel->property("selectedSource").toInt();
    ASSERT_TRUE(test::tabTo(window, sources[0]));
    test::pressKey(window, Qt::Key_Left);
    EXPECT_EQ(holder(), sources[1].toStdString());
    test::pressKey(window, Qt::Key_Space);
    EXPECT_EQ(panel->property("selectedSource").toInt(), sources[1].section(':', 1).toInt());
    EXPECT_EQ(holder(), sources[1].toStdString());
    ASSERT_TRUE(test::tabTo(window, QStringLiteral("source:%1").arg(first)));
    test::pressKey(window, Qt::Key_Return);
    EXPECT_EQ(panel->property("selectedSource").toInt(), first);
    ASSERT_TRUE(test::tabTo(window, categories[0]));
    test::pressKey(window, Qt::Key_Left);
    EXPECT_EQ(holder(), categories[1].toStdString());
    test::pressKey(window, Qt::Key_Return);
    EXPECT_EQ(panel->property("selectedCategory").toString(), categories[1].section(':', 1));

    // Enter on a result plays it, the stop button stops, the close button closes.
    ASSERT_TRUE(
        waitUntil([&] { return panel->property("resultRows").toList().size() == 2; }, 10000));
    ASSERT_TRUE(test::tabTo(window, "playButton"));
    test::pressKey(window, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return local->queue().size() == 2 && local->index() == 0; }));
    ASSERT_TRUE(test::tabTo(window, "panelStop"));
    test::pressKey(window, Qt::Key_Return);
    EXPECT_TRUE(waitUntil(
        [&] { return local->status() == LocalMusicStatus::idle && local->queue().isEmpty(); }));
    ASSERT_TRUE(test::tabTo(window, "panelClose"));
    test::pressKey(window, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));
}

// In the session, the chip's buttons and the compact island under it are walked the same way,
// and the island's panel button opens the panel in the chip's place.
TEST_F(HomeSessionTest, TabWalksTheInSessionIslandAndEnterOpensThePanel) {
    start(12, {1920, 1080}, true);
    ASSERT_NO_FATAL_FAILURE(test::showActive(window));
    ASSERT_NO_FATAL_FAILURE(playTwo());
    c->enterWindows();
    ASSERT_TRUE(waitUntil([&] { return c->view() == AgentView::Active; }));
    ASSERT_TRUE(waitUntil([&] { return shown("musicIslandBody"); }));
    test::spinFor(600);
    const QStringList order = {"chip-home",      "chip-end",      "islandOpenPanel",
                               "islandMute",     "islandNext",    "islandPlayPause",
                               "islandPrevious", "positionSlider"};
    EXPECT_EQ(test::chain(test::walkTabs(window)), test::chain(order));
    ASSERT_EQ(test::focusName(window->activeFocusItem()), "chip-home");
    EXPECT_EQ(test::chain(test::walkTabs(window, true)),
              test::chain(test::roundFrom(order, "chip-home", true)));
    EXPECT_TRUE(waitUntil([&] { return ringShown(window->activeFocusItem()); }));
    shoot("focus-session-island");
    ASSERT_TRUE(test::tabTo(window, "islandPlayPause"));
    test::pressKey(window, Qt::Key_Return);
    EXPECT_TRUE(
        waitUntil([&] { return app->music()->local()->status() == LocalMusicStatus::paused; }));
    ASSERT_TRUE(test::tabTo(window, "islandOpenPanel"));
    test::pressKey(window, Qt::Key_Return);
    EXPECT_TRUE(app->music()->panelOpen());
    ASSERT_TRUE(waitUntil([&] { return shown("panelClose"); }));
    test::spinFor(300);
    ASSERT_TRUE(test::tabTo(window, "panelClose"));
    test::pressKey(window, Qt::Key_Return);
    EXPECT_FALSE(app->music()->panelOpen());
}

// On the home screen the island's panel button opens the home's own dialog, by mouse and by
// keys; the music service's panel flag, which the in-session window shows, stays down, so the
// customer who goes to Windows next finds the chip and not a panel nobody opened there.
TEST_F(HomeSessionTest, TheIslandsPanelButtonOnHomeOpensTheDialogAndLeavesTheSessionWindowAlone) {
    start(12, {1920, 1080}, true);
    ASSERT_NO_FATAL_FAILURE(test::showActive(window));
    ASSERT_NO_FATAL_FAILURE(playTwo());
    QObject* dialog = root->findChild<QObject*>("musicPanelDialog");
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return shown("islandOpenPanel"); }));
    test::spinFor(600);

    QTest::mouseClick(window, Qt::LeftButton, {}, Scene::centre(item("islandOpenPanel")));
    ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
    EXPECT_FALSE(app->music()->panelOpen());
    ASSERT_TRUE(waitUntil([&] { return shown("panelClose"); }));
    test::spinFor(300);
    QTest::mouseClick(window, Qt::LeftButton, {}, Scene::centre(item("panelClose")));
    ASSERT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));

    ASSERT_TRUE(test::tabTo(window, "islandOpenPanel"));
    test::pressKey(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
    EXPECT_FALSE(app->music()->panelOpen());
    ASSERT_TRUE(waitUntil([&] { return shown("panelClose"); }));
    test::spinFor(300);
    ASSERT_TRUE(test::tabTo(window, "panelClose"));
    test::pressKey(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));

    c->enterWindows();
    ASSERT_TRUE(waitUntil([&] { return c->view() == AgentView::Active; }));
    EXPECT_TRUE(waitUntil([&] { return shown("sessionChip"); }));
    EXPECT_FALSE(app->music()->panelOpen());
}

// Every tooltip a customer can meet on the home screen and in its dialogs can be read: light
// text on a dark box, whatever the style's own box would be.
TEST_F(HomeSessionTest, EveryToolTipOfTheHomeAndItsDialogsCanBeRead) {
    start(12, {1920, 1080}, true, true);
    ASSERT_NO_FATAL_FAILURE(test::showActive(window));
    ASSERT_NO_FATAL_FAILURE(playTwo());
    const QColor page = window->color();
    auto expectReadable = [&](const char* where) {
        const QStringList bad = test::unreadableToolTips(root.get(), page);
        EXPECT_TRUE(bad.isEmpty()) << where << ": " << bad.join(", ").toStdString();
    };
    int tips = 0;
    for (QObject* o : root->findChildren<QObject*>()) tips += o->inherits("QQuickToolTip");
    EXPECT_GE(tips, 5);  // the island's buttons and the dashboard's notices at least
    expectReadable("home");

    QObject* music = root->findChild<QObject*>("musicPanelDialog");
    ASSERT_TRUE(test::tabTo(window, "musicButton"));
    test::pressKey(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return music->property("opened").toBool(); }));
    ASSERT_TRUE(waitUntil([&] { return shown("panelClose"); }));
    expectReadable("music panel");
    QMetaObject::invokeMethod(music, "close");
    ASSERT_TRUE(waitUntil([&] { return !music->property("visible").toBool(); }));

    QObject* topup = root->findChild<QObject*>("homeTopup");
    QMetaObject::invokeMethod(topup, "open");
    ASSERT_TRUE(waitUntil([&] { return topup->property("opened").toBool(); }));
    expectReadable("top-up");
    QMetaObject::invokeMethod(topup, "close");
    ASSERT_TRUE(waitUntil([&] { return !topup->property("visible").toBool(); }));

    ASSERT_TRUE(waitUntil(
        [&] { return c->gameInfo()->infoFor(c->launchItems().first()).has_value(); }, 10000));
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    expectReadable("library");
    ASSERT_TRUE(test::tabTo(window, "heroMore"));
    test::pressKey(window, Qt::Key_Return);
    QObject* detail = root->findChild<QObject*>("gameDetailDialog");
    ASSERT_TRUE(waitUntil([&] { return detail->property("opened").toBool(); }));
    expectReadable("game detail");

    // And one shown for real: the close button's, over the page.
    QQuickItem* close = item("detail-close");
    ASSERT_TRUE(close);
    QTest::mouseMove(window, Scene::centre(close));
    QQuickItem* box = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        box = Scene::findItem(window->contentItem(), QStringLiteral("toolTipBox"));
        return box && box->isVisible() && box->height() > 0;
    }));
    shoot("tooltip-detail-close");
}

TEST_F(HomeSessionTest, GalleryOfTheMusicViewsFocusRingsAndKeysAtEverySize) {
    start(12, {1920, 1080}, true);
    ASSERT_NO_FATAL_FAILURE(test::showActive(window));
    ASSERT_NO_FATAL_FAILURE(playTwo());
    QObject* dialog = root->findChild<QObject*>("musicPanelDialog");
    ASSERT_TRUE(dialog);
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(1000, 500)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        test::spinFor(300);
        ASSERT_TRUE(test::tabTo(window, "islandPlayPause"));
        EXPECT_TRUE(waitUntil([&] { return ringShown(window->activeFocusItem()); }));
        shoot("focus-island");
        if (shown("islandVolume")) {
            ASSERT_TRUE(test::tabTo(window, "islandVolume"));
            EXPECT_TRUE(waitUntil([&] { return ringShown(window->activeFocusItem()); }));
            shoot("focus-island-volume");
        }
        ASSERT_TRUE(test::tabTo(window, "positionSlider"));
        EXPECT_TRUE(waitUntil([&] { return ringShown(window->activeFocusItem()); }));
        shoot("focus-island-position");

        ASSERT_TRUE(test::tabTo(window, "musicButton"));
        test::pressKey(window, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
        ASSERT_TRUE(waitUntil([&] { return shown("addButton"); }, 10000));
        auto* panel = root->findChild<QObject*>("musicPanelForm");
        ASSERT_TRUE(panel);
        ASSERT_TRUE(test::tabTo(window, "panelPlayPause"));
        EXPECT_TRUE(waitUntil([&] { return ringShown(window->activeFocusItem()); }));
        shoot("focus-panel-transport");
        ASSERT_TRUE(test::tabTo(window, "source:-1"));
        test::pressKey(window, Qt::Key_Left);
        EXPECT_TRUE(waitUntil([&] { return ringShown(window->activeFocusItem()); }));
        shoot("focus-panel-chip");
        ASSERT_TRUE(test::tabTo(window, "addButton"));
        EXPECT_TRUE(waitUntil([&] { return ringShown(window->activeFocusItem()); }));
        shoot("focus-panel-result");

        // The keys tab: every key combination in its Persian line, in its own order.
        ASSERT_TRUE(test::tabTo(window, "tab2"));
        test::pressKey(window, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return shown("keysTab"); }));
        shoot("music-keys");
        test::pressKey(window, Qt::Key_Right);
        test::pressKey(window, Qt::Key_Right);
        test::pressKey(window, Qt::Key_Return);
        EXPECT_EQ(panel->property("tab").toInt(), 0);
        test::pressKey(window, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));
    }
}

// The top bar and the tabs, as a Tab walk from the music button meets them.
const QStringList kTopStops = {"musicButton",   "topupButton", "windowsButton", "exitButton",
                               "tab:dashboard", "tab:library", "tab:settings"};

// The library's cards from `first` to `last`, each followed by its play button.
QStringList cardStops(int first, int last) {
    QStringList out;
    for (int i = first; i <= last; ++i)
        out << QStringLiteral("card:m:%1").arg(i) << QStringLiteral("play:m:%1").arg(i);
    return out;
}

TEST_F(HomeSessionTest, TabWalksTheLibraryAsItReadsTheArrowsMoveAlongItsGridAndEnterLaunches) {
    start(30);
    ASSERT_NO_FATAL_FAILURE(test::showActive(window));
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    auto holder = [&] { return test::focusName(window->activeFocusItem()).toStdString(); };
    auto find = [&](const QString& name) { return item(name); };
    // Right to left: the chips from "all", then the search field; the cards from the first.
    expectRightToLeft(find, {"filter:0", "filter:1", "filter:2", "librarySearch"});
    expectRightToLeft(find, {"card:m:1", "card:m:2", "card:m:3"});

    // Every card and its play button, through the rows the list builds as the keys come.
    const QStringList order =
        kTopStops + QStringList{"heroPlay", "filter:0", "filter:1", "filter:2", "librarySearch"} +
        cardStops(1, 30);
    EXPECT_EQ(test::chain(test::walkTabs(window, false, 200)), test::chain(order));
    ASSERT_EQ(holder(), "musicButton");
    EXPECT_EQ(test::chain(test::walkTabs(window, true, 200)),
              test::chain(test::roundFrom(order, "musicButton", true)));

    // The chips: Enter or Space chooses, the arrows move along the row and round.
    ASSERT_TRUE(test::tabTo(window, "filter:0"));
    EXPECT_TRUE(waitUntil([&] { return ringShown(item("filter:0")); }));
    test::pressKey(window, Qt::Key_Left);
    EXPECT_EQ(holder(), "filter:1");
    test::pressKey(window, Qt::Key_Return);
    EXPECT_EQ(form->filter(), LibraryFilter::Games);
    test::pressKey(window, Qt::Key_Left);
    test::pressKey(window, Qt::Key_Space);
    EXPECT_EQ(form->filter(), LibraryFilter::Apps);
    test::pressKey(window, Qt::Key_Left);
    EXPECT_EQ(holder(), "filter:0");
    test::pressKey(window, Qt::Key_Return);
    EXPECT_EQ(form->filter(), LibraryFilter::All);

    // The search field takes the typing; its clear button empties it and gives the keys back.
    ASSERT_TRUE(test::tabTo(window, "librarySearch"));
    for (const char key : std::string("Game 2")) QTest::keyClick(window, key);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->search(), "Game 2");
    test::stepTab(window);
    EXPECT_EQ(holder(), "searchClear");
    EXPECT_TRUE(waitUntil([&] { return ringShown(item("searchClear")); }));
    test::stepTab(window);
    EXPECT_EQ(holder(), "card:m:2");
    test::stepTab(window, true);
    test::pressKey(window, Qt::Key_Return);
    EXPECT_EQ(form->search(), "");
    EXPECT_EQ(holder(), "librarySearch");

    // The arrows along the grid: Left and Right along the reading order, Up and Down a row,
    // onto rows not built until the keys come; the grid does not go round.
    const int columns = form->columns();
    const int rows = (30 + columns - 1) / columns;
    ASSERT_GE(rows, 3);
    auto card = [](int i) { return QStringLiteral("card:m:%1").arg(i).toStdString(); };
    ASSERT_TRUE(test::tabTo(window, "card:m:1", 200));
    EXPECT_TRUE(waitUntil([&] { return ringShown(item("card:m:1")); }));
    // At the list's start edge the lifted card's ring shows whole.
    EXPECT_TRUE(waitUntil([&] { return ringWhole(item("card:m:1"), item("libraryList")); }));
    test::pressKey(window, Qt::Key_Left);
    EXPECT_EQ(holder(), card(2));
    test::pressKey(window, Qt::Key_Right);
    test::pressKey(window, Qt::Key_Right);
    EXPECT_EQ(holder(), card(1));
    test::pressKey(window, Qt::Key_Up);
    EXPECT_EQ(holder(), card(1));
    for (int row = 1; row < rows; ++row) {
        test::pressKey(window, Qt::Key_Down);
        EXPECT_EQ(holder(), card(1 + row * columns));
    }
    test::pressKey(window, Qt::Key_Down);
    EXPECT_EQ(holder(), card(1 + (rows - 1) * columns));
    test::pressKey(window, Qt::Key_Right);
    EXPECT_EQ(holder(), card((rows - 1) * columns));
    test::pressKey(window, Qt::Key_Left);
    test::pressKey(window, Qt::Key_Up);
    EXPECT_EQ(holder(), card(1 + (rows - 2) * columns));
    // The card that holds the keys is scrolled into view, lifted, with its play button.
    QQuickItem* lifted = item(QString::fromStdString(holder()));
    ASSERT_TRUE(lifted);
    EXPECT_TRUE(waitUntil(
        [&] { return lifted->scale() > 1.04 && shown("play:m:" + lifted->objectName().mid(7)); }));
    const QRectF shownPart = Scene::sceneRect(item("libraryList"));
    EXPECT_GE(Scene::sceneRect(lifted).top(), shownPart.top());
    EXPECT_LE(Scene::sceneRect(lifted).bottom(), shownPart.bottom());

    // Enter on a card opens its details, as a click does.
    QObject* dialog = root->findChild<QObject*>("gameDetailDialog");
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(test::tabTo(window, "card:m:3", 200));
    test::pressKey(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
    test::pressKey(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));
    // Enter on its play button starts it.
    ASSERT_TRUE(test::tabTo(window, "card:m:3", 200));
    test::stepTab(window);
    ASSERT_EQ(holder(), "play:m:3");
    EXPECT_TRUE(waitUntil([&] { return ringShown(item("play:m:3")); }));
    test::pressKey(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return c->view() == AgentView::Active; }, 10000));
    ASSERT_EQ(starter.calls().size(), 1);
    EXPECT_EQ(starter.calls()[0].program, "C:\\Games\\g3.exe");
}

TEST_F(HomeSessionTest, TabWalksTheDashboardAndEnterStartsATopGameOrOpensTheLibrary) {
    start(12);
    ASSERT_NO_FATAL_FAILURE(test::showActive(window));
    auto holder = [&] { return test::focusName(window->activeFocusItem()).toStdString(); };
    const qint64 first = featuredGames().at(0).appId;
    const qint64 ninth = featuredGames().at(8).appId;
    auto admit = [&] { installTopGames(first, ninth); };
    ASSERT_NO_FATAL_FAILURE(admit());
    const QString one = QStringLiteral("dash-game:%1").arg(first);
    const QString nine = QStringLiteral("dash-game:%1").arg(ninth);
    // Right to left: the strip runs from the first game leftwards.
    EXPECT_GT(Scene::sceneRect(item(one)).left(), Scene::sceneRect(item(nine)).right());

    // The games that start, then the way to the library.
    const QStringList order = kTopStops + QStringList{one, nine, "dashToLibrary"};
    EXPECT_EQ(test::chain(test::walkTabs(window)), test::chain(order));
    ASSERT_EQ(holder(), "musicButton");
    EXPECT_EQ(test::chain(test::walkTabs(window, true)),
              test::chain(test::roundFrom(order, "musicButton", true)));

    // The arrows move along the games that start, and round; the strip shows the one that
    // holds the keys.
    // At the strip's start edge, as along it, a lifted card's ring shows whole.
    auto whole = [&](const QString& name) {
        return ringWhole(item(name), item("topGames")) &&
               ringWhole(item(name), item("dashboardPage"));
    };
    ASSERT_TRUE(test::tabTo(window, one));
    EXPECT_TRUE(waitUntil([&] { return ringShown(item(one)); }));
    EXPECT_TRUE(waitUntil([&] { return whole(one); }));
    test::pressKey(window, Qt::Key_Left);
    EXPECT_EQ(holder(), nine.toStdString());
    EXPECT_TRUE(waitUntil([&] { return whole(nine); }));
    test::pressKey(window, Qt::Key_Left);
    EXPECT_EQ(holder(), one.toStdString());
    test::pressKey(window, Qt::Key_Right);
    EXPECT_EQ(holder(), nine.toStdString());

    // Enter on the link opens the library.
    ASSERT_TRUE(test::tabTo(window, "dashToLibrary"));
    EXPECT_TRUE(waitUntil([&] { return ringShown(item("dashToLibrary")); }));
    test::pressKey(window, Qt::Key_Return);
    EXPECT_EQ(form->page(), HomePage::Library);

    // Back on the dashboard, Enter on a game starts it.
    form->setPage(HomePage::Dashboard);
    ASSERT_NO_FATAL_FAILURE(admit());
    ASSERT_TRUE(test::tabTo(window, nine));
    test::pressKey(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return c->view() == AgentView::Active; }, 10000));
    ASSERT_EQ(starter.calls().size(), 1);
    EXPECT_EQ(starter.calls()[0].program, "C:\\Games\\g2.exe");
}

// The settings page with Steam signed in and its secure save offered.
SettingsForm* withSteamSignedIn(QObject* root, QStringList& calls) {
    SettingsForm* settings = nullptr;
    if (!waitUntil(
            [&] { return (settings = root->findChild<SettingsForm*>("settingsForm")) != nullptr; }))
        return nullptr;
    SteamCardInput input{SteamStatus{true, true, true, QStringLiteral("gamer42"), false}};
    input.hasKey = true;
    settings->setSteamLink({[input] { return input; },
                            {},
                            [&calls] { calls << "connect"; },
                            [&calls] { calls << "disconnect"; },
                            [&calls](bool on) { calls << QStringLiteral("remember %1").arg(on); },
                            [&calls] { calls << "forget"; }});
    return settings;
}

TEST_F(HomeSessionTest, TabWalksTheSettingsPageAndEverySwitchAndSliderShowsItsRing) {
    // A window the page does not fit in: it scrolls to what holds the keys.
    start(12, {1280, 720});
    ASSERT_NO_FATAL_FAILURE(test::showActive(window));
    auto holder = [&] { return test::focusName(window->activeFocusItem()).toStdString(); };
    form->setPage(HomePage::Settings);
    QStringList calls;
    SettingsForm* settings = withSteamSignedIn(root.get(), calls);
    ASSERT_TRUE(settings);
    ASSERT_TRUE(waitUntil([&] { return settings->volume().present; }));
    test::spinFor(300);

    // The Steam card, the sound card, then the mouse card, each from the top.
    const QStringList steam = {"steam-disconnect", "steam-remember", "steam-forget"};
    const QStringList sound = {"vol-slider", "mute-switch", "mic-slider", "mic-mute-switch"};
    const QStringList mouse = {"mouse-reset", "mouse-speed", "dbl-slider", "accel-switch",
                               "swap-switch"};
    const QStringList order = kTopStops + steam + sound + mouse;
    EXPECT_EQ(test::chain(test::walkTabs(window)), test::chain(order));
    ASSERT_EQ(holder(), "musicButton");
    EXPECT_EQ(test::chain(test::walkTabs(window, true)),
              test::chain(test::roundFrom(order, "musicButton", true)));

    // Every stop draws the ring while it holds the keys, and the page scrolls to it.
    for (const QString& name : steam + sound + mouse) {
        ASSERT_TRUE(test::tabTo(window, name)) << name.toStdString();
        EXPECT_TRUE(waitUntil([&] { return ringShown(item(name)); })) << name.toStdString();
        const QRectF at = Scene::sceneRect(window->activeFocusItem());
        EXPECT_TRUE(Scene::sceneRect(item("settingsScreen")).contains(at)) << name.toStdString();
    }

    // Space, Enter or Return flip a switch; the arrows move a slider by its steps.
    const bool muted = devices.current().speakerMuted.value_or(false);
    ASSERT_TRUE(test::tabTo(window, "mute-switch"));
    test::pressKey(window, Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return devices.current().speakerMuted == !muted; }));
    test::pressKey(window, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return devices.current().speakerMuted == muted; }));
    const int speed = devices.current().mouseSpeed.value_or(10);
    ASSERT_TRUE(test::tabTo(window, "mouse-speed"));
    test::pressKey(window, Qt::Key_Right);
    EXPECT_TRUE(waitUntil([&] { return devices.current().mouseSpeed == speed + 1; }));
    test::pressKey(window, Qt::Key_Left);
    test::pressKey(window, Qt::Key_Left);
    EXPECT_TRUE(waitUntil([&] { return devices.current().mouseSpeed == speed - 1; }));

    // The Steam card's controls reach their actions from the keyboard.
    ASSERT_TRUE(test::tabTo(window, "steam-remember"));
    test::pressKey(window, Qt::Key_Enter);
    ASSERT_TRUE(test::tabTo(window, "steam-forget"));
    test::pressKey(window, Qt::Key_Return);
    ASSERT_TRUE(test::tabTo(window, "steam-disconnect"));
    test::pressKey(window, Qt::Key_Space);
    EXPECT_EQ(calls, QStringList({"remember 1", "forget", "disconnect"}));
}

// The focus rings of the library, the dashboard and the settings page, at the three sizes.
TEST_F(HomeSessionTest, GalleryOfTheLibraryDashboardAndSettingsRingsAtEverySize) {
    start(30);
    ASSERT_NO_FATAL_FAILURE(test::showActive(window));
    const qint64 first = featuredGames().at(0).appId;
    const qint64 ninth = featuredGames().at(8).appId;
    const QString one = QStringLiteral("dash-game:%1").arg(first);
    const QString nine = QStringLiteral("dash-game:%1").arg(ninth);
    // The pointer off the cards: only the keys lift one.
    QTest::mouseMove(window, QPoint(5, window->height() - 5));
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(1000, 500)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        form->setPage(HomePage::Dashboard);
        // The home builds its dashboard anew each time it shows it.
        ASSERT_NO_FATAL_FAILURE(installTopGames(first, ninth));
        test::spinFor(300);
        ASSERT_TRUE(test::tabTo(window, "dashToLibrary"));
        EXPECT_TRUE(waitUntil([&] { return ringShown(item("dashToLibrary")); }));
        shoot("focus-dashboard-link");
        // The first game stands at the strip's start edge: its ring shows whole there.
        ASSERT_TRUE(test::tabTo(window, one));
        EXPECT_TRUE(waitUntil([&] { return ringShown(item(one)); }));
        shoot("focus-dashboard-edge-game");
        ASSERT_TRUE(test::tabTo(window, nine));
        EXPECT_TRUE(waitUntil([&] { return ringShown(item(nine)); }));
        shoot("focus-dashboard-game");

        form->setPage(HomePage::Library);
        ASSERT_TRUE(waitUntil([&] { return item("libraryList") != nullptr; }));
        test::spinFor(300);
        ASSERT_TRUE(test::tabTo(window, "filter:1", 200));
        EXPECT_TRUE(waitUntil([&] { return ringShown(item("filter:1")); }));
        shoot("focus-library-chip");
        // The first card stands at the list's start edge: its ring shows whole there.
        ASSERT_TRUE(test::tabTo(window, "card:m:1", 200));
        EXPECT_TRUE(waitUntil([&] { return ringShown(item("card:m:1")); }));
        shoot("focus-library-edge-card");
        ASSERT_TRUE(test::tabTo(window, "card:m:11", 200));
        EXPECT_TRUE(waitUntil([&] { return ringShown(item("card:m:11")); }));
        shoot("focus-library-card");
        test::stepTab(window);
        EXPECT_TRUE(waitUntil([&] { return ringShown(item("play:m:11")); }));
        shoot("focus-library-play");

        form->setPage(HomePage::Settings);
        QStringList calls;
        ASSERT_TRUE(withSteamSignedIn(root.get(), calls));
        test::spinFor(300);
        for (const char* name : {"steam-forget", "vol-slider", "accel-switch"}) {
            ASSERT_TRUE(test::tabTo(window, name)) << name;
            EXPECT_TRUE(waitUntil([&] { return ringShown(item(name)); })) << name;
            shoot(QStringLiteral("focus-settings-%1").arg(QLatin1String(name)));
        }
    }
}

}  // namespace
}  // namespace quillarene
