// The dashboard page on the virtual display: a real controller against the fake hub and cloud,
// the dashboard's feeds over a scripted sampler, pictures and item trees for the gallery.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTextStream>

#include "core/catalogue/featured_games.h"
#include "features/dashboard/dashboard_form.h"
#include "features/dashboard/dashboard_painters.h"
#include "features/dashboard/dashboard_services.h"
#include "features/dashboard/dashboard_texts.h"
#include "game_share/library/launch_list.h"
#include "qml/qml_engine.h"
#include "support/fake_process_runner.h"
#include "support/lock_activity.h"
#include "support/signin_rig.h"
#include "support/wait.h"
#include "ui/cover_check.h"
#include "ui/scene.h"

namespace quillarene {
namespace {

using test::CloudAnswer;
using test::spinFor;
using test::waitUntil;

// Stands in for the network probe. It calls done before collect returns, with the same figures on
// every call, so no test waits for a real measurement and the network numbers stay put while a
// test changes the sampler. One of 20 lost under "net" is a 5 percent loss; "gw" loses none of its
// 4.
class QuietProbe final : public TelemetryExtra {
public:
    void collect(QObject*, std::function<void(std::optional<QJsonObject>)> done) override {
        done(QJsonObject{{"rx", 2500000},
                         {"tx", 400000},
                         {"gw", QJsonObject{{"ms", 3}, {"sent", 4}, {"lost", 0}}},
                         {"net", QJsonObject{{"ms", 88}, {"sent", 20}, {"lost", 1}}}});
    }
};

// What the fake runner prints for the hardware query. The gallery test expects the processor row
// to be built from the first three fields: the cpu name, then 8 cores and 16 threads as "8C/16T".
// ramBytes is 32 × 1024³, that is 32 GiB.
const QByteArray kHardware =
    R"({"cpu":"AMD Ryzen 7 5800X 8-Core Processor","cores":8,"threads":16,"ramBytes":34359738368,"os":"Microsoft Windows 11 Pro"})";

// Writes one line per shown item, indented two spaces per level: class, object name, scene
// rectangle, text. A hidden item ends its branch, so nothing below it is listed. Children come in
// childItems order, which can differ from the drawing order when z values are set.
void dumpTree(QQuickItem* item, QTextStream& out, int depth) {
    if (!item->isVisible()) return;
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    out << QString(depth * 2, ' ') << item->metaObject()->className();
    if (!item->objectName().isEmpty()) out << " #" << item->objectName();
    // int() drops the fraction, so an item at 10.9 is written as 10 and two neighbours may look a
    // pixel apart or overlapped in the dump though they meet on the screen.
    out << " [" << int(r.x()) << "," << int(r.y()) << " " << int(r.width()) << "x"
        << int(r.height()) << "]";
    const QVariant text = item->property("text");
    if (text.isValid() && !text.toString().isEmpty()) out << " \"" << text.toString() << "\"";
    out << "\n";
    for (QQuickItem* child : item->childItems()) dumpTree(child, out, depth + 1);
}

// Holds the rig, the services and one window at a time. A test sets up what the controller should
// know, calls show(), then gives the form its Steam and item sources, because the form exists only
// once the window has been built.
class DashboardScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.start());
        // Four news items joined by hand into one JSON array; the comma goes before every item but
        // the first, so the array has no trailing comma.
        QByteArray items = "{\"items\":[";
        for (int i = 1; i <= 4; ++i)
            items += (i > 1 ? "," : "") + QByteArray("{\"type\":\"NEWS\",\"title\":\"خبر شمارهٔ ") +
                     QByteArray::number(i) + "\",\"excerpt\":\"خلاصهٔ خبر\"}";
        items += "]}";
        // The answers are in place before the services are built, so a request made as soon as the
        // page opens already finds them. Stories and banners answer with empty arrays, which
        // leaves the news as the cloud's only content here.
        rig.cloud.answer("GET", "/content?take=10", CloudAnswer::json(200, items));
        rig.cloud.answer("GET", "/stories", CloudAnswer::json(200, "[]"));
        rig.cloud.answer("GET", "/promo-banners", CloudAnswer::json(200, "[]"));
        runner.setFallback(ProcessResult{true, false, 0, kHardware, {}});

        // Ownership of the sampler moves into the PerfMonitor two lines down. The raw pointer kept
        // here lets a test change the readings afterwards, and it is valid only as long as
        // services lives.
        auto s = std::make_unique<MemorySystemSampler>(SystemSample{37, 52, 32768, 100, 500, 7300});
        sampler = s.get();
        auto perf =
            std::make_unique<PerfMonitor>(std::move(s), std::make_unique<QuietProbe>(), rig.clock);
        services = std::make_unique<DashboardServices>(
            std::make_unique<HardwareReader>(rig.dir.filePath("hardware.json"), rig.clock, runner),
            std::move(perf), std::make_unique<NewsFeed>(rig.clock));
    }
    void TearDown() override {
        // The window goes first: its QML holds a plain pointer to the services, so they have to
        // outlive it.
        root.reset();
        services.reset();
        // The palette belongs to the application, not to this fixture, so a test that ended in the
        // light theme would otherwise pass it on to the next one.
        AnimatedPaletteScope::application().show(ThemeId::hubDark);
    }

    // Builds a fresh window of the given size and may be called again within a test. The old
    // window is destroyed first, so item pointers taken from it, as well as window and form, are
    // dead until the new ones are set. A failed ASSERT leaves only this function, which is why
    // callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void show(QSize size) {
        root.reset();
        useQmlModule(engine);
        QQmlComponent component(&engine);
        // The scene turns the page's signals into properties that a test can read from root.
        // launched is replaced through concat rather than pushed into, since changing an array in
        // place raises no change signal. The margins of 24 on both sides make the page 48 px
        // narrower than the window, and mirroring is inherited by everything inside.
        component.setData(R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    id: root
    required property AgentController controller
    required property DashboardServices services
    property bool pageShown: true
    property int libraryOpened: 0
    property var launched: []
    color: Theme.background
    Item {
        anchors.fill: parent
        anchors.margins: 24
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        DashboardScreen {
            anchors.fill: parent
            visible: root.pageShown
            controller: root.controller
            artLibrary: null
            services: root.services
            onLaunchRequested: itemId => root.launched = root.launched.concat([itemId])
            onLibraryRequested: root.libraryOpened++
        }
    }
})",
                          QUrl(QStringLiteral("qrc:/gallery/DashboardScene.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // Both properties are declared required, so they must be supplied at creation; setting
        // them afterwards would be too late and the creation would fail.
        root.reset(component.createWithInitialProperties(
            {{"controller", QVariant::fromValue(rig.c())},
             {"services", QVariant::fromValue(services.get())}}));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        window = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_TRUE(window);
        window->resize(size);
        window->show();
        // Nothing is rendered before the window is exposed, so paint counts and grabbed pictures
        // mean something only from here on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        form = root->findChild<DashboardForm*>();
        ASSERT_TRUE(form);
        spinFor(600);
    }

    QQuickItem* find(const QString& name) const {
        return test::Scene::findItem(window->contentItem(), name);
    }

    // Saves the picture and the item tree under one stem, so that the two can be read side by
    // side: "plain-1280-dark" gives dashboard-plain-1280-dark.png and
    // dashboard-plain-1280-dark.tree.txt. Files from an earlier run are overwritten.
    void picture(const QString& name) {
        const QString dir = QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery");
        QDir().mkpath(dir);
        spinFor(300);
        window->grabWindow().save(dir + "/dashboard-" + name + ".png");
        QFile file(dir + "/dashboard-" + name + ".tree.txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QTextStream out(&file);
        dumpTree(window->contentItem(), out, 0);
    }

    // The order of these members matters, as they are destroyed from the last to the first: the
    // rig and the runner, which the services are built on, must outlive them, and the engine must
    // outlive the root object it created.
    test::SigninRig rig;
    test::FakeProcessRunner runner;
    MemorySystemSampler* sampler = nullptr;
    std::unique_ptr<DashboardServices> services;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
    DashboardForm* form = nullptr;
};

TEST_F(DashboardScreenTest, GalleryWithAndWithoutSteamAndWeather) {
    // The ids come from the catalogue, so the installed items below match featured games whatever
    // the ids are. Index 4 needs a catalogue of at least five entries.
    const qint64 dota = featuredGames().at(0).appId;
    const qint64 portal = featuredGames().at(4).appId;
    struct State {
        const char* name;
        bool steam;
        bool weather;
    };
    // The hub never takes weather back, so the state without it comes first.
    const State states[] = {{"plain", false, false}, {"steam-weather", true, true}};
    // Two states, three sizes and two themes make twelve pictures. Less the 48 px of margins, the
    // pages are 1872, 1232 and 952 px wide, so the first two get the wide layout and the last one
    // the stacked layout.
    const std::pair<QSize, const char*> sizes[] = {
        {{1920, 1080}, "1920"}, {{1280, 720}, "1280"}, {{1000, 720}, "narrow"}};
    const std::pair<ThemeId, const char*> themes[] = {{ThemeId::hubDark, "dark"},
                                                      {ThemeId::hubLight, "light"}};
    rig.hub.sendSigned("state",
                       {{"mode", "active"}, {"cust", "سارا"}, {"gn", "گیم‌نت آرش"}});
    // The state message arrives over the event loop. Without this wait the greeting could still
    // lack the name that the checks below expect at its end.
    ASSERT_TRUE(waitUntil([&] { return rig.c()->customerName() == "سارا"; }));
    for (const State& st : states) {
        HubConfig config;
        if (st.weather) {
            config.wx = test::sunnyTehran(rig.clock.now());
        }
        rig.c()->onConfig(config);
        for (const auto& [size, sizeName] : sizes) {
            ASSERT_NO_FATAL_FAILURE(show(size));
            DashboardSteam steam{true, true, true, "gamer42"};
            steam.hasKey = true;
            steam.savedInCloud = true;
            form->setSteamSource([&] { return st.steam ? steam : DashboardSteam{}; });
            form->setItemSource([&] {
                LaunchItem a{"steam:570", "Dota 2", "steam://rungameid/570"};
                a.steamAppId = dota;
                LaunchItem b{"steam:620", "Portal 2", "steam://rungameid/620"};
                b.steamAppId = portal;
                return QList<LaunchItem>{a, b};
            });
            // The sources were set after the page was built, so the clock moves one second for the
            // page's own rebuild to take them in. The slides and the hardware arrive separately,
            // hence the two waits.
            rig.clock.advance(1000);
            ASSERT_TRUE(waitUntil([&] { return form->slideCount() == 10; }));
            ASSERT_TRUE(waitUntil([&] { return services->hardware().has_value(); }));
            rig.clock.advance(6000);
            spinFor(300);
            EXPECT_EQ(find("steamRow")->isVisible(), st.steam);
            EXPECT_EQ(find("dashWeather")->isVisible(), st.weather);
            EXPECT_EQ(find("dashNoWeather")->isVisible(), !st.weather);
            EXPECT_EQ(find("dashGreeting")->property("text").toString(), form->greeting());
            EXPECT_TRUE(form->greeting().endsWith("، سارا"));
            EXPECT_EQ(find("hw:" + texts::dashCpu)->property("text").toString(),
                      "AMD Ryzen 7 5800X 8-Core Processor · 8C/16T");
            // Wide from 1050 up: stacked cards take the page's whole width.
            EXPECT_EQ(form->wide(), size.width() - 48 >= 1050);
            // In the stacked layout the hero is exactly as wide as the page; in the wide layout it
            // must not be, since it shares the row.
            QQuickItem* hero = find("newsHero");
            EXPECT_EQ(hero->width() == form->pageWidth(), !form->wide());
            for (const auto& [theme, themeName] : themes) {
                AnimatedPaletteScope::application().show(theme);
                spinFor(400);
                picture(QStringLiteral("%1-%2-%3").arg(st.name, sizeName, themeName));
            }
            // Back to dark before the next window opens, so that every size starts from the same
            // palette.
            AnimatedPaletteScope::application().show(ThemeId::hubDark);
        }
    }
}

TEST_F(DashboardScreenTest, GalleryOfTheSteamCardInItsStates) {
    // One row of the table: the source to feed in, then what the card must show for it. The
    // connect and settings buttons vary independently: "open-signed-out" has both, "closed" has
    // only connect.
    struct State {
        const char* name;
        DashboardSteam steam;
        QString title;
        QString subtitle;
        bool connect;
        QString settings;  // the settings button's label, empty when it is not shown
    };
    DashboardSteam signedIn{true, true, true, "gamer42"};
    signedIn.hasKey = true;
    signedIn.savedInCloud = true;
    DashboardSteam restoring{true, true, false};
    restoring.restoring = true;
    restoring.hasKey = true;
    DashboardSteam openSignedOut{true, true, false};
    openSignedOut.hasKey = true;
    openSignedOut.savedHere = true;
    const DashboardSteam closed{true, false, false};
    const State states[] = {
        {"signed-in", signedIn, texts::dashSteamSignedIn, "gamer42", false, texts::dashSteamSecure},
        {"restoring", restoring, texts::dashSteamRestoring, texts::dashSteamRestoringSub, false,
         texts::dashSteamSecure},
        {"open-signed-out", openSignedOut, texts::dashSteamOff, texts::dashSteamOpenSignedOut, true,
         texts::dashSteamManage},
        {"closed", closed, texts::dashSteamOff, texts::dashSteamSignInHint, true, {}}};
    const QString dir = QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery");
    QDir().mkpath(dir);
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 720)}) {
        ASSERT_NO_FATAL_FAILURE(show(size));
        for (const State& st : states) {
            // The states change in place on one window, without advancing the rig's clock: the
            // card has to follow its new source within the 400 ms below.
            form->setSteamSource([&] { return st.steam; });
            spinFor(400);
            QQuickItem* card = find("dashSteamCard");
            ASSERT_TRUE(card && card->isVisible()) << st.name;
            const QRectF box = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
            EXPECT_EQ(find("dashSteamTitle")->property("text").toString(), st.title) << st.name;
            EXPECT_EQ(find("dashSteamSubtitle")->property("text").toString(), st.subtitle)
                << st.name;
            EXPECT_EQ(find("dash-steam-connect")->isVisible(), st.connect) << st.name;
            QQuickItem* settings = find("dash-steam-settings");
            EXPECT_EQ(settings->isVisible(), !st.settings.isEmpty()) << st.name;
            if (settings->isVisible())
                EXPECT_EQ(settings->property("label").toString(), st.settings) << st.name;
            // Every line and button sits inside the card.
            for (const char* part : {"dashSteamTitle", "dashSteamSubtitle", "dash-steam-status",
                                     "dash-steam-connect", "dash-steam-settings"}) {
                QQuickItem* item = find(QString::fromLatin1(part));
                // A hidden button may keep any old geometry, so only shown parts are measured.
                if (!item->isVisible()) continue;
                const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
                // Touching the card's edge still counts as inside, but a rectangle without width
                // or height is never contained, so a shown line that collapsed to nothing fails
                // here too.
                EXPECT_TRUE(box.contains(r)) << st.name << " " << part;
            }
            const QImage shot = window->grabWindow();
            // The grabbed image is in device pixels while the box is in logical ones. At a ratio
            // of 1.5 a card starting at 100 starts at 150 in the image. The crop is rounded
            // outwards to whole pixels, then widened by 8 on every side.
            const qreal dpr = shot.devicePixelRatio();
            shot.copy(QRectF(box.topLeft() * dpr, box.size() * dpr)
                          .toAlignedRect()
                          .adjusted(-8, -8, 8, 8))
                .save(dir + QStringLiteral("/dashboard-steam-card-%1-%2.png")
                                .arg(QLatin1String(st.name))
                                .arg(size.width()));
        }
    }
}

// The Steam card's buttons say all of their text in every state at the three window sizes:
// the action column grows with the widest label and the status column gives way.
TEST_F(DashboardScreenTest, TheSteamCardsButtonsSayAllOfTheirText) {
    DashboardSteam signedIn{true, true, true, "gamer42"};
    signedIn.hasKey = true;
    signedIn.savedInCloud = true;
    DashboardSteam openSignedOut{true, true, false};
    openSignedOut.hasKey = true;
    openSignedOut.savedHere = true;
    DashboardSteam busy{true, true, false};
    busy.hasKey = true;
    busy.busy = true;
    const DashboardSteam closed{true, false, false};
    const std::pair<const char*, DashboardSteam> states[] = {{"signed-in", signedIn},
                                                             {"open-signed-out", openSignedOut},
                                                             {"busy", busy},
                                                             {"closed", closed}};
    const QString dir = QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery");
    QDir().mkpath(dir);
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(1000, 500)}) {
        ASSERT_NO_FATAL_FAILURE(show(size));
        for (const auto& [name, steam] : states) {
            const std::string trace = std::string(name) + " " + std::to_string(size.width()) + "x" +
                                      std::to_string(size.height());
            SCOPED_TRACE(trace);
            form->setSteamSource([&] { return steam; });
            spinFor(400);
            // Each cut label is reported without ending the test, so one run names all of them in
            // all states and sizes.
            for (const test::Elision& cut : test::findElidedButtonTexts(window))
                ADD_FAILURE() << cut.describe().toStdString();
            QQuickItem* card = find("dashSteamCard");
            QQuickItem* connect = find("dash-steam-connect");
            QQuickItem* settings = find("dash-steam-settings");
            ASSERT_TRUE(card && connect && settings);
            // Checked before visibility is looked at, so the connect button must keep its minimum
            // width even in a state that hides it.
            EXPECT_GE(connect->width(), 158);
            const QRectF box = test::Scene::sceneRect(card);
            // Becomes the right edge of the button reaching furthest right. With no button shown
            // it stays at the card's left edge, and the title then only has to start inside the
            // card.
            qreal buttonsEnd = box.left();
            for (QQuickItem* button : {connect, settings}) {
                if (!button->isVisible()) continue;
                // Complements the elision check: a button squeezed below its implicit width fails
                // even if its text is not reported as truncated.
                EXPECT_GE(button->width(), button->implicitWidth())
                    << button->objectName().toStdString();
                const QRectF r = test::Scene::sceneRect(button);
                EXPECT_TRUE(box.contains(r)) << button->objectName().toStdString();
                buttonsEnd = std::max(buttonsEnd, r.right());
            }
            // The status lines keep to their column, clear of the buttons.
            EXPECT_GE(test::Scene::sceneRect(find("dashSteamTitle")).left(), buttonsEnd);
            const QImage shot = window->grabWindow();
            const qreal dpr = shot.devicePixelRatio();
            shot.copy(QRectF(box.topLeft() * dpr, box.size() * dpr)
                          .toAlignedRect()
                          .adjusted(-8, -8, 8, 8))
                .save(dir + QStringLiteral("/dashboard-steam-buttons-%1-%2x%3.png")
                                .arg(QLatin1String(name))
                                .arg(size.width())
                                .arg(size.height()));
        }
    }
}

// The date card beside the clock is drawn at the clock's scale: its tile, weekday and dates
// keep their own sizes, and only the whole block shrinks when the box is small.
TEST_F(DashboardScreenTest, TheDateCardKeepsItsSizesBesideTheClock) {
    HubConfig config;
    config.wx = test::sunnyTehran(rig.clock.now());
    rig.c()->onConfig(config);
    const QString dir = QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery");
    QDir().mkpath(dir);
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(1000, 500)}) {
        const std::string trace =
            std::to_string(size.width()) + "x" + std::to_string(size.height());
        SCOPED_TRACE(trace);
        ASSERT_NO_FATAL_FAILURE(show(size));
        QQuickItem* date = find("dashDate");
        QQuickItem* clock = find("dashClock");
        QQuickItem* box = find("clockWeather");
        ASSERT_TRUE(date && clock && box);
        ASSERT_TRUE(find("dashWeather")->isVisible());
        // The card's entrance ends at its full size.
        ASSERT_TRUE(waitUntil([&] { return date->property("lift").toDouble() == 1.0; }));
        // Width on the screen over the item's own width: a 200 px block drawn 160 px wide gives
        // 0.8. Measured before the entrance has ended, the card's scale would still be on its way,
        // hence the wait above.
        auto drawnScale = [](QQuickItem* item) {
            return test::Scene::sceneRect(item).width() / item->width();
        };
        const double clockScale = drawnScale(clock);
        EXPECT_NEAR(drawnScale(date), clockScale, 0.01);
        // Together with the tolerance above this bounds the date card as well: it can be drawn at
        // no less than 0.74 of its size.
        EXPECT_GE(clockScale, 0.75);
        // Clock and card both stand inside the box.
        const QRectF inside = test::Scene::sceneRect(box);
        EXPECT_TRUE(inside.contains(test::Scene::sceneRect(date)));
        EXPECT_TRUE(inside.contains(test::Scene::sceneRect(clock)));

        // The box in view, for the gallery.
        QQuickItem* page = find("dashboardPage");
        auto* content = page->property("contentItem").value<QQuickItem*>();
        const double top = box->mapToItem(content, QPointF(0, 0)).y();
        // Scrolls the box to 8 px below the top, held within the page's range. With the box at
        // 900, content 1200 high and a view of 450, the wish is 892 but the limit 750 wins. A box
        // at the very top, or content shorter than the view, gives a negative value and so 0.
        page->setProperty(
            "contentY", std::max(0.0, std::min(top - 8, page->property("contentHeight").toDouble() -
                                                            page->height())));
        spinFor(300);
        // Measured again because scrolling has moved the box; the rectangle taken before would
        // crop the wrong place.
        const QRectF shown = test::Scene::sceneRect(box);
        const QImage shot = window->grabWindow();
        const qreal dpr = shot.devicePixelRatio();
        shot.copy(QRectF(shown.topLeft() * dpr, shown.size() * dpr)
                      .toAlignedRect()
                      .adjusted(-8, -8, 8, 8))
            .save(
                dir +
                QStringLiteral("/dashboard-clock-%1x%2.png").arg(size.width()).arg(size.height()));
    }
}

TEST_F(DashboardScreenTest, ChartsRepaintOnlyOnNewSamplesAndSamplingStopsWhenTheTabIsLeft) {
    ASSERT_NO_FATAL_FAILURE(show({1920, 1080}));
    auto* cpu = qobject_cast<AreaChartPainter*>(find("chart:" + texts::dashCpu));
    auto* net = qobject_cast<AreaChartPainter*>(find("chart:" + texts::dashNet));
    auto* gauge = qobject_cast<ArcGaugePainter*>(find("gauge:" + texts::dashInternet));
    ASSERT_TRUE(cpu && net && gauge);
    // The baselines below need charts that have painted at least once, and the pause after it lets
    // paints still under way finish, so they are not counted later as repaints.
    ASSERT_TRUE(waitUntil([&] { return cpu->paints() > 0 && net->paints() > 0; }));
    spinFor(300);

    // No new sample: the page rebuilds every second, the charts stay as painted.
    sampler->setValue(std::nullopt);
    const int cpuPaints = cpu->paints(), netPaints = net->paints(), gaugePaints = gauge->paints();
    // Four rebuilds, each given time to paint: events run after every step, so an unwanted repaint
    // would show up in the counters rather than stay queued past the checks.
    for (int i = 0; i < 4; ++i) {
        rig.clock.advance(1000);
        spinFor(120);
    }
    EXPECT_EQ(cpu->paints(), cpuPaints);
    EXPECT_EQ(net->paints(), netPaints);
    EXPECT_EQ(gauge->paints(), gaugePaints);

    // A new sample repaints the CPU chart, not the network one.
    sampler->setValue(SystemSample{64, 52, 32768, 100, 500, 7310});
    rig.clock.advance(1000);
    ASSERT_TRUE(waitUntil([&] { return cpu->paints() > cpuPaints; }));
    EXPECT_EQ(net->paints(), netPaints);

    // Leaving the tab stops the sampling.
    PerfMonitor* perf = services->perf();
    EXPECT_TRUE(perf->started());
    root->setProperty("pageShown", false);
    spinFor(100);
    EXPECT_FALSE(perf->started());
    // Taken once the monitor has stopped. The count must then stay exactly equal over five seconds
    // of clock time, so a single stray sample fails the test.
    const int samples = sampler->samples();
    rig.clock.advance(5000);
    EXPECT_EQ(sampler->samples(), samples);
    root->setProperty("pageShown", true);
    spinFor(100);
    EXPECT_TRUE(perf->started());
    // One hardware read across both visits.
    EXPECT_EQ(runner.calls().size(), 1);
}

TEST_F(DashboardScreenTest, OnlyAnAdmittedInstalledGameStartsFromTheStrip) {
    ASSERT_NO_FATAL_FAILURE(show({1920, 1080}));
    const qint64 dota = featuredGames().at(0).appId;
    const qint64 cs = featuredGames().at(1).appId;
    SteamPolicy policy;
    policy.blocked = {cs};
    // Unlike the gallery, this source runs the items through buildLaunchList with the policy, so
    // the blocked game is given as an item like the other and it is the list that must refuse it.
    form->setItemSource([&] {
        LaunchItem a{"steam:570", "Dota 2", "steam://rungameid/570"};
        a.steamAppId = dota;
        LaunchItem b{"steam:730", "CS", "steam://rungameid/730"};
        b.steamAppId = cs;
        return buildLaunchList({}, policy, {a, b}, std::nullopt, {});
    });
    rig.clock.advance(1000);
    spinFor(300);
    // Sends a real click to the window at the card's centre, so the card has to be in view and
    // reachable by the mouse, not merely present in the tree.
    auto tap = [&](qint64 appId) {
        QQuickItem* card = find("dash-game:" + QString::number(appId));
        EXPECT_TRUE(card);
        if (!card) return;
        QTest::mouseClick(window, Qt::LeftButton, {}, test::Scene::centre(card));
        spinFor(200);
    };
    // The page's once-a-second rebuild keeps the strip's cards.
    QPointer<QQuickItem> card = find("dash-game:" + QString::number(dota));
    ASSERT_TRUE(card);
    rig.clock.advance(2000);
    spinFor(100);
    // The QPointer turns null if the card is destroyed, so a rebuilt card cannot pass by happening
    // to land at the old address.
    EXPECT_EQ(find("dash-game:" + QString::number(dota)), card.data());
    // The blocked game is pressed first, while nothing has been launched. Its card is still in the
    // strip but not marked as installed, and the press must leave the list empty.
    tap(cs);
    EXPECT_TRUE(root->property("launched").toList().isEmpty());
    EXPECT_FALSE(find("dash-game:" + QString::number(cs))->property("installed").toBool());
    tap(dota);
    // Exactly one entry, and it is the launch item's own id rather than the numeric app id.
    EXPECT_EQ(root->property("launched").toStringList(), QStringList{"steam:570"});
}

}  // namespace
}  // namespace quillarene
