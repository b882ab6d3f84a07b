// The music panel as the home screen opens it, a dialog 24 from every edge of the window, at
// the three window sizes: its spinners, the query field's icon, the chip rows inside the
// panel's inset and the results shown beside a playing track; and the gallery of those states.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cmath>

#include "base/preferences.h"
#include "features/music_views/music_panel_form.h"
#include "music/agent_music.h"
#include "qml/qml_engine.h"
#include "support/scripted_player.h"
#include "support/throwaway_tls.h"
#include "support/tls_http_server.h"
#include "support/wait.h"
#include "ui/contrast_check.h"
#include "ui/music_views/cover_png.h"
#include "ui/scene.h"
#include "ui/style/palette_scope.h"

namespace quillarene {
namespace {

using test::Scene;
using test::waitUntil;

QByteArray coverPng() {
    return test::coverPng(QColor(40, 200, 255), QColor(30, 40, 160), QColor(255, 240, 200), 26);
}

QByteArray stations(int count) {
    QJsonArray list;
    for (int i = 1; i <= count; ++i)
        list << QJsonObject{{"stationuuid", QStringLiteral("s%1").arg(i)},
                            {"name", QStringLiteral("رادیو شمارهٔ %1").arg(i)},
                            {"url_resolved", QStringLiteral("https://stream.test/ok/s%1").arg(i)},
                            {"codec", "MP3"},
                            {"lastcheckok", 1},
                            {"hls", 0},
                            {"country", "Iran"},
                            {"tags", "pop"}};
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// A music service whose radio directory lists ten stations, or, while `hang` is set, answers
// so slowly that the list never arrives; the other catalogues fail at once.
struct Rig {
    bool hang = false;
    test::TlsHttpServer radio{[this](const QByteArray& path) {
        test::TlsHttpServer::Answer a;
        if (path.startsWith("/cover/")) {
            a.body = coverPng();
        } else if (path.startsWith("/json/stations/search")) {
            a.body = stations(10);
            if (hang) a.dripMs = 600000;
        } else {
            a.status = 404;
        }
        return a;
    }};
    MemoryPreferences prefs;
    std::unique_ptr<AgentMusic> music = [this] {
        MusicSetup setup;
        setup.player = std::make_unique<test::ScriptedPlayer>();
        setup.extraCa = {test::ThrowawayTls::instance().authority};
        setup.endpoints.radioMirrors = QStringList(5, radio.url(QString()));
        setup.endpoints.audiusDiscovery = QStringLiteral("https://127.0.0.1:1");
        setup.endpoints.jamendoHost = QStringLiteral("127.0.0.1:1");
        return std::make_unique<AgentMusic>(
            false, prefs, [] { return true; }, std::move(setup));
    }();

    LocalMusicController& local() { return *music->local(); }
    // A track that plays, or with "hang" one that never gets ready.
    void play(const char* how = "ok") {
        auto t = std::make_shared<const MusicTrack>(
            MusicSource::audius, "t1", QStringLiteral("شب‌های تهران — Night Drive"),
            QStringLiteral("Artist"), QStringLiteral("https://stream.test/%1/t1").arg(how),
            std::optional<QString>(radio.url("/cover/t1")), 245, false);
        local().playList({t}, 0);
        const auto want =
            QByteArray(how) == "hang" ? LocalMusicStatus::loading : LocalMusicStatus::playing;
        ASSERT_TRUE(waitUntil([&] { return local().status() == want; }));
    }
};

const QByteArray kDialog = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    id: root
    property AgentMusic music
    color: Theme.background
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.darker(Theme.accent, 2.6) }
            GradientStop { position: 1; color: Theme.background }
        }
    }
    MusicPanelDialog {
        id: dialog
        music: root.music
    }
    Component.onCompleted: dialog.open()
}
)";

const QByteArray kIsland = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    id: root
    property AgentMusic music
    color: Theme.background
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    MusicIsland {
        objectName: "island"
        anchors.centerIn: parent
        music: root.music
    }
}
)";

// A window of `size` with the panel opened over it (or another scene).
struct Window {
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;

    Window(AgentMusic* music, QSize size, const QByteArray& qml = kDialog,
           ThemeId theme = ThemeId::hubDark) {
        AnimatedPaletteScope::application().show(theme);
        useQmlModule(engine);
        QQmlComponent component(&engine);
        component.setData(qml, QUrl("qrc:/gallery/MusicPanelWindow.qml"));
        root.reset(component.createWithInitialProperties({{"music", QVariant::fromValue(music)},
                                                          {"width", size.width()},
                                                          {"height", size.height()}}));
        if (!root) ADD_FAILURE() << component.errorString().toStdString();
        window = qobject_cast<QQuickWindow*>(root.get());
        if (!window) return;
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        if (qml == kDialog) EXPECT_TRUE(waitUntil([&] { return find("musicPanel") != nullptr; }));
        test::spinFor(600);
    }
    ~Window() {
        root.reset();
        AnimatedPaletteScope::application().show(ThemeId::hubDark);
    }
    QQuickItem* find(const QString& name) const {
        return window ? Scene::findItem(window->contentItem(), name) : nullptr;
    }
    MusicPanelForm* form() const {
        QQuickItem* panel = find("musicPanel");
        return panel ? panel->findChild<MusicPanelForm*>("musicPanelForm") : nullptr;
    }
    QImage grab(const QString& state) {
        test::spinFor(700);
        const QString dir = QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery");
        QDir().mkpath(dir);
        QImage image = window->grabWindow();
        image.save(dir + QStringLiteral("/music-panel-%1-%2x%3.png")
                             .arg(state)
                             .arg(window->width())
                             .arg(window->height()));
        return image;
    }
};

const QSize kSizes[] = {{1920, 1080}, {1280, 720}, {1000, 500}};

QString sizeName(QSize s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }

QString typeName(const QObject* o) {
    QString name = QString::fromLatin1(o->metaObject()->className());
    const int cut = name.indexOf(QLatin1String("_QML"));
    return cut > 0 ? name.left(cut) : name;
}

// Every item under `from` in the visual tree: a list's rows have no QObject parent.
QList<QQuickItem*> itemsUnder(QQuickItem* from) {
    QList<QQuickItem*> all;
    for (QQuickItem* child : from->childItems()) all << child << itemsUnder(child);
    return all;
}

// The part of an item that is drawn: its rectangle in the window, cut by every item above it
// that clips.
QRectF drawnRect(QQuickItem* item) {
    QRectF r = Scene::sceneRect(item);
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem())
        if (up->clip()) r &= Scene::sceneRect(up);
    return r;
}

// Pixels near `colour` on the ring of `radius` (give or take `band`) about the centre of
// `area`.
int ringPixelsNear(const QImage& image, const QRectF& area, double radius, double band,
                   QColor colour, int within) {
    const qreal dpr = image.devicePixelRatio();
    const QRect box = QRectF(area.topLeft() * dpr, area.size() * dpr).toAlignedRect();
    const QPointF c = area.center() * dpr;
    int n = 0;
    for (int y = std::max(0, box.top()); y <= std::min(image.height() - 1, box.bottom()); ++y)
        for (int x = std::max(0, box.left()); x <= std::min(image.width() - 1, box.right()); ++x) {
            const double d = std::hypot(x + 0.5 - c.x(), y + 0.5 - c.y()) / dpr;
            if (std::abs(d - radius) <= band &&
                test::colourDistance(image.pixel(x, y), colour.rgb()) <= within)
                ++n;
        }
    return n;
}

// The results spinner and the island's disc spinner are the kit's accent ring: 26 x 26 and
// over the whole disc, stroke 2.4, in the accent of the view they turn in, and drawn visibly
// in it.
TEST(MusicPanelFit, TheSpinnersAreTheKitsAccentRing) {
    Rig rig;
    rig.hang = true;
    ASSERT_NO_FATAL_FAILURE(rig.play("hang"));
    Window panelWindow(rig.music.get(), {1280, 720});
    Window islandWindow(rig.music.get(), {640, 200}, kIsland);
    ASSERT_TRUE(panelWindow.window && islandWindow.window);
    ASSERT_TRUE(
        waitUntil([&] { return panelWindow.form()->resultsState() == QLatin1String("spinner"); }));
    test::spinFor(400);
    struct Case {
        const char* name;
        Window* in;
        const char* view;
        double side;
    };
    const Case cases[] = {{"resultsSpinner", &panelWindow, "musicPanel", 26},
                          {"islandSpinner", &islandWindow, "island", 54 + 6}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QQuickItem* view = k.in->find(k.view);
        ASSERT_TRUE(view);
        QQuickItem* spinner = Scene::findItem(view, k.name);
        ASSERT_TRUE(spinner);
        EXPECT_TRUE(spinner->isVisible());
        EXPECT_EQ(typeName(spinner), "Spinner");
        EXPECT_DOUBLE_EQ(spinner->width(), k.side);
        EXPECT_DOUBLE_EQ(spinner->height(), k.side);
        EXPECT_DOUBLE_EQ(spinner->property("stroke").toDouble(), 2.4);
        const QColor accent = view->property("accent").value<QColor>();
        EXPECT_EQ(spinner->property("color").value<QColor>().rgba(), accent.rgba());
        // Its arc is drawn in the accent on the ring it turns on, plain to see there: a good
        // share of a quarter of that ring.
        const QImage image = k.in->window->grabWindow();
        const double radius = k.side / 2 - 1;
        EXPECT_GE(ringPixelsNear(image, Scene::sceneRect(spinner), radius, 1, accent, 45),
                  int(radius * 0.8));
    }
}

// The query field's search icon stands in front of the query: on the right of the field, with
// the hint and the typed text kept clear of it.
TEST(MusicPanelFit, TheSearchIconIsInFrontOfTheQuery) {
    Rig rig;
    Window w(rig.music.get(), {1280, 720});
    QQuickItem* field = w.find("queryField");
    ASSERT_TRUE(field);
    QQuickItem* icon = nullptr;
    for (QQuickItem* i : itemsUnder(field))
        if (typeName(i) == QLatin1String("Icon")) icon = i;
    ASSERT_TRUE(icon);
    const QRectF f = Scene::sceneRect(field);
    const QRectF i = Scene::sceneRect(icon);
    EXPECT_GT(i.center().x(), f.center().x());
    EXPECT_TRUE(f.contains(i));
    EXPECT_LE(f.right() - i.right(), 16);
    // The text runs up to the icon and no further; on the far side it keeps a small margin.
    const double textRight = f.right() - field->property("rightPadding").toDouble();
    const double textLeft = f.left() + field->property("leftPadding").toDouble();
    EXPECT_LE(textRight, i.left());
    EXPECT_GE(textRight, i.left() - 12);
    EXPECT_LE(textLeft - f.left(), 16);
}

// Every chip of the source and category rows is drawn inside the panel's inset; the row scrolls
// to show its last chip whole.
TEST(MusicPanelFit, TheChipsStayInsideThePanelsInset) {
    Rig rig;
    for (QSize size : kSizes) {
        SCOPED_TRACE(sizeName(size).toStdString());
        Window w(rig.music.get(), size);
        QQuickItem* panel = w.find("musicPanel");
        ASSERT_TRUE(panel);
        ASSERT_TRUE(waitUntil([&] { return w.find("category:hiphop") != nullptr; }));
        const QRectF p = Scene::sceneRect(panel);
        const QRectF inset = p.adjusted(16, 0, -16, 0);
        for (const char* rowName : {"sourceChips", "categoryChips"}) {
            SCOPED_TRACE(rowName);
            auto* row = w.find(rowName);
            ASSERT_TRUE(row);
            const auto check = [&] {
                int drawn = 0;
                for (QQuickItem* chip : itemsUnder(row)) {
                    if (!chip->objectName().contains(':') || !chip->isVisible()) continue;
                    const QRectF r = drawnRect(chip);
                    if (r.isEmpty()) continue;
                    ++drawn;
                    EXPECT_GE(r.left(), inset.left() - 0.5) << chip->objectName().toStdString();
                    EXPECT_LE(r.right(), inset.right() + 0.5) << chip->objectName().toStdString();
                }
                EXPECT_GT(drawn, 0);
            };
            check();
            // The far end of the row: its last chip shows whole.
            QMetaObject::invokeMethod(row, "positionViewAtEnd");
            test::spinFor(100);
            check();
        }
        auto* last = w.find("category:hiphop");
        const QRectF r = drawnRect(last);
        EXPECT_NEAR(r.width(), last->width(), 0.5);
        w.grab(QStringLiteral("chips-end"));
    }
}

// With a track playing, the results show at every window size: the body keeps room for the
// query, the chips and at least two whole result rows, and the rows are drawn inside the panel.
TEST(MusicPanelFit, WithATrackPlayingTheResultsShowAtEverySize) {
    Rig rig;
    ASSERT_NO_FATAL_FAILURE(rig.play());
    for (QSize size : kSizes) {
        SCOPED_TRACE(sizeName(size).toStdString());
        Window w(rig.music.get(), size);
        ASSERT_TRUE(waitUntil([&] { return w.form()->resultRows().size() == 10; }, 10000));
        test::spinFor(300);
        QQuickItem* panel = w.find("musicPanel");
        QQuickItem* body = w.find("searchTab")->parentItem();
        QQuickItem* list = w.find("resultList");
        ASSERT_TRUE(panel && body && list);
        EXPECT_TRUE(list->isVisible());
        EXPECT_TRUE(w.find("nowPlaying")->isVisible());
        const QRectF p = Scene::sceneRect(panel);
        EXPECT_LE(Scene::sceneRect(body).bottom(), p.bottom() + 0.5);
        int whole = 0;
        for (QQuickItem* row : itemsUnder(list)) {
            if (typeName(row) != QLatin1String("MusicTrackTile") || !row->isVisible()) continue;
            const QRectF r = drawnRect(row);
            if (r.height() >= row->height() - 0.5 && p.contains(r)) ++whole;
        }
        EXPECT_GE(whole, 2) << "body " << body->height();
    }
}

TEST(MusicPanelFit, Gallery) {
    for (QSize size : kSizes) {
        SCOPED_TRACE(sizeName(size).toStdString());
        {
            // Opening: the radio list on its way.
            Rig rig;
            rig.hang = true;
            Window w(rig.music.get(), size);
            ASSERT_TRUE(
                waitUntil([&] { return w.form()->resultsState() == QLatin1String("spinner"); }));
            w.grab(QStringLiteral("loading"));
        }
        Rig rig;
        {
            Window w(rig.music.get(), size);
            ASSERT_TRUE(waitUntil([&] { return w.form()->resultRows().size() == 10; }, 10000));
            w.grab(QStringLiteral("results"));
        }
        {
            ASSERT_NO_FATAL_FAILURE(rig.play());
            Window w(rig.music.get(), size);
            ASSERT_TRUE(waitUntil([&] { return w.form()->resultRows().size() == 10; }, 10000));
            ASSERT_TRUE(waitUntil(
                [&] {
                    return rig.music->coverCache()->peek(rig.radio.url("/cover/t1")).has_value();
                },
                15000));
            w.grab(QStringLiteral("playing"));
            // A track on its way: the island's disc and the panel's list both wait.
            rig.hang = true;
            ASSERT_NO_FATAL_FAILURE(rig.play("hang"));
            w.form()->chooseSource(int(MusicSource::radio));
            w.grab(QStringLiteral("track-loading"));
        }
    }
}

// The light theme at the three sizes: the results, then a playing track on each tab, every
// text standing out from what lies behind it.
TEST(MusicPanelFit, LightGallery) {
    const auto readable = [](Window& w, const QString& state) {
        SCOPED_TRACE(state.toStdString());
        w.grab(state + QStringLiteral("-light"));
        for (const test::LowContrast& low : test::findLowContrast(w.window))
            ADD_FAILURE() << low.describe().toStdString();
    };
    for (QSize size : kSizes) {
        SCOPED_TRACE(sizeName(size).toStdString());
        Rig rig;
        {
            Window w(rig.music.get(), size, kDialog, ThemeId::hubLight);
            ASSERT_TRUE(waitUntil([&] { return w.form()->resultRows().size() == 10; }, 10000));
            readable(w, QStringLiteral("results"));
        }
        ASSERT_NO_FATAL_FAILURE(rig.play());
        rig.local().pause();
        ASSERT_TRUE(waitUntil([&] { return rig.local().status() == LocalMusicStatus::paused; }));
        Window w(rig.music.get(), size, kDialog, ThemeId::hubLight);
        ASSERT_TRUE(waitUntil([&] { return w.form()->resultRows().size() == 10; }, 10000));
        ASSERT_TRUE(waitUntil(
            [&] { return rig.music->coverCache()->peek(rig.radio.url("/cover/t1")).has_value(); },
            15000));
        readable(w, QStringLiteral("playing"));
        w.form()->chooseTab(MusicPanelForm::QueueTab);
        readable(w, QStringLiteral("queue"));
        w.form()->chooseTab(MusicPanelForm::KeysTab);
        readable(w, QStringLiteral("keys"));
    }
}

}  // namespace
}  // namespace quillarene
