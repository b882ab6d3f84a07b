// The music island and panel on screen: their item trees over a real music service with a
// scripted player, and the gallery pictures of their states.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "base/preferences.h"
#include "core/runtime/perf_mode.h"
#include "features/music_views/music_panel_form.h"
#include "music/agent_music.h"
#include "qml/qml_engine.h"
#include "support/scripted_player.h"
#include "support/throwaway_tls.h"
#include "support/tls_http_server.h"
#include "support/wait.h"
#include "ui/contrast_check.h"
#include "ui/cover_check.h"
#include "ui/focus_walk.h"
#include "ui/music_views/cover_png.h"
#include "ui/scene.h"
#include "ui/style/palette_scope.h"

namespace quillarene {
namespace {

using test::waitUntil;

// The arguments are fixed, so each cover is the same picture. The test of the cover's colour needs
// one whose accent lies far from the palette's; new colours here must keep that distance.
QByteArray coverPng() {
    return test::coverPng(QColor(255, 90, 40), QColor(120, 20, 160), QColor(255, 230, 120), 28);
}

// A real music service with its surroundings replaced: a local server for covers, preferences in
// memory and a scripted player. The music is declared last because its initializer uses the
// members above it, and it is destroyed before them. Its predicate captures this, so a Rig must
// stay where it was built.
struct Rig {
    // The request is ignored: any path gets the same cover. Different paths still matter, because
    // they give tracks different cover addresses and so separate cache entries.
    test::TlsHttpServer covers{[](const QByteArray&) {
        test::TlsHttpServer::Answer a;
        a.body = coverPng();
        return a;
    }};
    MemoryPreferences prefs;
    bool session = true;
    std::unique_ptr<AgentMusic> music = [this] {
        MusicSetup setup;
        setup.player = std::make_unique<test::ScriptedPlayer>();
        // The cover server's certificate comes from a throwaway authority. Without this entry the
        // service would have no reason to accept it, and covers would fail to load.
        setup.extraCa = {test::ThrowawayTls::instance().authority};
        // Catalogues on a closed loopback port: every request fails at once.
        setup.endpoints.radioMirrors = QStringList(5, QStringLiteral("https://127.0.0.1:1"));
        setup.endpoints.audiusDiscovery = QStringLiteral("https://127.0.0.1:1");
        setup.endpoints.jamendoHost = QStringLiteral("127.0.0.1:1");
        return std::make_unique<AgentMusic>(
            false, prefs, [this] { return session; }, std::move(setup));
    }();

    MusicTrackRef track(const QString& id, bool cover, const QString& how = "ok",
                        MusicSource source = MusicSource::audius, bool live = false) {
        return std::make_shared<const MusicTrack>(
            source, id, QStringLiteral("آهنگ شمارهٔ ") + id + " — Night Drive",
            live ? QStringLiteral("Iran · pop") : QStringLiteral("Artist ") + id,
            "https://stream.test/" + how + "/" + id,
            cover ? std::optional<QString>(covers.url("/cover/" + id)) : std::nullopt,
            live ? 0 : 245, live);
    }
    LocalMusicController& local() { return *music->local(); }
};

// A window holding one view over the music service.
struct View {
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;

    // The theme is shown before the items exist, so they start in its colours instead of fading to
    // them. The music is passed as an initial property, so the first evaluation of each binding
    // already sees it. If the QML fails to load or its root is no window, window stays null, which
    // is why tests assert it before they use the view.
    View(const QByteArray& qml, AgentMusic* music, ThemeId theme = ThemeId::hubDark) {
        AnimatedPaletteScope::application().show(theme);
        // The scenes import the Quillarene module, so the engine must know it before the component
        // is compiled.
        useQmlModule(engine);
        QQmlComponent component(&engine);
        component.setData(qml, QUrl("qrc:/gallery/MusicScene.qml"));
        root.reset(component.createWithInitialProperties({{"music", QVariant::fromValue(music)}}));
        if (!root) ADD_FAILURE() << component.errorString().toStdString();
        window = qobject_cast<QQuickWindow*>(root.get());
        if (!window) return;
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        // Lets the opening animations run out, so that tests start from a view at rest.
        test::spinFor(600);
    }
    // The palette is shared by the whole application, so a light test has to put the dark theme
    // back for the next one. The items go first and do not react to that change.
    ~View() {
        root.reset();
        AnimatedPaletteScope::application().show(ThemeId::hubDark);
    }
    // Hidden items are found too, which lets a test fetch an item first and check its visibility
    // afterwards. It gives null without a window.
    QQuickItem* find(const QString& name) const {
        return window ? test::Scene::findItem(window->contentItem(), name) : nullptr;
    }
    // The shown item of that name: hidden tabs hold items of the same names.
    QQuickItem* findShown(const QString& name) const {
        // Walks depth first and returns the first match. A hidden item ends the search of its
        // whole branch, so nothing inside an unselected tab can match. It is a std::function
        // because the lambda has to call itself.
        std::function<QQuickItem*(QQuickItem*)> walk = [&](QQuickItem* at) -> QQuickItem* {
            if (!at || !at->isVisible()) return nullptr;
            if (at->objectName() == name) return at;
            for (QQuickItem* child : at->childItems())
                if (QQuickItem* hit = walk(child)) return hit;
            return nullptr;
        };
        return window ? walk(window->contentItem()) : nullptr;
    }
    // Waits 600 ms so that transitions end before the picture is taken, and overwrites an earlier
    // file of that name. The returned image is measured in device pixels, so callers that read
    // pixels must scale item positions by its device pixel ratio.
    QImage grab(const QString& file) {
        const QString dir = QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery");
        QDir().mkpath(dir);
        test::spinFor(600);
        QImage image = window->grabWindow();
        image.save(dir + QLatin1Char('/') + file);
        return image;
    }
};

// A compact and a regular island share one music service, so one playList call fills both and a
// single picture shows the two forms side by side.
const QByteArray kIslands = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    id: root
    property AgentMusic music
    width: 600
    height: 260
    color: Theme.background
    Column {
        anchors.centerIn: parent
        spacing: 24
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        MusicIsland { objectName: "compactIsland"; music: root.music; compact: true; anchors.horizontalCenter: parent.horizontalCenter }
        MusicIsland { objectName: "regularIsland"; music: root.music; anchors.horizontalCenter: parent.horizontalCenter }
    }
}
)";

// The panel fills the 640 x 760 window without a margin, the same box that the in-session window
// gives it.
const QByteArray kPanel = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    id: root
    property AgentMusic music
    width: 640
    height: 760
    color: Theme.background
    MusicPanel { objectName: "panel"; anchors.fill: parent; music: root.music }
}
)";

TEST(MusicIslandView, EmptyWithoutATrackAndFilledWithOne) {
    Rig rig;
    View view(kIslands, rig.music.get());
    QQuickItem* island = view.find("regularIsland");
    ASSERT_TRUE(island);
    // Without a track the island must take no room at all, so a layout around it shows no gap.
    EXPECT_EQ(island->width(), 0);
    EXPECT_EQ(island->height(), 0);
    rig.local().playList({rig.track("1", true)}, 0);
    ASSERT_TRUE(waitUntil([&] { return rig.local().status() == LocalMusicStatus::playing; }));
    // The wait is much shorter than the 800 ms the next test allows for the drop-in, so the
    // islands' outer sizes are expected at full value while the body may still be moving.
    test::spinFor(100);
    EXPECT_EQ(island->width(), 540);
    EXPECT_EQ(view.find("compactIsland")->width(), 348);
    EXPECT_GT(island->height(), 0);
}

// The first child item of `parent` whose C++ class name ends with `type`.
QQuickItem* childOfType(QQuickItem* parent, const char* type) {
    // Looks at direct children, not deeper. Comparing the end of the name makes a namespace in
    // front of it irrelevant. The result is null if no child matches, so callers check it.
    for (QQuickItem* child : parent->childItems())
        if (QByteArray(child->metaObject()->className()).endsWith(type)) return child;
    return nullptr;
}

// After `change`, what is drawn passes through values between the old state and the new one
// before it settles on the new one.
void expectMorph(const char* what, const std::function<QVariant()>& drawn,
                 const std::function<void()>& change, const QVariant& target) {
    SCOPED_TRACE(what);
    const QVariant before = drawn();
    // If the value were already at the target there would be no change to watch, and the
    // in-between check could not succeed.
    ASSERT_NE(before, target);
    change();
    // Reads the value again and again until one reading is neither the old nor the new value. For
    // a width going from 540 to 460, a reading of 500 passes; going straight from 540 to 460 gives
    // no such reading and times out as a jump.
    EXPECT_TRUE(waitUntil([&] { return drawn() != before && drawn() != target; }, 2000))
        << "jumped";
    // The comparison is exact, so the animation has to land on the target itself and not merely
    // close to it.
    EXPECT_TRUE(waitUntil([&] { return drawn() == target; }, 3000));
}

// The body's width, padding, border, shadow and gradient move to a new state; nothing jumps.
TEST(MusicIslandView, TheBodyMovesToEachNewState) {
    // The steps below build on each other: each starts from the state its predecessor left, so
    // their order cannot change freely. The first track has no cover, so the gradient starts from
    // its source's colour and the last step can change it through the source alone.
    Rig rig;
    View view(kIslands, rig.music.get());
    QQuickItem* island = view.find("regularIsland");
    ASSERT_TRUE(island);
    rig.local().playList({rig.track("1", false)}, 0);
    ASSERT_TRUE(waitUntil([&] { return rig.local().status() == LocalMusicStatus::playing; }));
    test::spinFor(800);  // the drop-in ends
    QQuickItem* body = test::Scene::findItem(island, "musicIslandBody");
    ASSERT_TRUE(body);
    QQuickItem* fill = childOfType(body, "GradientBox");
    QQuickItem* shadow = childOfType(body, "OuterShadow");
    QQuickItem* column = childOfType(body, "QQuickColumn");
    ASSERT_TRUE(fill && shadow && column);
    // Reads the blur of the first shadow in the list. An empty list gives an invalid value instead
    // of an error.
    const auto blur = [&] {
        return shadow->property("shadows").toList().value(0).toMap().value("blur");
    };
    // Returns a function that reads the colour's opacity at the moment of each call, which is what
    // expectMorph needs to follow an animation. The name is kept as a pointer, so it must be a
    // string literal or live as long.
    const auto alpha = [](QQuickItem* item, const char* colour) {
        return [item, colour] { return QVariant(item->property(colour).value<QColor>().alphaF()); };
    };

    expectMorph(
        "width", [&] { return QVariant(body->width()); },
        [&] { island->setProperty("boxWidth", 460); }, 460.0);
    // The column's x inside the body is its padding as drawn, so this follows the layout and not
    // just a property that asks for it.
    expectMorph(
        "padding", [&] { return QVariant(column->x()); },
        [&] { island->setProperty("compact", true); }, 10.0);
    // Pausing is the change here: the paused island's shadow has a blur of 12. The wait that
    // follows makes sure the player has really paused before the pointer moves.
    expectMorph(
        "shadow", blur, [&] { rig.local().togglePlayPause(); }, 12.0);
    ASSERT_TRUE(waitUntil([&] { return rig.local().status() == LocalMusicStatus::paused; }));
    // QColor stores opacity as a 16-bit integer, so 0.9 reads back as about 0.900008. Passing the
    // target through a QColor gives it the same rounding as the drawn border, and the exact
    // comparison can succeed.
    QColor hoveredBorder;
    hoveredBorder.setAlphaF(0.9f);
    expectMorph(
        "border", alpha(fill, "borderColor"),
        [&] { QTest::mouseMove(view.window, test::Scene::centre(body)); },
        QVariant(hoveredBorder.alphaF()));
    // Another source without a cover: the accent, and with it the gradient, changes.
    const QColor radio = QColor::fromRgba(musicSourceColor(MusicSource::radio));
    // The colours are compared through rgb(), which leaves opacity out, so the hue has to arrive
    // at the radio colour whatever the gradient's transparency is.
    expectMorph(
        "gradient", [&] { return QVariant(fill->property("startColor").value<QColor>().rgb()); },
        [&] { rig.local().playList({rig.track("2", false, "ok", MusicSource::radio, true)}, 0); },
        QVariant(radio.rgb()));
}

TEST(MusicIslandView, Gallery) {
    Rig rig;
    View view(kIslands, rig.music.get());
    ASSERT_TRUE(view.window);
    struct Shot {
        const char* name;
        MusicTrackRef track;
    };
    rig.local().playList({rig.track("3", true)}, 0);
    ASSERT_TRUE(waitUntil([&] { return rig.local().status() == LocalMusicStatus::playing; }));
    // The cover is fetched separately from playback, so the playing status does not mean that it
    // is there. Without this wait the picture could be taken with no cover.
    ASSERT_TRUE(waitUntil(
        [&] { return rig.music->coverCache()->peek(rig.covers.url("/cover/3")).has_value(); },
        15000));
    view.grab("music_island_playing.png");
    rig.local().playList({rig.track("8", false, "ok", MusicSource::radio, true)}, 0);
    ASSERT_TRUE(waitUntil([&] { return rig.local().status() == LocalMusicStatus::playing; }));
    EXPECT_FALSE(view.find("islandError")->isVisible());
    view.grab("music_island_no_cover.png");
    // Every track failing: the queue gives up after its skips and rests paused with the text.
    rig.local().playList({rig.track("4", true, "fail"), rig.track("5", true, "fail"),
                          rig.track("6", true, "fail"), rig.track("7", true, "fail")},
                         0);
    // Both conditions are needed: an error can show while the queue is still skipping, and paused
    // alone could be an ordinary pause. Together they mark the end of the four failures.
    ASSERT_TRUE(waitUntil([&] {
        return rig.local().status() == LocalMusicStatus::paused && rig.local().hasError();
    }));
    test::spinFor(100);
    EXPECT_TRUE(view.find("islandError")->isVisible());
    view.grab("music_island_paused_error.png");
    // A load that never ends: last, since the queue's steps wait for it.
    rig.local().playList({rig.track("2", true, "hang")}, 0);
    ASSERT_TRUE(waitUntil([&] { return rig.local().status() == LocalMusicStatus::loading; }));
    view.grab("music_island_loading.png");
}

// The light theme: both islands with a track, paused so that they hold still, without a cover
// and with the player's error; the panel on each tab. Every text stands out from what lies
// behind it.
TEST(MusicIslandView, LightGallery) {
    Rig rig;
    View view(kIslands, rig.music.get(), ThemeId::hubLight);
    ASSERT_TRUE(view.window);
    // The picture comes first because grab waits for transitions, so the contrast check sees
    // settled colours. Each weak text is a separate failure that does not stop the test, and the
    // trace names the picture it belongs to.
    const auto readable = [&](const char* file) {
        SCOPED_TRACE(file);
        view.grab(QString::fromLatin1(file));
        for (const test::LowContrast& low : test::findLowContrast(view.window))
            ADD_FAILURE() << low.describe().toStdString();
    };
    view.grab("music_island_empty_light.png");
    rig.local().playList({rig.track("3", true)}, 0);
    ASSERT_TRUE(waitUntil([&] { return rig.local().status() == LocalMusicStatus::playing; }));
    ASSERT_TRUE(waitUntil(
        [&] { return rig.music->coverCache()->peek(rig.covers.url("/cover/3")).has_value(); },
        15000));
    // Stored without a contrast check, since a playing island keeps moving; the check follows once
    // the track is paused.
    view.grab("music_island_playing_light.png");
    rig.local().pause();
    ASSERT_TRUE(waitUntil([&] { return rig.local().status() == LocalMusicStatus::paused; }));
    readable("music_island_paused_light.png");
    // A new list starts playing, so the pause and its wait have to be repeated before this state
    // is checked.
    rig.local().playList({rig.track("8", false, "ok", MusicSource::radio, true)}, 0);
    ASSERT_TRUE(waitUntil([&] { return rig.local().status() == LocalMusicStatus::playing; }));
    rig.local().pause();
    ASSERT_TRUE(waitUntil([&] { return rig.local().status() == LocalMusicStatus::paused; }));
    readable("music_island_no_cover_light.png");
    // No pause is needed here, because the queue comes to rest in the paused state by itself after
    // its failures.
    rig.local().playList({rig.track("4", true, "fail"), rig.track("5", true, "fail"),
                          rig.track("6", true, "fail"), rig.track("7", true, "fail")},
                         0);
    ASSERT_TRUE(waitUntil([&] {
        return rig.local().status() == LocalMusicStatus::paused && rig.local().hasError();
    }));
    readable("music_island_paused_error_light.png");
}

TEST(MusicPanelView, LightGallery) {
    Rig rig;
    rig.prefs.setValue("music.volume", 0.7);
    View view(kPanel, rig.music.get(), ThemeId::hubLight);
    ASSERT_TRUE(view.window);
    // The form is a plain object inside the panel and not a drawn item, so the item search would
    // not find it. Tests drive the panel through it instead of clicking on tabs.
    auto* form = view.find("panel")->findChild<MusicPanelForm*>("musicPanelForm");
    ASSERT_TRUE(form);
    const auto readable = [&](const char* file) {
        SCOPED_TRACE(file);
        view.grab(QString::fromLatin1(file));
        for (const test::LowContrast& low : test::findLowContrast(view.window))
            ADD_FAILURE() << low.describe().toStdString();
    };
    form->chooseSource(-1);
    readable("music_panel_search_start_light.png");
    MusicTrackList thirty;
    // The ids run from 100 to 129, every third track has a cover, which makes ten, and the sources
    // alternate. For example, i = 3 gives track 103 from audius with a cover, and i = 4 gives
    // track 104 from jamendo without one. The queue picture therefore shows rows of each kind.
    for (int i = 0; i < 30; ++i)
        thirty.append(rig.track(QString::number(100 + i), i % 3 == 0, "ok",
                                i % 2 ? MusicSource::audius : MusicSource::jamendo));
    rig.local().playList(thirty, 0);
    ASSERT_TRUE(waitUntil([&] { return rig.local().status() == LocalMusicStatus::playing; }));
    // Paused so that nothing moves between the picture and the contrast check.
    rig.local().pause();
    ASSERT_TRUE(waitUntil([&] { return rig.local().status() == LocalMusicStatus::paused; }));
    form->chooseTab(MusicPanelForm::QueueTab);
    readable("music_panel_queue_30_light.png");
    rig.local().setShuffle(true);
    readable("music_panel_queue_shuffle_light.png");
    form->chooseTab(MusicPanelForm::KeysTab);
    readable("music_panel_keys_light.png");
    // Stopping comes after the pictures that need tracks, since the last one shows the queue
    // without any.
    rig.local().stop();
    form->chooseTab(MusicPanelForm::QueueTab);
    readable("music_panel_queue_empty_light.png");
}

TEST(MusicIslandView, LiteModeGallery) {
    // The override applies to the whole process and is set before the music and the view are
    // built, so both start in lite mode. The inner block destroys them before the override is
    // taken back, so no live view sees the mode change.
    AgentPerf::overrideForTests(true);
    {
        Rig rig;
        View view(kIslands, rig.music.get());
        rig.local().playList({rig.track("9", true)}, 0);
        ASSERT_TRUE(waitUntil([&] { return rig.local().status() == LocalMusicStatus::playing; }));
        view.grab("music_island_lite.png");
    }
    AgentPerf::overrideForTests(false);
}

// The panel as the home screen's dialog holds it: 24 px from each edge, at most 600 x 760.
const QByteArray kPanelAsDialog = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    id: root
    property AgentMusic music
    width: 1920
    height: 1080
    color: Theme.background
    MusicPanel {
        objectName: "panel"
        anchors.centerIn: parent
        width: Math.min(600, root.width - 48)
        height: Math.min(760, root.height - 48)
        music: root.music
    }
}
)";

// The panel as the home screen's dialog holds it at the three window sizes (24 px from each
// edge, at most 600 x 760), on each tab, with and without a track: nothing lies under something
// else, no text is drawn below three quarters of its size, no button's text is cut short.
TEST(MusicPanelView, NothingOnThePanelIsCoveredShrunkOrCut) {
    Rig rig;
    View view(kPanelAsDialog, rig.music.get());
    ASSERT_TRUE(view.window);
    auto* form = view.find("panel")->findChild<MusicPanelForm*>("musicPanelForm");
    ASSERT_TRUE(form);
    // Two playback states, three window sizes and three tabs give 18 combinations. The state
    // without a track has to come first, because the queue is not cleared once it has been filled.
    for (const bool playing : {false, true}) {
        if (playing) {
            rig.local().playList({rig.track("1", true), rig.track("2", false)}, 0);
            ASSERT_TRUE(
                waitUntil([&] { return rig.local().status() == LocalMusicStatus::playing; }));
        }
        // The panel's size follows from the window's: 1920 x 1080 gives the full 600 x 760, 1280 x
        // 720 gives 600 x 672 and 1000 x 500 gives 600 x 452. The width never changes here, so
        // these sizes test the height.
        for (const QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(1000, 500)}) {
            view.window->resize(size);
            // The window system may apply a resize later, so the layout must not be examined
            // before the new size has arrived.
            ASSERT_TRUE(waitUntil([&] { return view.window->size() == size; }));
            for (const auto tab :
                 {MusicPanelForm::SearchTab, MusicPanelForm::QueueTab, MusicPanelForm::KeysTab}) {
                const std::string state = QStringLiteral("%1x%2 tab %3%4")
                                              .arg(size.width())
                                              .arg(size.height())
                                              .arg(int(tab))
                                              .arg(playing ? " playing" : "")
                                              .toStdString();
                // Names the combination in each failure below, which would otherwise not tell
                // which of the states it came from.
                SCOPED_TRACE(state);
                form->chooseTab(tab);
                test::spinFor(500);
                // The three searches add failures without stopping, so one run lists the problems
                // of all the combinations.
                for (const test::Cover& cover : test::findCovers(view.window))
                    ADD_FAILURE() << cover.describe().toStdString();
                for (const test::SmallText& small : test::findSmallTexts(view.window))
                    ADD_FAILURE() << small.describe().toStdString();
                for (const test::Elision& cut : test::findElidedButtonTexts(view.window))
                    ADD_FAILURE() << cut.describe().toStdString();
            }
        }
    }
}

TEST(MusicPanelView, Gallery) {
    Rig rig;
    rig.prefs.setValue("music.volume", 0.7);
    View view(kPanel, rig.music.get());
    ASSERT_TRUE(view.window);
    auto* form = view.find("panel")->findChild<MusicPanelForm*>("musicPanelForm");
    ASSERT_TRUE(form);
    // Opening: the radio list loading (the directory is not reachable here).
    view.grab("music_panel_opening.png");

    MusicTrackList thirty;
    // The same list as in the light gallery, so the pictures of the two themes can be compared row
    // by row. Here the track keeps playing.
    for (int i = 0; i < 30; ++i)
        thirty.append(rig.track(QString::number(100 + i), i % 3 == 0, "ok",
                                i % 2 ? MusicSource::audius : MusicSource::jamendo));
    rig.local().playList(thirty, 0);
    ASSERT_TRUE(waitUntil([&] { return rig.local().status() == LocalMusicStatus::playing; }));
    form->chooseTab(MusicPanelForm::QueueTab);
    view.grab("music_panel_queue_30.png");
    // Shuffle is switched on while the queue tab is open, so the picture shows the open list after
    // the change.
    rig.local().setShuffle(true);
    view.grab("music_panel_queue_shuffle.png");
    form->chooseTab(MusicPanelForm::KeysTab);
    view.grab("music_panel_keys.png");
    rig.local().stop();
    form->chooseTab(MusicPanelForm::QueueTab);
    view.grab("music_panel_queue_empty.png");
    form->chooseTab(MusicPanelForm::SearchTab);
    form->chooseSource(-1);
    view.grab("music_panel_search_start.png");
    form->setQuery("lofi");
    // Results can be present while part of the search is still running, so the wait also asks that
    // loading has ended. The result must be set even though the catalogues cannot be reached:
    // failure arrives as error lines and not as a missing result.
    ASSERT_TRUE(waitUntil([&] { return form->results().has_value() && !form->loading(); }, 20000));
    EXPECT_FALSE(form->errorLines().isEmpty());
    view.grab("music_panel_errors.png");
}

// The now-playing subtitle is the track's own, shown whenever it is not empty: also while the
// track loads, and when it reads as the source's name.
TEST(MusicPanelView, TheNowPlayingSubtitleShowsWheneverItIsNotEmpty) {
    Rig rig;
    View view(kPanel, rig.music.get());
    QQuickItem* subtitle = view.find("nowSubtitle");
    ASSERT_TRUE(subtitle);
    // Rig's own track helper derives the subtitle from the id, and this test has to choose it
    // freely, including an empty one. There is no cover, so nothing is fetched.
    const auto track = [&](const QString& id, const QString& line, const char* how) {
        return std::make_shared<const MusicTrack>(
            MusicSource::audius, id, QStringLiteral("T ") + id, line,
            "https://stream.test/" + QString(how) + "/" + id, std::nullopt, 245, false);
    };
    // A subtitle equal to the source's name is the tempting case to hide as a repetition; the test
    // requires that it stays visible.
    const QString label = musicSourceLabel(MusicSource::audius);
    rig.local().playList({track("1", label, "ok")}, 0);
    ASSERT_TRUE(waitUntil([&] { return rig.local().status() == LocalMusicStatus::playing; }));
    test::spinFor(100);
    EXPECT_TRUE(subtitle->isVisible());
    EXPECT_EQ(subtitle->property("text").toString(), label);

    // The item fetched at the start is used for each track, so this also checks that a visible
    // subtitle disappears again.
    rig.local().playList({track("2", "", "ok")}, 0);
    ASSERT_TRUE(waitUntil([&] { return rig.local().status() == LocalMusicStatus::playing; }));
    test::spinFor(100);
    EXPECT_FALSE(subtitle->isVisible());

    // The hanging stream holds the status at loading for as long as the checks need. It comes last
    // because later queue steps would wait for it.
    rig.local().playList({track("3", QStringLiteral("Artist 3"), "hang")}, 0);
    ASSERT_TRUE(waitUntil([&] { return rig.local().status() == LocalMusicStatus::loading; }));
    test::spinFor(100);
    EXPECT_TRUE(subtitle->isVisible());
    EXPECT_EQ(subtitle->property("text").toString(), "Artist 3");
    view.grab("music_panel_loading_subtitle.png");
}

// With a track whose cover is red, the now-playing block takes the cover's colour; the tabs,
// the chips and the rows' buttons keep the palette's accent.
TEST(MusicPanelView, OnlyTheNowPlayingBlockTakesTheCoversColour) {
    Rig rig;
    View view(kPanel, rig.music.get());
    ASSERT_TRUE(view.window);
    auto* form = view.find("panel")->findChild<MusicPanelForm*>("musicPanelForm");
    ASSERT_TRUE(form);
    // Three tracks leave two after the current one, so the queue tab has coming rows whose play
    // buttons can be checked.
    rig.local().playList({rig.track("1", true), rig.track("2", true), rig.track("3", true)}, 0);
    ASSERT_TRUE(waitUntil([&] { return rig.local().status() == LocalMusicStatus::playing; }));
    QQuickItem* now = view.find("nowPlaying");
    ASSERT_TRUE(now);
    auto* cover = now->property("cover").value<QObject*>();
    ASSERT_TRUE(cover);
    // Waits for the picture to be shown, not just fetched, since the accent read below has to be
    // the one taken from the cover.
    ASSERT_TRUE(waitUntil([&] { return cover->property("showsPicture").toBool(); }, 15000));
    test::spinFor(300);

    const QRgb palette = AnimatedPaletteScope::application().accent().rgba();
    const QColor coverColour = cover->property("accent").value<QColor>();
    // The cover's colour is its own, far from the palette's.
    ASSERT_GT(test::colourDistance(coverColour.rgba(), palette), 60);
    EXPECT_EQ(now->property("accent").value<QColor>().rgba(), coverColour.rgba());
    EXPECT_EQ(view.find("panelPlayPause")->property("tint").value<QColor>().rgba(),
              coverColour.rgba());

    // Reads the colour from the shown item, because other tabs hold items of the same name. A
    // missing item is reported by name and gives 0, which is fully transparent and so cannot equal
    // the opaque palette colour.
    const auto tint = [&](const char* name, const char* property = "tint") {
        QQuickItem* item = view.findShown(QString::fromLatin1(name));
        EXPECT_TRUE(item) << name;
        return item ? item->property(property).value<QColor>().rgba() : QRgb(0);
    };
    // The search tab: the chips.
    form->chooseTab(MusicPanelForm::SearchTab);
    test::spinFor(200);
    EXPECT_EQ(tint("category:ir"), palette);
    // The queue tab: the badge on its tab and the coming rows' play buttons.
    form->chooseTab(MusicPanelForm::QueueTab);
    test::spinFor(300);
    EXPECT_EQ(tint("queueBadge", "color"), palette);
    EXPECT_EQ(tint("playButton"), palette);

    // As drawn: the selected tab's icon and a row's play button are the palette's colour.
    const QImage shot = view.grab("music_panel_red_cover.png");
    // Counts the pixels of an item that are nearer to the palette's colour and those nearer to the
    // cover's. The rectangle is in logical units and the picture in device pixels, so at a ratio
    // of 2 a top edge at 100 starts at row 200.
    const auto closest = [&](QQuickItem* item) {
        const QRectF r = test::Scene::sceneRect(item);
        const qreal dpr = shot.devicePixelRatio();
        int toPalette = 0, toCover = 0;
        for (int y = int(r.top() * dpr); y < int(r.bottom() * dpr); ++y)
            for (int x = int(r.left() * dpr); x < int(r.right() * dpr); ++x) {
                const QRgb px = shot.pixel(x, y);
                const int p = test::colourDistance(px, palette);
                const int c = test::colourDistance(px, coverColour.rgba());
                // A pixel more than 40 away from both colours belongs to neither, such as the
                // background or a symbol on the button, and is left out of the counts.
                if (std::min(p, c) > 40) continue;
                (p < c ? toPalette : toCover)++;
            }
        return std::make_pair(toPalette, toCover);
    };
    QQuickItem* play = view.findShown("playButton");
    ASSERT_TRUE(play);
    const auto [rowPalette, rowCover] = closest(play);
    // More than 20 matching pixels rule out a few blended edge pixels passing for the button's
    // fill. The zero below it is strict: not one pixel of the row's button may lean to the cover's
    // colour.
    EXPECT_GT(rowPalette, 20);
    EXPECT_EQ(rowCover, 0);
    // The same count on the now-playing button must find the cover's colour, which also shows that
    // the method can detect it and that the zero above means something.
    const auto [nowPalette, nowCover] = closest(view.find("panelPlayPause"));
    EXPECT_GT(nowCover, 20);
}

// Where the panel is too short for the volume row (the 1280 x 720 and 1000 x 500 windows'
// dialogs), the volume stays on screen beside the position bar: the keys and the pointer reach
// it and it sets the volume.
TEST(MusicPanelView, AShortPanelKeepsTheVolumeAtHand) {
    Rig rig;
    rig.prefs.setValue("music.volume", 0.5);
    View view(kPanelAsDialog, rig.music.get());
    ASSERT_TRUE(view.window);
    // Keyboard focus and key presses need an active window, and being exposed is not enough for
    // that.
    view.window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.window));
    auto* form = view.find("panel")->findChild<MusicPanelForm*>("musicPanelForm");
    ASSERT_TRUE(form);
    rig.local().playList({rig.track("1", true), rig.track("2", false)}, 0);
    ASSERT_TRUE(waitUntil([&] { return rig.local().status() == LocalMusicStatus::playing; }));
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(1000, 500)}) {
        SCOPED_TRACE(size.width());
        view.window->resize(size);
        ASSERT_TRUE(waitUntil([&] { return view.window->size() == size; }));
        test::spinFor(400);
        // Looked up anew for each size, so the checks follow whatever the layout shows at that
        // height.
        QQuickItem* slider = view.find("panelVolume");
        QQuickItem* mute = view.find("panelMute");
        ASSERT_TRUE(slider && mute);
        // The fit's name in the message tells which layout the panel had chosen when the control
        // was hidden.
        EXPECT_TRUE(slider->isVisible()) << form->fitName().toStdString();
        EXPECT_TRUE(mute->isVisible()) << form->fitName().toStdString();
        // A hidden slider has already been reported, and the key and pointer steps below could not
        // work on it, so the next size is tried.
        if (!slider->isVisible()) continue;
        const QRectF panel = test::Scene::sceneRect(view.find("panel"));
        const QRectF at = test::Scene::sceneRect(slider);
        // Visible alone is not enough: the slider could stick out of the panel or be squeezed. It
        // has to lie wholly inside and be at least 80 wide.
        EXPECT_TRUE(panel.contains(at));
        EXPECT_GE(at.width(), 80);
        // The keys: Tab reaches it, the arrows move it.
        ASSERT_TRUE(test::tabTo(view.window, "panelVolume"));
        // The volume is in the middle of its range here, so two key presses can move it in either
        // direction without hitting an end. The check asks for a change, not for its direction.
        const double before = rig.local().volume();
        test::pressKey(view.window, Qt::Key_Left);  // right to left: Left raises
        test::pressKey(view.window, Qt::Key_Left);
        EXPECT_NE(rig.local().volume(), before);
        // The pointer: a click near the quiet end lowers it.
        const QPointF quiet(at.right() - 10, at.center().y());
        QTest::mouseClick(view.window, Qt::LeftButton, {}, quiet.toPoint());
        EXPECT_TRUE(waitUntil([&] { return rig.local().volume() < 0.3; }));
        // The click left the volume low. Setting it back gives the next window size the same
        // starting point.
        rig.local().setVolume(0.5);
        // The mute button still mutes.
        ASSERT_TRUE(test::tabTo(view.window, "panelMute"));
        // The first press mutes and the second unmutes, so the round ends with sound on, as the
        // next size expects.
        test::pressKey(view.window, Qt::Key_Return);
        EXPECT_TRUE(rig.local().muted());
        test::pressKey(view.window, Qt::Key_Return);
        EXPECT_FALSE(rig.local().muted());
        // The size is part of the file name, so the three rounds do not overwrite each other's
        // picture.
        view.grab(
            QStringLiteral("music_panel_volume_%1x%2.png").arg(size.width()).arg(size.height()));
    }
}

}  // namespace
}  // namespace quillarene
