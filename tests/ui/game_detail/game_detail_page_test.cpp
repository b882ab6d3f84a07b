// The game detail page in a real window: its layouts at several window sizes and both themes,
// with a PNG and an item-tree dump of each state under the build folder's gallery/.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "base/preferences.h"
#include "core/catalogue/game_art_library.h"
#include "core/catalogue/game_info_library.h"
#include "core/cloud/api.h"
#include "core/cloud/endpoints.h"
#include "features/game_detail/game_detail_form.h"
#include "features/trailer/trailer_form.h"
#include "features/trailer/trailer_player.h"
#include "features/trailer/trailer_surface.h"
#include "qml/qml_engine.h"
#include "support/fake_clock.h"
#include "support/fake_cloud.h"
#include "support/wait.h"
#include "trailer/clips.h"
#include "ui/contrast_check.h"
#include "ui/cover_check.h"
#include "ui/effects/cross_fade.h"
#include "ui/focus_walk.h"
#include "ui/scene.h"
#include "ui/stepped_animations.h"
#include "ui/style/palette_scope.h"
#include "ui/test_art.h"

namespace quillarene {
namespace {

// The window sizes the page is checked at.
const QSize kSizes[] = {{1920, 1080}, {1280, 720}, {1000, 500}};

using test::CloudAnswer;
using test::FakeCloud;
using test::Scene;
using test::waitUntil;

// The scene that SetUp() compiles. The art and library properties are filled from C++ when the
// object is created, and the page binds to them through root. launches and launchedId record the
// page's launch signal, so a test can read from the window how often it fired and for which item.
const QByteArray kWindow = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    id: root
    property ArtSlideSource art
    property GameInfoLibrary library
    property int launches: 0
    property string launchedId
    color: "#1a1030"
    GameDetailPage {
        artLibrary: root.art
        gameInfo: root.library
        onLaunchRequested: id => { root.launches++; root.launchedId = id }
    }
})";

// Encodes a flat picture as PNG in memory. The stripe fills the left eighth, 80 px of a 640 px
// picture, so the centre keeps the pure colour that the cross-fade test samples.
QByteArray png(QColor colour, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    // A stripe, so the pictures are told apart in the gallery.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() / 8; ++x) image.setPixel(x, y, qRgb(240, 240, 240));
    QByteArray bytes;
    // The buffer writes straight into bytes and has to be open for writing before the image is
    // saved to it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The default size is 16:9, the same shape as the media box, so a screenshot fills the box without
// bars. SetUp() passes 300 x 450 for the upright cover.
CloudAnswer picture(QColor colour, QSize size = {640, 360}) {
    return CloudAnswer{200, png(colour, size), QByteArray("image/png")};
}

// One line per visible item: depth, class, object name, scene rectangle and any text.
void dumpTree(QQuickItem* item, QTextStream& out, int depth = 0) {
    // A hidden item ends the walk for its whole subtree, since in Qt Quick its children are
    // effectively hidden too. Visibility doesn't depend on opacity, so a fully transparent item
    // still gets its line.
    if (!item || !item->isVisible()) return;
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    out << QString(depth * 2, u' ') << item->metaObject()->className();
    if (!item->objectName().isEmpty()) out << " #" << item->objectName();
    out << QStringLiteral(" [%1,%2 %3x%4]").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    // An item without a text property gives an invalid variant here, so it gets no quoted part.
    const QVariant text = item->property("text");
    if (text.isValid() && !text.toString().isEmpty()) out << " \"" << text.toString() << '"';
    out << '\n';
    for (QQuickItem* child : item->childItems()) dumpTree(child, out, depth + 1);
}

// Trailers play through mpv with no sound device, on the test's clock, while this lives.
struct TrailerEngine {
    // Installs the builder for the whole process. The builder works with the caller's clock and
    // with a path inside the caller's cache directory, so both are declared before this object and
    // outlive it.
    TrailerEngine(test::FakeClock& clock, const QTemporaryDir& cache) {
        setTrailerSurfaceBuilder(
            trailerVideoSurface(clock, {cache.filePath(QStringLiteral("trailers")),
                                        {{"ao", "null"}, {"audio-fallback-to-null", "yes"}}}));
    }
    // A copy's destructor would clear the shared builder while the first object still counted on
    // it, so copying is ruled out.
    TrailerEngine(const TrailerEngine&) = delete;
    TrailerEngine& operator=(const TrailerEngine&) = delete;
    // Puts an empty builder back, so a later test can't build a surface on a clock that has gone.
    ~TrailerEngine() { setTrailerSurfaceBuilder({}); }
};

}  // namespace

// Runs the page against a local fake cloud. A test scripts the answers, sizes the window, opens an
// item through the form and then looks up items by object name. The helpers that use ASSERT return
// only from themselves on failure; a test that must stop there wraps the call in
// ASSERT_NO_FATAL_FAILURE.
class GameDetailPageTest : public ::testing::Test {
protected:
    // The order matters: the cloud has to listen before its base address is read, the answers and
    // the library have to exist before the scene is built, and the dialog and form can be fetched
    // only from a finished scene.
    void SetUp() override {
        // The palette belongs to the application and not to the fixture, so the starting theme is
        // set here whatever ran before.
        AnimatedPaletteScope::application().show(ThemeId::hubDark);
        ASSERT_TRUE(cloud.listen());
        Endpoints::setApiBase(cloud.baseUrl());
        // Both picture hosts point at the fake cloud, so host-based artwork such as the hero
        // picture of app 570 is answered locally like the rest.
        art.hosts_ = {cloud.baseUrl(), cloud.baseUrl()};
        // Each picture has a colour of its own, so a sampled pixel tells which one is on screen.
        // The cross-fade test repeats the colours of s1 and s2 as its expected values; change them
        // together.
        cloud.answer("GET", "/media/cover.png", picture(QColor(200, 60, 90), {300, 450}));
        cloud.answer("GET", "/media/s1.png", picture(QColor(40, 120, 200)));
        cloud.answer("GET", "/media/s2.png", picture(QColor(60, 170, 90)));
        cloud.answer("GET", "/media/s3.png", picture(QColor(190, 150, 40)));
        cloud.answer("GET", "/media/poster.png", picture(QColor(120, 40, 170)));
        cloud.answer("GET", "/steam/apps/570/library_hero.jpg", picture(QColor(30, 90, 110)));
        library = std::make_unique<GameInfoLibrary>(api, *artLibrary(), prefs);

        // The scene imports the Quillarene module, so the engine has to know it before the
        // component is compiled.
        useQmlModule(engine);
        QQmlComponent component(&engine);
        component.setData(kWindow, QUrl(QStringLiteral("qrc:/gallery/DetailScene.qml")));
        // The properties are passed at creation so that the page's bindings find them set when the
        // scene completes. The cast to ArtSlideSource* gives the variant the pointer type that the
        // QML property declares.
        root.reset(component.createWithInitialProperties(
            {{"art", QVariant::fromValue(static_cast<ArtSlideSource*>(&art))},
             {"library", QVariant::fromValue(library.get())}}));
        // On a QML mistake create returns null, and the component's error string is then the one
        // clue to what failed.
        ASSERT_TRUE(root) << component.errorString().toStdString();
        window = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_TRUE(window);
        dialog = root->findChild<QObject*>(QStringLiteral("gameDetailDialog"));
        ASSERT_TRUE(dialog);
        // The tests drive the page through this C++ form, which the dialog exposes as a property,
        // and check the result in the items.
        form = dialog->property("detailForm").value<GameDetailForm*>();
        ASSERT_TRUE(form);
    }
    // The scene goes first, while the engine, the libraries and the cloud it uses still exist. The
    // API base and the palette are shared by the process, so they are set back for the next test.
    void TearDown() override {
        root.reset();
        Endpoints::setApiBase(QString());
        AnimatedPaletteScope::application().show(ThemeId::hubDark);
    }

    // The art library the game info library prefetches through: a real one over the cloud.
    GameArtLibrary* artLibrary() {
        // Built on first use, because the cloud's address is known only after listen(). Later
        // calls return the same object, which the fixture keeps owning.
        if (!realArt)
            realArt = std::make_unique<GameArtLibrary>(
                api, prefs, artDir.path(), ImageHosts{cloud.baseUrl(), cloud.baseUrl()});
        return realArt.get();
    }

    // Brings the window to a size, showing it on the first call and reusing it afterwards. The
    // window system applies a resize in its own time, so the last wait keeps a caller from
    // measuring the old layout.
    void showWindow(int w, int h) {
        window->resize(w, h);
        if (!window->isVisible()) {
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        }
        ASSERT_TRUE(waitUntil([&] { return window->width() == w && window->height() == h; }));
    }
    // Dota 2's page, loaded, in a window of the given size.
    void openDotaAt(QSize size) {
        // Loading ends when the detail request is answered, so the tests that call this run
        // scriptDetail() first.
        showWindow(size.width(), size.height());
        open(dota(), dotaInfo());
        ASSERT_TRUE(waitUntil([&] { return !form->loading(); }));
    }
    // The form is filled before the dialog opens, so the dialog comes up with its content. An
    // empty info stands for an item without a catalogue entry. Loading isn't waited for here,
    // because the loading-row test needs to look at the page before the detail arrives.
    void open(const LaunchItem& item, const std::optional<GameInfo>& info) {
        form->show(item, info);
        QMetaObject::invokeMethod(dialog, "open");
        // In Qt Quick Controls a popup counts as opened only after its enter transition, so
        // geometry read after this is final. The further half second lets the event loop go on
        // with what the opening started.
        ASSERT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
        test::spinFor(500);
    }
    // Waits until the dialog is really gone, exit transition included, so that the next open()
    // starts from a closed dialog.
    void close() {
        QMetaObject::invokeMethod(dialog, "close");
        ASSERT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));
    }
    // A Qt Quick popup is drawn in the window's overlay, which sits under the content item, so a
    // search from there reaches the dialog's items too. Check the result before using it where the
    // item may be absent.
    QQuickItem* find(const QString& name) const {
        return Scene::findItem(window->contentItem(), name);
    }
    // Waits for the pictures, then keeps a PNG and the item tree of the window.
    void keep(const QString& name) {
        // The wait also serves the callers that measure right after keep(): they see the page 600
        // ms later, with its fades further on.
        test::spinFor(600);
        const QString dir = QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery");
        QDir().mkpath(dir);
        window->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
        // The tree has the same base name as the picture. Files are overwritten, so two states
        // with one name would leave only the later one.
        QFile file(dir + QLatin1Char('/') + name + QStringLiteral(".txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Declared after the file and so destroyed before it, which flushes the stream while the
        // file is still open.
        QTextStream out(&file);
        dumpTree(window->contentItem(), out);
    }

    // The app id 570 matches the hero picture path that SetUp() answers, and the id string is what
    // the launch test expects back from the page.
    static LaunchItem dota() {
        LaunchItem item;
        item.id = QStringLiteral("steam:570");
        item.name = QStringLiteral("Dota 2");
        item.steamAppId = 570;
        return item;
    }
    // An item with no Steam id and no pictures, opened without info. Its name starts with N, the
    // letter the tile test looks for.
    static LaunchItem localApp() {
        LaunchItem item;
        item.id = QStringLiteral("local:notes");
        item.name = QStringLiteral("Notes Pad");
        item.kind = QStringLiteral("app");
        return item;
    }
    // The catalogue entry known before the detail request. Its slug dota-2 is the last part of the
    // path that scriptDetail() answers.
    GameInfo dotaInfo() const {
        GameInfo g;
        g.slug = QStringLiteral("dota-2");
        g.title = QStringLiteral("Dota 2");
        // The bold and image tags give the plain-text check its meaning: a rich-text label would
        // format the first and try to fetch the second.
        g.description = QStringLiteral(
            "<b>نبرد</b> دو تیم پنج نفره برای نابودی پایگاه یکدیگر. <img "
            "src=\"http://127.0.0.1:9/x.png\">"
            " هر قهرمان توانایی‌های خودش را دارد و هر بازی "
            "با "
            "بازی "
            "قبلی "
            "فرق "
            "می‌کند.");
        g.coverImageUrl = QStringLiteral("/media/cover.png");
        // Three screenshots make slots 1 to 3 when a trailer takes slot 0, which is why the tests
        // expect media:3 to exist. Without a trailer there are three slots in all.
        g.screenshots = {QStringLiteral("/media/s1.png"), QStringLiteral("/media/s2.png"),
                         QStringLiteral("/media/s3.png")};
        g.genres = {QStringLiteral("MOBA"), QStringLiteral("استراتژی")};
        g.developer = QStringLiteral("Valve");
        g.publisher = QStringLiteral("Valve Corporation");
        g.releaseDate = QStringLiteral("2013-07-09");
        g.criticRating = 90;
        g.adultContent = true;
        return g;
    }
    // Answers the detail request with a trailer, requirements and a rating. The clip's own path
    // gets no answer here; a test that plays the trailer scripts it as well.
    void scriptDetail() {
        const QString base = cloud.baseUrl();
        // arg() replaces both %1 markers with the cloud's address, so the poster and the clip
        // carry absolute addresses while the entry's own pictures are relative paths.
        cloud.answer("GET", "/games/dota-2",
                     CloudAnswer::json(200, QStringLiteral(R"({"steamInfo":{
            "trailer":{"name":"Launch","poster":"%1/media/poster.png","mp4":"%1/media/t.mp4"},
            "requirements":{
              "minimum":[{"label":"OS","value":"Windows 10 64-bit"},
                         {"label":"Processor","value":"Dual core 2.8 GHz"},
                         {"label":"Memory ","value":"4 GB RAM"},
                         {"label":"VR Support","value":"None"},
                         {"value":"Requires a broadband connection"}],
              "recommended":[{"label":"OS","value":"Windows 11"},
                             {"label":"Graphics","value":"GeForce GTX 1060"},
                             {"label":"Storage","value":"60 GB"}]}},
            "ratingAvg":3.6,"ratingCount":1520})")
                                                .arg(base)
                                                .toUtf8()));
    }

    // Members are destroyed in reverse order, so what is used is declared before what uses it: the
    // cloud and API client before the libraries, the libraries before the engine, and the engine
    // before the scene.
    FakeCloud cloud;
    ApiClient api;
    MemoryPreferences prefs;
    QTemporaryDir artDir;
    // Serves the game info library and is reached through artLibrary(). The page itself gets the
    // separate test art below as its slide source.
    std::unique_ptr<GameArtLibrary> realArt;
    test::TestArt art;
    std::unique_ptr<GameInfoLibrary> library;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    // Not owned: these three point into the scene held by root and are usable only until
    // TearDown() resets it.
    QQuickWindow* window = nullptr;
    QObject* dialog = nullptr;
    GameDetailForm* form = nullptr;
};

// Goes through five window states in two themes, ten rounds, measuring the layout in each and
// keeping its picture.
TEST_F(GameDetailPageTest, GalleryOfTheDetailPage) {
    scriptDetail();
    // The expected dialog sizes fit the window less 56 px each way, held to at most 1300 x 780. So
    // 1280 x 720 gives 1224 x 664 and 900 x 700 gives 844 x 644, while 1920 x 1080 would give 1864
    // x 1024 and stops at the limit.
    const struct {
        int w, h;
        const char* state;
        double dialogWidth, dialogHeight;
        bool compact;
    } rows[] = {
        {1920, 1080, "wide", 1300, 780, false},  {1280, 720, "wide", 1224, 664, false},
        {900, 700, "compact", 844, 644, true},   {1920, 1080, "noinfo", 1300, 780, false},
        {1280, 720, "noinfo", 1224, 664, false},
    };
    for (const auto& row : rows) {
        for (ThemeId theme : {ThemeId::hubDark, ThemeId::hubLight}) {
            SCOPED_TRACE(std::string(row.state) + " " + std::to_string(row.w));
            AnimatedPaletteScope::application().show(theme);
            showWindow(row.w, row.h);
            // Wrapping the state in a QByteArray compares the characters; two plain char pointers
            // would compare addresses.
            const bool info = QByteArray(row.state) != "noinfo";
            open(info ? dota() : localApp(), info ? std::optional(dotaInfo()) : std::nullopt);
            // Only an item with a catalogue entry has a detail request whose end is worth waiting
            // for.
            if (info) ASSERT_TRUE(waitUntil([&] { return !form->loading(); }));
            QQuickItem* box = find("detailBox");
            ASSERT_TRUE(box);
            EXPECT_NEAR(box->width(), row.dialogWidth, 0.5);
            EXPECT_NEAR(box->height(), row.dialogHeight, 0.5);
            const QRectF boxRect = Scene::sceneRect(box);
            // One pixel of slack allows for an edge rounded to a whole pixel.
            EXPECT_NEAR(boxRect.center().x(), row.w / 2.0, 1);
            EXPECT_NEAR(find("detailSidePanel")->width(), row.compact ? 250 : 300, 0.5);
            EXPECT_EQ(find("detailTitle")->property("size").toDouble(), row.compact ? 24 : 30);
            QQuickItem* media = find("detailMedia");
            EXPECT_LE(media->height(), row.compact ? 300 : 380);
            // The height is a floating-point value, so the division keeps its fraction: a height
            // of 300 asks for a width of 533.3, within 1 px.
            EXPECT_NEAR(media->width(), media->height() * 16 / 9, 1);
            // Right to left: the side panel stands at the start (right) edge.
            EXPECT_GT(Scene::sceneRect(find("detailSidePanel")).x(),
                      Scene::sceneRect(find("detailMain")).x());
            if (info) {
                QQuickItem* minimum = find("reqMinimum");
                QQuickItem* recommended = find("reqRecommended");
                ASSERT_TRUE(minimum && recommended);
                // The compact layout stacks the two requirement lists; the wide one sets them side
                // by side at equal width.
                if (row.compact) {
                    EXPECT_GT(Scene::sceneRect(recommended).y(), Scene::sceneRect(minimum).y());
                } else {
                    EXPECT_NEAR(Scene::sceneRect(minimum).y(), Scene::sceneRect(recommended).y(),
                                1);
                    EXPECT_NEAR(minimum->width(), recommended->width(), 1);
                }
                EXPECT_TRUE(find("media:3"));  // the trailer and three pictures
                // The slot fades in; the fade may start late on a busy machine.
                EXPECT_TRUE(waitUntil([&] { return find("trailerSlot")->isVisible(); }));
                EXPECT_TRUE(find("trailer-view"));
                EXPECT_TRUE(find("trailer-play")->isVisible());  // the poster, not yet played
                EXPECT_EQ(find("trailerSlot")->property("source").toString(),
                          cloud.baseUrl() + "/media/t.mp4");
                EXPECT_TRUE(find("detailUserRating")->isVisible());
                // The scripted average is 3.6. The star numbered 3 being the half one fits a count
                // from 0, with stars 0 to 2 full before it. The text below shows the same value in
                // Persian digits with the Persian decimal sign.
                EXPECT_TRUE(find("star:3:half"));
                EXPECT_EQ(find("detailRatingText")->property("text").toString(), "۳٫۶");
            } else {
                // Without info there are no pictures to choose from and no requirements, so both
                // sections hide, and the description shows its fallback sentence.
                EXPECT_FALSE(find("detailThumbs")->isVisible());
                EXPECT_FALSE(find("detailRequirements")->isVisible());
                EXPECT_EQ(find("detailDescription")->property("text").toString(),
                          "توضیحی برای این برنامه ثبت نشده است.");
            }
            const QString name = QStringLiteral("detail-%1-%2x%3-%4")
                                     .arg(QString::fromLatin1(row.state))
                                     .arg(row.w)
                                     .arg(row.h)
                                     .arg(themeIdName(theme));
            keep(name);
            if (info && !row.compact) {
                // The end of the main column: the requirements.
                QQuickItem* main = find("detailMain");
                // The largest scroll offset is the content height less the visible height: 900 px
                // of content in a 600 px view would end at 300.
                main->setProperty("contentY",
                                  main->property("contentHeight").toDouble() - main->height());
                keep(name + QStringLiteral("-end"));
            }
            // Closed in each round, so that the next row and theme open the dialog afresh.
            close();
        }
    }
}

// Clicks go through the window at the item's centre, as a user's would, so an item lying on top
// would take the click and fail the test.
TEST_F(GameDetailPageTest, OutsideTextIsPlainAndTheControlsAct) {
    scriptDetail();
    showWindow(1920, 1080);
    open(dota(), dotaInfo());
    ASSERT_TRUE(waitUntil([&] { return !form->loading(); }));
    for (const char* name : {"detailTitle", "detailDescription"})
        EXPECT_EQ(find(name)->property("textFormat").toInt(), int(Qt::PlainText)) << name;
    // A thumbnail click shows that picture in the media box.
    QQuickItem* second = find("media:2");
    ASSERT_TRUE(second);
    QTest::mouseClick(window, Qt::LeftButton, {}, Scene::centre(second));
    // The slot numbers count the trailer as 0, so media:2 is the second screenshot. Choosing it
    // also has to turn the trailer off in the form.
    ASSERT_TRUE(waitUntil([&] { return form->selected() == 2; }));
    EXPECT_FALSE(form->showTrailer());
    // The form switches at once, but the trailer slot fades out, so its visibility is read only
    // after the fade has had time to end.
    test::spinFor(400);
    EXPECT_FALSE(find("trailerSlot")->isVisible());

    // The launch closes the dialog and hands the item to the launch action once.
    QQuickItem* launch = find("detail-launch");
    ASSERT_TRUE(launch);
    QTest::mouseClick(window, Qt::LeftButton, {}, Scene::centre(launch));
    // The dialog is waited for first, then the count is read: exactly one launch, carrying the id
    // of the item that was opened.
    ASSERT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));
    EXPECT_EQ(root->property("launches").toInt(), 1);
    EXPECT_EQ(root->property("launchedId").toString(), "steam:570");

    // The close button and the barrier both close it.
    open(dota(), dotaInfo());
    QTest::mouseClick(window, Qt::LeftButton, {}, Scene::centre(find("detail-close")));
    ASSERT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));
    open(dota(), dotaInfo());
    // At 1920 px the 1300 px wide dialog starts at x = 310, so the point (5, 5) lies well outside
    // it and hits the barrier.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));
    // The count is still 1 from the launch above, so neither way of closing counts as a launch.
    EXPECT_EQ(root->property("launches").toInt(), 1);
}

TEST_F(GameDetailPageTest, ALoadingRowShowsUntilTheDetailComes) {
    CloudAnswer held = CloudAnswer::json(200, R"({"steamInfo":null,"ratingCount":0})");
    // The answer is held before it is registered. The request then stays open, and the loading
    // state lasts as long as the test wants instead of depending on speed.
    held.hold = true;
    cloud.answer("GET", "/games/dota-2", held);
    showWindow(1280, 720);
    open(dota(), dotaInfo());
    EXPECT_TRUE(find("detailLoading")->isVisible());
    keep(QStringLiteral("detail-loading-1280x720"));
    // The request has to have reached the cloud before the release; releasing earlier would find
    // nothing held.
    ASSERT_TRUE(waitUntil([&] { return cloud.heldCount() == 1; }));
    cloud.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !form->loading(); }));
    EXPECT_FALSE(find("detailLoading")->isVisible());
    // The released answer has a rating count of 0, so the rating row stays hidden although loading
    // has ended well.
    EXPECT_FALSE(find("detailUserRating")->isVisible());
    // One picture slot per screenshot and no trailer.
    EXPECT_EQ(form->slotCount(), 3);
}

// A new screenshot cross-fades in over the one before, which stays whole until the new one is
// decoded, so no black frame comes between them; the switch is kept midway in the gallery at
// the three window sizes.
TEST_F(GameDetailPageTest, AScreenshotCrossFadesInOverTheOneBefore) {
    // For each size the test shows the first screenshot, holds back the second one's bytes, checks
    // the wait, then steps through the fade and samples the centre pixel at each stage.
    scriptDetail();
    // The fills that SetUp() gave s1.png and s2.png.
    const QRgb first = qRgb(40, 120, 200), second = qRgb(60, 170, 90);
    const QString dir = QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery");
    // This test saves a picture of its own without going through keep(), so it makes the folder
    // itself.
    QDir().mkpath(dir);
    for (const QSize size : kSizes) {
        const QString name = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        SCOPED_TRACE(name.toStdString());
        ASSERT_NO_FATAL_FAILURE(openDotaAt(size));
        auto* pictures = qobject_cast<CrossFade*>(find(QStringLiteral("detailPictures")));
        ASSERT_TRUE(pictures);
        // Settled means three things together: a picture is current, no fade is running, and that
        // picture reports itself ready. Without the last one, an item still lacking its pixels
        // could pass.
        auto settled = [&] {
            QQuickItem* shown = pictures->current();
            return shown && !pictures->fading() && shown->property("ready").toBool();
        };
        // The point is in scene coordinates and is used directly as a pixel of the grabbed image,
        // which holds while the window is drawn at a scale of 1. The centre also lies clear of the
        // stripe on the left.
        const QPoint centre =
            Scene::sceneRect(find(QStringLiteral("detailMedia"))).center().toPoint();
        auto centreOf = [&](const QImage& shot) { return shot.pixel(centre); };

        // Slot 1: the first screenshot (slot 0 is the trailer).
        form->select(1);
        ASSERT_TRUE(waitUntil(settled));
        // The trailer lies over the same box, so until it has gone the centre pixel could show its
        // poster instead of the screenshot.
        ASSERT_TRUE(waitUntil([&] { return !find(QStringLiteral("trailerSlot"))->isVisible(); }));
        EXPECT_LE(test::colourDistance(centreOf(window->grabWindow()), first), 24);

        // The second screenshot's bytes are held back (its thumbnail's too, the strip may ask
        // again): the first stays whole meanwhile.
        CloudAnswer held = picture(QColor(second));
        held.hold = true;
        cloud.answer("GET", "/media/s2.png", held);
        form->select(2);
        // Both sides have to be seen: the fade item is waiting for a picture, and the cloud is
        // really holding a request for it.
        ASSERT_TRUE(waitUntil([&] { return pictures->waiting() && cloud.heldCount() > 0; }));
        // After 300 ms more it must still wait and hold two pictures, the shown one and the coming
        // one. This catches a switch that begins before the bytes are there.
        test::spinFor(300);
        EXPECT_TRUE(pictures->waiting());
        EXPECT_EQ(pictures->count(), 2);
        const QImage waiting = window->grabWindow();
        waiting.save(dir + QStringLiteral("/detail-switch-waiting-") + name +
                     QStringLiteral(".png"));
        EXPECT_LE(test::colourDistance(centreOf(waiting), first), 24) << "the first one stays";
        // Requests from now on get the plain answer, which the next window size relies on for its
        // thumbnails. The requests already held still wait for releaseHeld().
        cloud.answer("GET", "/media/s2.png", picture(QColor(second)));

        // Once decoded the second fades in over the first: the first frame past a third of
        // the way. The fade is stepped, so that frame is seen however busy the machine is.
        std::optional<test::SteppedAnimations> steps;
        // Stepping starts before the bytes are released. The other way round, the fade could begin
        // on real time and be over before the test caught a frame. The optional lets stepping end
        // in the middle of the round.
        steps.emplace();
        cloud.releaseHeld();
        ASSERT_TRUE(waitUntil([&] { return !pictures->waiting() && pictures->current(); }));
        ASSERT_TRUE(pictures->fading());
        // Stops at the first frame with an opacity of at least 0.35. The check below 1 rules out a
        // jump straight to the end.
        ASSERT_TRUE(steps->stepUntil([&] { return pictures->current()->opacity() >= 0.35; }));
        const double caught = pictures->current()->opacity();
        EXPECT_LT(caught, 1) << "a frame of the fade";
        // The frame is grabbed at once and written to disk only after the fade has settled, when
        // time no longer matters.
        const QImage midway = window->grabWindow();
        ASSERT_TRUE(steps->stepUntil(settled));
        // Normal animation is back from here on, which close() needs: it waits for the dialog's
        // exit without stepping anything.
        steps.reset();
        midway.save(dir + QStringLiteral("/detail-switch-") + name + QStringLiteral(".png"));
        const QRgb between = centreOf(midway);
        // At 0.35 the blend of (40, 120, 200) and (60, 170, 90) is about (47, 138, 162), clearly
        // off both. Its channels add up to about 346; the two pictures give 360 and 320, so a sum
        // under 120 would mean that something dark came through.
        EXPECT_GT(test::colourDistance(between, first), 8);
        EXPECT_GT(test::colourDistance(between, second), 8);
        EXPECT_GT(qRed(between) + qGreen(between) + qBlue(between), 120) << "not a dark frame";
        EXPECT_LE(test::colourDistance(centreOf(window->grabWindow()), second), 24);
        close();
    }
}

// The cover's glow and the launch button's shadow draw past the side panel's edges: no clip
// around them cuts them closer than their blur reaches into the dialog's inset.
TEST_F(GameDetailPageTest, TheCoverGlowAndTheLaunchShadowAreNotCutByTheSidePanel) {
    // Looks for what could cut the two effects by walking up from each of them, instead of
    // comparing pixels; the pictures are kept for the eye.
    scriptDetail();
    const QString dir = QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery");
    for (const QSize size : kSizes) {
        const QString name = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        SCOPED_TRACE(name.toStdString());
        ASSERT_NO_FATAL_FAILURE(openDotaAt(size));
        QQuickItem* cover = find(QStringLiteral("detailCover"));
        QQuickItem* launch = find(QStringLiteral("detail-launch"));
        ASSERT_TRUE(cover && launch);
        // The glow is taken as the cover's first child, so the order of children matters here.
        // value(0) gives null for an empty list, and the class check below fails if another item
        // has moved to the front.
        QQuickItem* glow = cover->childItems().value(0);
        QQuickItem* shadow = Scene::findItem(launch, QStringLiteral("buttonShadow"));
        ASSERT_TRUE(glow && shadow);
        ASSERT_TRUE(glow->inherits("quillarene::ShadowItem"));
        const QRectF box = Scene::sceneRect(find(QStringLiteral("detailBox")));
        // The blur is required to be free for 20 px around the item, but only inside the dialog:
        // where its edge is nearer than that, the rectangle stops at the edge.
        for (QQuickItem* item : {glow, shadow}) {
            // 20 px of the blur around the item, as far as the dialog reaches.
            const QRectF reach = Scene::sceneRect(item).adjusted(-20, -20, 20, 20).intersected(box);
            // Starts at the parent, since what matters is what the ancestors cut, and goes on up
            // to the root of the scene.
            for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
                // An enabled layer draws the item and its children into a texture of the item's
                // own size, so it cuts off what sticks out just as clip does. Ancestors with
                // neither are passed over.
                const auto* layer = up->property("layer").value<QObject*>();
                if (!up->clip() && !(layer && layer->property("enabled").toBool())) continue;
                EXPECT_TRUE(Scene::sceneRect(up).contains(reach))
                    << item->parentItem()->objectName().toStdString() << " cut by "
                    << up->metaObject()->className() << " " << up->objectName().toStdString();
            }
        }
        test::spinFor(600);
        window->grabWindow().save(dir + QStringLiteral("/detail-glow-") + name +
                                  QStringLiteral(".png"));
        close();
    }
}

// What the page gives to read and press at the three window sizes: nothing lies under something
// else, no text is drawn below three quarters of its size, no button's text is cut short.
TEST_F(GameDetailPageTest, NothingOnThePageIsCoveredShrunkOrCut) {
    scriptDetail();
    for (const QSize size : kSizes) {
        const QString name = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        SCOPED_TRACE(name.toStdString());
        ASSERT_NO_FATAL_FAILURE(openDotaAt(size));
        // Kept before the checks, so that they run on a page that has had time to settle and a
        // failure has its picture beside it.
        keep(QStringLiteral("detail-cover-check-") + name);
        // Findings are added as non-fatal failures, so one run lists them for the three checks and
        // goes on to the next size.
        for (const test::Cover& cover : test::findCovers(window))
            ADD_FAILURE() << cover.describe().toStdString();
        for (const test::SmallText& small : test::findSmallTexts(window))
            ADD_FAILURE() << small.describe().toStdString();
        for (const test::Elision& cut : test::findElidedButtonTexts(window))
            ADD_FAILURE() << cut.describe().toStdString();
        close();
    }
}

// Every text and icon of the page stands out from what is drawn behind it, for a game with its
// catalogue entry and for an app without one, at the three window sizes and in both themes.
TEST_F(GameDetailPageTest, EveryTextStandsOutAtEverySizeInBothThemes) {
    // Two themes, three sizes and two kinds of item make twelve rounds, each opened anew under its
    // own theme.
    scriptDetail();
    for (ThemeId theme : {ThemeId::hubDark, ThemeId::hubLight}) {
        for (const QSize size : kSizes) {
            for (const bool info : {true, false}) {
                const QString name = QStringLiteral("%1x%2-%3-%4")
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(info ? "dota" : "noinfo")
                                         .arg(themeIdName(theme));
                SCOPED_TRACE(name.toStdString());
                AnimatedPaletteScope::application().show(theme);
                showWindow(size.width(), size.height());
                open(info ? dota() : localApp(), info ? std::optional(dotaInfo()) : std::nullopt);
                if (info) ASSERT_TRUE(waitUntil([&] { return !form->loading(); }));
                // The wait inside keep() comes before the contrast check on purpose of order:
                // colours read during a fade would be those of a half-drawn page.
                keep(QStringLiteral("detail-contrast-") + name);
                for (const test::LowContrast& faint : test::findLowContrast(window))
                    ADD_FAILURE() << faint.describe().toStdString();
                close();
            }
        }
    }
}

// An app without pictures shows the library card's stand-in, its letter tile, in the media box
// and in the cover's place; no game glyph stands in for it.
TEST_F(GameDetailPageTest, AnAppWithoutPicturesShowsItsLetterTile) {
    scriptDetail();
    showWindow(1280, 720);
    open(localApp(), std::nullopt);
    // A std::function, because the lambda has to call itself by name. It gathers what can be seen:
    // a hidden or fully transparent item drops out with its subtree, unlike in dumpTree(), which
    // lists transparent ones.
    std::function<void(QQuickItem*, QList<QQuickItem*>&)> shownUnder =
        [&](QQuickItem* at, QList<QQuickItem*>& out) {
            if (!at || !at->isVisible() || at->opacity() <= 0) return;
            out << at;
            for (QQuickItem* child : at->childItems()) shownUnder(child, out);
        };
    for (const char* place : {"detailMedia", "detailCover"}) {
        SCOPED_TRACE(place);
        QQuickItem* box = find(QString::fromLatin1(place));
        ASSERT_TRUE(box);
        // The tile may appear only after the page has given up on a picture, so the test waits for
        // the letter and then gathers the items again for the checks.
        ASSERT_TRUE(waitUntil([&] {
            QList<QQuickItem*> shown;
            shownUnder(box, shown);
            return std::any_of(shown.begin(), shown.end(), [](QQuickItem* it) {
                return it->objectName() == QLatin1String("tileLetter");
            });
        }));
        QList<QQuickItem*> shown;
        shownUnder(box, shown);
        int letters = 0;
        for (QQuickItem* it : shown) {
            if (it->objectName() == QLatin1String("tileLetter")) {
                ++letters;
                // The first letter of "Notes Pad".
                EXPECT_EQ(it->property("text").toString(), "N");
            }
            // An item without a name property yields an empty string and passes; an icon with the
            // game glyph's name fails wherever it sits in the box.
            EXPECT_NE(it->property("name").toString(), "sports_esports")
                << "a game glyph in " << place;
        }
        // Exactly one, so two tiles left on top of each other would fail as well.
        EXPECT_EQ(letters, 1);
    }
    keep(QStringLiteral("detail-noinfo-letter-tile"));
}

// The trailer in the page at the home sizes and in both themes: its poster, the clip playing,
// and a failure, each kept as a picture and an item tree.
TEST_F(GameDetailPageTest, GalleryOfTheTrailerInThePage) {
    const test::Clips& clips = test::Clips::get();
    // The clip is a real file supplied by the test support. Without it there is nothing to play,
    // so the test stops here with the reason.
    ASSERT_TRUE(clips.ok) << clips.error.toStdString();
    QFile clip(clips.path(test::Clips::kMp4));
    ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
    // The cloud serves the clip's bytes at the path named in the scripted detail, so playback goes
    // through the network as in the page.
    cloud.answer("GET", "/media/t.mp4", CloudAnswer{200, clip.readAll(), QByteArray("video/mp4")});
    scriptDetail();
    // Clock and cache come before the engine object, which works with both and so has to be
    // destroyed before them.
    test::FakeClock clock;
    QTemporaryDir cache;
    const TrailerEngine engineInstalled(clock, cache);
    const QColor colour = test::Clips::mp4Colour();
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 720)}) {
        for (ThemeId theme : {ThemeId::hubDark, ThemeId::hubLight}) {
            const QString name = QStringLiteral("%1x%2-%3")
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(themeIdName(theme));
            SCOPED_TRACE(name.toStdString());
            AnimatedPaletteScope::application().show(theme);
            showWindow(size.width(), size.height());
            open(dota(), dotaInfo());
            ASSERT_TRUE(waitUntil([&] { return !form->loading(); }));
            QQuickItem* view = find(QStringLiteral("trailer-view"));
            ASSERT_TRUE(view);
            auto* trailer = view->property("form").value<TrailerForm*>();
            ASSERT_TRUE(trailer);
            // Holds in the later rounds only because the failure raised at the end of the round
            // before doesn't stick to the trailer.
            ASSERT_FALSE(trailer->failed());
            ASSERT_TRUE(
                waitUntil([&] { return find(QStringLiteral("trailerSlot"))->isVisible(); }));
            EXPECT_TRUE(find(QStringLiteral("trailer-play"))->isVisible());
            keep(QStringLiteral("trailer-poster-") + name);

            trailer->play();
            const QPoint centre =
                Scene::sceneRect(find(QStringLiteral("detailMedia"))).center().toPoint();
            // Grabs a new frame on each poll and compares its centre with the clip's flat colour.
            // Video coding shifts colours a little, hence 20 per channel; the poster's (120, 40,
            // 170) was there before.
            auto near = [&] {
                const QRgb at = window->grabWindow().pixel(centre);
                return std::abs(qRed(at) - colour.red()) <= 20 &&
                       std::abs(qGreen(at) - colour.green()) <= 20 &&
                       std::abs(qBlue(at) - colour.blue()) <= 20;
            };
            ASSERT_TRUE(waitUntil(near, 5000));
            keep(QStringLiteral("trailer-playing-") + name);

            // The player is reached through the surface host found in the view. Each cast gives
            // null on a mismatch, and the assertion catches that before the player is used.
            auto* host = qobject_cast<TrailerSurfaceHost*>(
                Scene::findItem(view, QStringLiteral("trailer-surface")));
            auto* surface = host ? qobject_cast<TrailerVideoSurface*>(host->surface()) : nullptr;
            ASSERT_TRUE(surface && surface->player());
            // Raises the player's error signal by hand, so the failed state comes up at a known
            // moment without a broken clip. The play button has to be back afterwards.
            emit surface->player()->error(QStringLiteral("gallery"));
            ASSERT_TRUE(waitUntil([&] { return trailer->failed(); }));
            EXPECT_TRUE(find(QStringLiteral("trailer-play"))->isVisible());
            keep(QStringLiteral("trailer-failed-") + name);
            close();
            // Another item in between, so the next round starts again at the poster.
            open(localApp(), std::nullopt);
            close();
        }
    }
}

// The trailer from the keyboard: Tab reaches its play button between the launch button and the
// thumbnails; Enter plays it and hands the keys to the playback controls, which Tab walks left
// to right as they stand, showing while one of them holds the keys; Enter pauses, the arrows on
// the seek bar seek, Enter on the last one mutes. The rings are kept at every size.
TEST_F(GameDetailPageTest, TabWalksTheTrailerAndEnterPlaysPausesSeeksAndMutes) {
    const test::Clips& clips = test::Clips::get();
    ASSERT_TRUE(clips.ok) << clips.error.toStdString();
    QFile clip(clips.path(test::Clips::kMp4));
    ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
    cloud.answer("GET", "/media/t.mp4", CloudAnswer{200, clip.readAll(), QByteArray("video/mp4")});
    scriptDetail();
    test::FakeClock clock;
    QTemporaryDir cache;
    const TrailerEngine engineInstalled(clock, cache);
    // Names the item that holds the keys, for comparison with the expected object names.
    auto holder = [&] { return test::focusName(window->activeFocusItem()).toStdString(); };
    // Half the opacity is enough, so a ring still fading in counts as shown. A missing control or
    // ring counts as not shown.
    auto ringShown = [&](const QString& name) {
        QQuickItem* control = find(name);
        QQuickItem* ring =
            control ? Scene::findItem(control, QStringLiteral("focusRing")) : nullptr;
        return ring && ring->isVisible() && ring->opacity() > 0.5;
    };

    for (const QSize size : kSizes) {
        SCOPED_TRACE(size.width());
        ASSERT_NO_FATAL_FAILURE(openDotaAt(size));
        // Keys and the active focus item need an active window, so the walk waits for activation
        // first.
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("trailerSlot"))->isVisible(); }));
        const QStringList media = {"media:0", "media:1", "media:2", "media:3"};
        // The expected Tab order before playing: the two dialog buttons, the trailer's one play
        // button, then a thumbnail for the trailer and each of the three screenshots.
        const QStringList poster =
            QStringList{"detail-close", "detail-launch", "trailer-play-button"} + media;
        ASSERT_TRUE(test::tabTo(window, "detail-close"));
        // Both sides are written as a round beginning at detail-close, where tabTo() has just put
        // the focus. The second comparison passes true on both sides, so one list serves both
        // walks.
        EXPECT_EQ(test::chain(test::walkTabs(window)),
                  test::chain(test::roundFrom(poster, "detail-close")));
        EXPECT_EQ(test::chain(test::walkTabs(window, true)),
                  test::chain(test::roundFrom(poster, "detail-close", true)));

        ASSERT_TRUE(test::tabTo(window, "trailer-play-button"));
        EXPECT_TRUE(waitUntil([&] { return ringShown("trailer-play-button"); }));
        keep(QStringLiteral("trailer-focus-play-%1x%2").arg(size.width()).arg(size.height()));
        test::pressKey(window, Qt::Key_Return);
        auto* view = find(QStringLiteral("trailer-view"));
        auto* trailer = view->property("form").value<TrailerForm*>();
        // Checked without waiting: the key press itself has to start the trailer and move the
        // focus, or the keys would be left on a button that has gone.
        ASSERT_TRUE(trailer && trailer->playing());
        EXPECT_EQ(holder(), "trailer-pause");
        auto* host = qobject_cast<TrailerSurfaceHost*>(
            Scene::findItem(view, QStringLiteral("trailer-surface")));
        auto* surface = host ? qobject_cast<TrailerVideoSurface*>(host->surface()) : nullptr;
        ASSERT_TRUE(surface && surface->player());
        TrailerPlayer* player = surface->player();
        // A known duration means that the clip has been opened; the pause and seek checks below
        // make sense only from then on. Opening it may take long, hence the wider limit of 10
        // seconds.
        ASSERT_TRUE(waitUntil([&] { return player->duration() > 0 && !player->paused(); }, 10000));
        // The controls show while they hold the keys, the pointer away.
        EXPECT_TRUE(waitUntil(
            [&] { return find(QStringLiteral("trailer-controls-bar"))->opacity() > 0.99; }));
        EXPECT_TRUE(waitUntil([&] { return ringShown("trailer-pause"); }));
        keep(QStringLiteral("trailer-focus-controls-%1x%2").arg(size.width()).arg(size.height()));

        // While the trailer plays, its three controls take the place of the single play button,
        // and the rest of the order stays the same.
        const QStringList playing = QStringList{"detail-close", "detail-launch", "trailer-pause",
                                                "trailer-seek", "trailer-mute"} +
                                    media;
        EXPECT_EQ(test::chain(test::walkTabs(window)),
                  test::chain(test::roundFrom(playing, "trailer-pause")));

        // Enter pauses and plays on; the arrows seek; Enter on the last one mutes.
        ASSERT_TRUE(test::tabTo(window, "trailer-pause"));
        test::pressKey(window, Qt::Key_Return);
        // The pause also serves the seek checks: with the clip standing still, a changed position
        // can come only from the arrow keys.
        EXPECT_TRUE(waitUntil([&] { return player->paused(); }));
        ASSERT_TRUE(test::tabTo(window, "trailer-seek"));
        EXPECT_TRUE(waitUntil([&] { return ringShown("trailer-seek"); }));
        const double at = player->position();
        test::pressKey(window, Qt::Key_Right);
        EXPECT_TRUE(waitUntil([&] { return player->position() > at + 0.5; }))
            << at << " -> " << player->position();
        // Read after the step forward has arrived, so the step back is measured from the new
        // position. Each step has to move by more than 0.5, well beyond rounding.
        const double later = player->position();
        test::pressKey(window, Qt::Key_Left);
        EXPECT_TRUE(waitUntil([&] { return player->position() < later - 0.5; }))
            << later << " -> " << player->position();
        ASSERT_TRUE(test::tabTo(window, "trailer-mute"));
        // Compared with the state before the key press, so the check holds whether the round began
        // muted or not.
        const bool muted = player->muted();
        test::pressKey(window, Qt::Key_Return);
        EXPECT_TRUE(waitUntil([&] { return player->muted() != muted; }));
        close();
        // Another item in between, so the next round starts again at the poster.
        open(localApp(), std::nullopt);
        close();
    }
}

}  // namespace quillarene
