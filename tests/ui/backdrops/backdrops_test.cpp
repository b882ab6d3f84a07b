/*
 * Draws the two backdrops in a real window and compares pixels, item counts and state with values
 * worked out by hand. A scene is built from a QML string, its backdrop's model is handed a fake
 * clock and a test library, and the test then moves it by setting the counter or advancing that
 * clock. Slide changes and zoom follow the fake clock, while decoding and fades need real waiting,
 * so most probes come after a wait for the fade to end. Idle state and lite mode reach beyond a
 * single backdrop, so the fixture restores the mode when it goes.
 */
#include <QFile>
#include <QJSValue>
#include <QPainter>
#include <QQmlListReference>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

#include "core/runtime/idle_gate.h"
#include "core/runtime/perf_mode.h"
#include "support/fake_clock.h"
#include "ui/backdrops/art_backdrop.h"
#include "ui/backdrops/backdrop_layers.h"
#include "ui/backdrops/living_backdrop.h"
#include "ui/cards/brand.h"
#include "ui/effects/cross_fade.h"
#include "ui/images/cover_image.h"
#include "ui/scene.h"
#include "ui/scenes/scene_view.h"
#include "ui/test_art.h"

namespace quillarene {
namespace {

using test::Scene;
using test::TestArt;

// The interval of 600000 ms is ten minutes of fake time, so the slides change only when a test
// sets the counter or starts a shorter interval. The mirrored layout is there to show that the
// credit chip keeps to the left all the same.
const QByteArray kLiving = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    width: 1920
    height: 1080
    color: "black"
    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        LivingBackdrop {
            objectName: "backdrop"
            anchors.fill: parent
            interval: 600000
        }
    }
}
)";

// With dim 0.62 the page-colour shade has the stops 0.496, 0.62 and 0.84, the numbers the pixel
// tests below count on.
const QByteArray kArt = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    width: 1920
    height: 1080
    color: "black"
    ArtBackdrop {
        objectName: "backdrop"
        anchors.fill: parent
        dim: 0.62
    }
}
)";

// Items of the visual tree below `from` with this object name.
int countItems(QQuickItem* from, const QString& name) {
    // A null start counts as nothing, so a failed lookup gives 0 instead of a crash.
    if (!from) return 0;
    int n = from->objectName() == name ? 1 : 0;
    // The walk follows visual parents and does not look at visibility, so a hidden item that still
    // sits in the tree is counted too.
    for (QQuickItem* child : from->childItems()) n += countItems(child, name);
    return n;
}

// A living or art backdrop in a window with a test library, in lite mode unless told (the
// zoom then rests, so pictures sit still for the probes).
template <typename State>
class BackdropScene {
public:
    // The mode is set before the QML loads, so the backdrop never runs in the other mode first.
    // The state then gets its clock and library before a test touches it.
    BackdropScene(const QByteArray& qml, bool lite = true) {
        AgentPerf::overrideForTests(lite);
        scene = std::make_unique<Scene>(qml, 100);
        backdrop = scene->find("backdrop");
        // If the property holds another type the cast gives null, the setup below is skipped and
        // ok() turns false.
        if (backdrop) state = backdrop->property("model").value<State*>();
        if (state) {
            state->useClock(clock);
            state->setLibrary(&art);
        }
    }
    // The window goes before the mode is switched back, so no live backdrop sees that change. The
    // clock, library and directory are declared ahead of the scene and therefore outlive it.
    ~BackdropScene() {
        scene.reset();
        AgentPerf::overrideForTests(false);
    }
    bool ok() const { return scene->ok() && state; }

    // Takes a point in window units and scales it to the grabbed image: at a ratio of 2, (960,
    // 540) reads pixel (1920, 1080). Fractions are cut off, so y = 0.5 at a ratio of 1 is the
    // topmost row.
    QRgb pixel(const QImage& image, QPointF at) const {
        const qreal dpr = image.devicePixelRatio();
        return image.pixel(QPoint(int(at.x() * dpr), int(at.y() * dpr)));
    }

    test::FakeClock clock;
    TestArt art;
    QTemporaryDir dir;
    std::unique_ptr<Scene> scene;
    // Both pointers are borrowed from the scene and stay null when the lookup fails. They must not
    // be used once the scene is reset.
    QQuickItem* backdrop = nullptr;
    State* state = nullptr;
};

using LivingScene = BackdropScene<LivingBackdropState>;
using ArtScene = BackdropScene<ArtBackdropState>;

CrossFade* slidesOf(const LivingScene& s) { return s.scene->find<CrossFade>("livingSlides"); }

// The picture of the current slide once it is decoded and every fade has run out.
bool settled(LivingScene& s) {
    CrossFade* slides = slidesOf(s);
    const bool ok = test::waitUntil(
        [&] {
            // The search starts at the current slide, because during a fade the outgoing slide may
            // still hold an image of the same name.
            auto* cover = slides && slides->current()
                              ? Scene::findItem(slides->current(), "livingImage")
                              : nullptr;
            // A slide without an image is ready as soon as the fade ends. Error counts as ready
            // too, since only Loading holds the wait up; the broken-picture test depends on this.
            auto* image = qobject_cast<CoverImage*>(cover);
            return slides && !slides->fading() &&
                   (!image || image->status() != CoverImage::Loading);
        },
        5000);
    s.scene->settle(1100);  // the dim layer's 900 ms
    return ok;
}

// One channel over black-free layers: the slide, the dim layer, the page gradient.
int composite(int slide, double dim, int background, double shade) {
    // The dim layer is black, so it only scales the slide, and the page colour is then mixed in by
    // the shade. A white slide at dim 0.28 gives 183.6, and with shade 0.204 over a page channel
    // of 0 that becomes 146.
    const double dimmed = slide * (1 - dim);
    return int(std::lround(dimmed * (1 - shade) + background * shade));
}

// A plain white picture makes the result independent of crop and scale, so what the probes read
// comes from the layers above it.
TEST(LivingBackdrop, DimsPictureSlidesAndShadesEverySlide) {
    LivingScene s(kLiving);
    ASSERT_TRUE(s.ok()) << s.scene->error.toStdString();
    // One art slide is enough to turn the cycle from two slides into three. Without it counter 2
    // would be scene 1.
    s.art.set({{test::solidPicture(s.dir, "white.png", Qt::white), "white"}});
    s.state->setCounter(2);  // cycle 0's art slide
    ASSERT_EQ(s.state->current().key, "art-white");
    ASSERT_TRUE(settled(s));
    auto* dim = s.scene->find("livingDim");
    ASSERT_TRUE(dim);
    EXPECT_DOUBLE_EQ(dim->opacity(), 0.28);

    const QImage image = s.scene->grab("backdrop-living-probe-white.png");
    const QColor bg = AnimatedPaletteScope::application().background();
    // Centre: the gradient's middle stop; the vignette is clear inside half its radius.
    const QRgb centre = s.pixel(image, {960, 540});
    EXPECT_NEAR(qRed(centre), composite(255, 0.28, bg.red(), 0.204), 3);
    EXPECT_NEAR(qGreen(centre), composite(255, 0.28, bg.green(), 0.204), 3);
    EXPECT_NEAR(qBlue(centre), composite(255, 0.28, bg.blue(), 0.204), 3);
    // Top middle: the first stop (0.64), still inside the clear part of the vignette.
    const QRgb top = s.pixel(image, {960, 0.5});
    EXPECT_NEAR(qRed(top), composite(255, 0.28, bg.red(), 0.64), 3);
    EXPECT_NEAR(qBlue(top), composite(255, 0.28, bg.blue(), 0.64), 3);
    // A corner lies beyond the vignette's radius: black at 0.5 over everything.
    const QRgb corner = s.pixel(image, {1, 1079});
    // White at this corner is 183.6 after dimming and about 59 after the 0.68 shade on a page
    // channel of 0, and the vignette halves that to about 30. The tolerance is one wider because
    // two results are rounded.
    EXPECT_NEAR(qRed(corner), std::lround(composite(255, 0.28, bg.red(), 0.68) * 0.5), 4);

    // A scene slide is not dimmed.
    s.state->setCounter(3);
    // The wait covers the dim layer's own fade as well, without which the opacity below would
    // still be on its way to 0.
    ASSERT_TRUE(settled(s));
    EXPECT_DOUBLE_EQ(dim->opacity(), 0.0);
    // Exactly one scene also shows that the outgoing art slide has left the tree.
    EXPECT_EQ(countItems(slidesOf(s), "livingScene"), 1);
    s.scene->grab("backdrop-living-scene.png");
}

TEST(LivingBackdrop, ABrokenPictureShowsTheSceneStillDimmedWithItsCredit) {
    LivingScene s(kLiving);
    ASSERT_TRUE(s.ok()) << s.scene->error.toStdString();
    QFile broken(s.dir.filePath("broken.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The file exists and can be read but holds no image data, so the failure comes from decoding
    // and not from a missing file.
    broken.write("<html>this is no picture</html>");
    broken.close();
    s.art.everyImage = QUrl::fromLocalFile(broken.fileName());
    s.state->setCounter(1);  // game 0
    // The list is shuffled anew for each state, so the expected title has to be read from this
    // one. Counter 1 is the first game in the two-slide and the three-slide cycle alike.
    const FeaturedGame game = s.state->featured().first();
    ASSERT_TRUE(settled(s));

    auto* image = qobject_cast<CoverImage*>(Scene::findItem(slidesOf(s), "livingImage"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->status(), CoverImage::Error);
    EXPECT_FALSE(image->isVisible());
    auto* view = qobject_cast<SceneView*>(Scene::findItem(slidesOf(s), "livingScene"));
    ASSERT_TRUE(view) << "the scene of the cycle stands in";
    EXPECT_TRUE(view->isVisible());
    // Counter 1 belongs to cycle 0, so scene 0 is the one that stands in.
    EXPECT_EQ(view->scene(), 0);
    EXPECT_DOUBLE_EQ(s.scene->find("livingDim")->opacity(), 0.28);

    auto* chip = s.scene->find("creditChip");
    ASSERT_TRUE(chip);
    EXPECT_TRUE(chip->isVisible());
    // Left to right under a mirrored layout: 28 px from the left, above the build stamp's band.
    const QRectF box = Scene::sceneRect(chip);
    EXPECT_DOUBLE_EQ(box.left(), 28);
    EXPECT_DOUBLE_EQ(box.bottom(), 1080 - Brand::kStampReach);
    EXPECT_LE(box.width(), 560);
    bool titleFound = false;
    // Looks through all descendants for the title, so the check does not depend on how the chip
    // nests its texts.
    for (QObject* o : chip->findChildren<QObject*>())
        if (o->property("text").toString() == game.title) titleFound = true;
    EXPECT_TRUE(titleFound);
    s.scene->grab("backdrop-living-fallback.png");

    // Without a library the hero has no address at all: the same fallback.
    s.state->setLibrary(nullptr);
    s.state->setCounter(3);  // two-slide cycle: game 1
    ASSERT_TRUE(settled(s));
    // The lookup is limited to the current slide, so an image or scene left from the previous game
    // cannot satisfy it.
    EXPECT_TRUE(Scene::findItem(slidesOf(s)->current(), "livingScene")->isVisible());
    EXPECT_DOUBLE_EQ(s.scene->find("livingDim")->opacity(), 0.28);
}

TEST(LivingBackdrop, ShowsAFeaturedGameWithItsCreditChip) {
    // Lite mode is off here, so the zoom runs and the scale may lie anywhere in its range.
    LivingScene s(kLiving, false);
    ASSERT_TRUE(s.ok()) << s.scene->error.toStdString();
    QImage hero(1920, 1080, QImage::Format_RGB32);
    QPainter p(&hero);
    QLinearGradient g(0, 0, 1920, 1080);
    g.setColorAt(0, QColor(30, 60, 140));
    g.setColorAt(1, QColor(200, 90, 40));
    p.fillRect(hero.rect(), g);
    // Ending the painter completes the drawing before the image is written to disk.
    p.end();
    hero.save(s.dir.filePath("hero.jpg"), "JPEG");
    s.art.everyImage = QUrl::fromLocalFile(s.dir.filePath("hero.jpg"));
    s.state->setCounter(1);
    ASSERT_TRUE(settled(s));
    auto* image = qobject_cast<CoverImage*>(Scene::findItem(slidesOf(s), "livingImage"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->status(), CoverImage::Ready);
    EXPECT_TRUE(image->isVisible());
    // 1.08 is the scale at zoom 0 and the zoom only adds to it, up to 1.14, so this holds wherever
    // the zoom stands.
    EXPECT_GE(image->scale(), 1.08);
    auto* view = qobject_cast<SceneView*>(Scene::findItem(slidesOf(s), "livingScene"));
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->isVisible()) << "no scene behind a picture";
    EXPECT_FALSE(view->scenes()) << "a hidden scene does not follow the clock";
    s.scene->grab("backdrop-living-game.png");
}

TEST(LivingBackdrop, APictureMovesOnlyInWholeZoomSteps) {
    LivingScene s(kLiving, false);
    ASSERT_TRUE(s.ok()) << s.scene->error.toStdString();
    s.art.everyImage = test::solidPicture(s.dir, "hero.png", Qt::red);
    s.state->setCounter(1);
    ASSERT_TRUE(settled(s));
    auto* image = qobject_cast<CoverImage*>(Scene::findItem(slidesOf(s), "livingImage"));
    ASSERT_TRUE(image);
    // One counter takes the ticks on which the drawn zoom changed, the other those on which the
    // exact zoom lay off the drawn step.
    int moves = 0, between = 0;
    double drawn = s.state->drawnZoom();
    for (int i = 0; i < 200; ++i) {
        // 42 ms is one tick of the scene clock, so every pass of the loop sees at most one zoom
        // update.
        s.clock.advance(42);
        const double z = s.state->drawnZoom();
        if (z != drawn) ++moves;
        if (s.state->zoom() != z) ++between;
        drawn = z;
        // Scale and position must both come from the drawn zoom. At 0 they are 1.08 and 35 px, at
        // 0.5 they are 1.11 and 0, at 1 they are 1.14 and -35 px. The narrow tolerance would catch
        // a binding to the exact zoom.
        ASSERT_NEAR(image->scale(), 1.08 + 0.06 * z, 1e-9) << i;
        ASSERT_NEAR(image->x(), (0.5 - z) * 70, 1e-9) << i;
    }
    // 8.4 s of a 22 s leg: about 98 steps of 1/256, each tick between two of them.
    EXPECT_GT(moves, 80);
    // 8.4 / 22 * 256 is about 98, or roughly one step for every two ticks. A picture moving on
    // each tick would reach 200 and break the upper bound.
    EXPECT_LT(moves, 120);
    EXPECT_GT(between, 190);
}

TEST(LivingBackdrop, NeverHoldsMoreThanTwoSlides) {
    LivingScene s(kLiving);
    ASSERT_TRUE(s.ok()) << s.scene->error.toStdString();
    s.art.set({{test::solidPicture(s.dir, "a.png", Qt::red), "a"},
               {test::solidPicture(s.dir, "b.png", Qt::blue), "b"}});
    CrossFade* slides = slidesOf(s);
    int most = 0;
    for (int n = 0; n < 40; ++n) {
        s.state->setCounter(n);
        // Most changes come after 15 ms, long before the running fade can end, so new slides keep
        // arriving while an old one is still on its way out. Every third pause is longer and lets
        // a fade get further.
        test::spinFor(n % 3 == 0 ? 120 : 15);
        // Counts from the window's root and not from the cross-fade, so a slide that was moved
        // elsewhere but not deleted would still show up.
        most = std::max(most, countItems(s.scene->window->contentItem(), "livingSlide"));
        ASSERT_LE(slides->count(), 2);
    }
    EXPECT_LE(most, 2);
    // Without this check the limit above would also hold if no two slides ever met, and the test
    // would prove nothing.
    EXPECT_EQ(most, 2) << "the changes did overlap fades";
    ASSERT_TRUE(settled(s));
    test::spinFor(50);  // deferred deletions
    EXPECT_EQ(countItems(s.scene->window->contentItem(), "livingSlide"), 1);
    EXPECT_EQ(slides->count(), 1);
    // The tree walk above follows visual parents, while this search follows object ownership. A
    // slide that was only taken off the screen would pass the first and fail here.
    EXPECT_EQ(slides->findChildren<QQuickItem*>("livingSlide").size(), 1)
        << "the outgoing slides are destroyed, not only hidden";
}

TEST(LivingBackdrop, HoldsStillWhileIdle) {
    LivingScene s(kLiving);
    ASSERT_TRUE(s.ok()) << s.scene->error.toStdString();
    s.state->setInterval(18'000);
    s.state->useClock(s.clock);  // the timer starts anew with this interval
    s.state->setCounter(0);      // scene 0
    ASSERT_TRUE(settled(s));
    auto* view = qobject_cast<SceneView*>(Scene::findItem(slidesOf(s), "livingScene"));
    ASSERT_TRUE(view);
    // One tick lets the scene draw before the idle phase, so the later frame count compares a
    // scene that has been running.
    s.clock.advance(42);
    test::spinFor(100);
    const int counter = s.state->counter();

    IdleGate gate(s.clock);
    // Idleness is noticed at a periodic check, so one check period is added to the idle time to be
    // sure that a check falls after it.
    s.clock.advance(IdleGate::kIdleAfterMs + IdleGate::kCheckEveryMs);
    ASSERT_TRUE(IdleState::instance().idle());
    const int held = s.state->counter();
    // The slides went on changing until the gate closed, so the counter to hold is read after the
    // wait and not before it.
    EXPECT_GT(held, counter);
    ASSERT_TRUE(settled(s));
    // The slide was replaced during the wait and its view went with it, so the view has to be
    // looked up again.
    view = qobject_cast<SceneView*>(Scene::findItem(slidesOf(s), "livingScene"));
    ASSERT_TRUE(view);
    const int frames = view->frames();
    const QImage before = s.scene->grab("backdrop-living-idle-1.png");
    // Ten intervals of fake time would normally bring ten slide changes. The real wait after it
    // gives anything queued a chance to draw.
    s.clock.advance(10 * 18'000);
    test::spinFor(1000);
    const QImage after = s.scene->grab("backdrop-living-idle-2.png");
    EXPECT_EQ(s.state->counter(), held) << "no slide changes while idle";
    EXPECT_EQ(view->frames(), frames) << "no scene frames while idle";
    EXPECT_EQ(before, after);
    EXPECT_EQ(slidesOf(s)->count(), 1);

    gate.recordInput();
    s.clock.advance(18'000);
    // The ticks missed while idle are not made up: one interval after waking gives one step.
    EXPECT_EQ(s.state->counter(), held + 1);
}

TEST(ArtBackdrop, ShowsTheLibraryInTurnAndOnlyWithMoreThanOneSlide) {
    ArtScene s(kArt);
    ASSERT_TRUE(s.ok()) << s.scene->error.toStdString();
    auto* slides = s.scene->find<CrossFade>("artSlides");
    ASSERT_TRUE(slides);
    EXPECT_EQ(s.state->slide().value("key").toString(), "none");
    s.scene->grab("backdrop-art-empty.png");

    s.art.set({{test::solidPicture(s.dir, "one.png", QColor(220, 60, 60)), "one"}});
    // Three full intervals pass, so a turn that wrongly counted with one slide would have had
    // three chances to show.
    s.clock.advance(3 * 14'000);
    EXPECT_EQ(s.state->index(), 0) << "a single slide stays";
    EXPECT_EQ(s.state->slide().value("key").toString(), "art-one");

    s.art.set({{test::solidPicture(s.dir, "one.png", QColor(220, 60, 60)), "one"},
               {test::solidPicture(s.dir, "two.png", QColor(60, 200, 90)), "two"},
               {std::nullopt, "three"}});
    // The index stays at 0 when the library grows and goes on from there, wrapping after the third
    // slide.
    const int expected[] = {1, 2, 0, 1};
    for (int want : expected) {
        s.clock.advance(14'000);
        EXPECT_EQ(s.state->index(), want);
        test::spinFor(30);
        EXPECT_LE(slides->count(), 2);
        EXPECT_LE(countItems(slides, "artImage"), 2);
    }
    EXPECT_EQ(s.state->slide().value("key").toString(), "art-two");
    s.clock.advance(14'000);
    // The third slide has no picture but keeps its turn: the index moves to 2 while the slide
    // itself reports none.
    EXPECT_EQ(s.state->slide().value("key").toString(), "none") << "a slide without a picture";

    IdleGate gate(s.clock);
    s.clock.advance(IdleGate::kIdleAfterMs + IdleGate::kCheckEveryMs);
    const int held = s.state->index();
    s.clock.advance(5 * 14'000);
    EXPECT_EQ(s.state->index(), held) << "not while idle";
    gate.recordInput();
    s.clock.advance(14'000);
    // The modulo is needed because the held index may be the last one, and the next turn then
    // starts over at 0.
    EXPECT_EQ(s.state->index(), (held + 1) % 3);
    // This needs the held index to be 2, the same as before the idle wait. The slide changes
    // during that wait must therefore come to a multiple of three, so new idle times or another
    // interval can break this line.
    EXPECT_EQ(s.state->slide().value("key").toString(), "art-one");
    ASSERT_TRUE(test::waitUntil([&] { return !slides->fading(); }, 4000));
    s.scene->settle(300);
    s.scene->grab("backdrop-art-dark.png");
    s.scene->theme(ThemeId::hubLight);
    s.scene->grab("backdrop-art-light.png");
}

TEST(ArtBackdrop, PaintsItsFieldOnceAndShadesByDim) {
    ArtScene s(kArt);
    ASSERT_TRUE(s.ok()) << s.scene->error.toStdString();
    auto* field = s.scene->find<NeonField>("neonField");
    ASSERT_TRUE(field);
    s.scene->settle(300);
    // The number of paints before the first grab depends on how the window came up, so it is a
    // baseline and not a fixed value.
    const int paints = field->paints();
    EXPECT_GE(paints, 1);
    s.scene->settle(500);
    EXPECT_EQ(field->paints(), paints) << "a still picture: no repaint without a change";
    s.scene->theme(ThemeId::hubLight);
    // The field is painted from palette colours, so a new theme has to bring a fresh paint.
    EXPECT_GT(field->paints(), paints);

    const QImage image = s.scene->grab("backdrop-art-field-light.png");
    const QColor bg = AnimatedPaletteScope::application().background();
    const QColor surface = AnimatedPaletteScope::application().surface();
    // Under the shade at dim 0.62 the middle of the field is mostly page colour.
    const QRgb middle = s.pixel(image, {960, 540});
    EXPECT_LT(test::colourDistance(middle, bg.rgb()), 3 * 70)
        << qRed(middle) << "," << qGreen(middle) << "," << qBlue(middle);

    // The field, the page-colour gradient and the vignette, laid over each other by hand:
    // the backdrop draws them as one picture and must show the same.
    QImage plain(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&plain);
        // The palette is read after the theme change, so this copy uses the same light colours as
        // the window.
        paintNeonField(
            p, QSizeF(1920, 1080),
            {surface, bg, AnimatedPaletteScope::application().glow(),
             AnimatedPaletteScope::application().cyan(), AnimatedPaletteScope::application().text(),
             AnimatedPaletteScope::application().isDark()});
    }
    // Gives the colour a probe should have. The shade runs in two straight halves from 0.8 * dim
    // over dim to dim + 0.22, capped at 1: at dim 0.62 and y = 216, t is 0.2 and the shade is
    // 0.496 + 0.124 * 0.4 = 0.5456.
    auto expected = [&](QPointF at, double dim) {
        const double t = at.y() / 1080;
        const double top = 0.8 * dim, mid = dim, bottom = std::min(dim + 0.22, 1.0);
        const double a = t < 0.5 ? top + (mid - top) * t * 2 : mid + (bottom - mid) * (t * 2 - 1);
        // The vignette's radius is 1242 px. It is clear up to 0.55 of that, about 683 px, and
        // would reach 0.5 at the full radius. A window corner lies at 0.887, so it gets about
        // 0.37.
        const double r = std::hypot(at.x() - 960, at.y() - 540) / (1.15 * 1080);
        const double v = 0.5 * std::clamp((r - 0.55) / 0.45, 0.0, 1.0);
        const QRgb f = plain.pixel(at.toPoint());
        auto ch = [&](int c, int page) {
            // Both layers mix towards the page colour, unlike the black vignette of the living
            // backdrop. In a light theme the edges therefore grow lighter and not darker.
            const double shaded = c * (1 - a) + page * a;
            return int(std::lround(shaded * (1 - v) + page * v));
        };
        return qRgb(ch(qRed(f), bg.red()), ch(qGreen(f), bg.green()), ch(qBlue(f), bg.blue()));
    };
    // The probes take in the clear centre, both halves of the gradient and the vignette's ramp
    // near the corners, so an error in a single layer shows in at least one of them.
    const QPointF probes[] = {{960, 540},  {20, 20},    {1900, 1060}, {345, 216},
                              {1650, 840}, {960, 1075}, {14, 14}};
    for (const QPointF& at : probes) {
        const QRgb got = s.pixel(image, at);
        EXPECT_LE(test::colourDistance(got, expected(at, 0.62)), 9)
            << at.x() << "," << at.y() << ": " << qRed(got) << "," << qGreen(got) << ","
            << qBlue(got);
    }

    auto* shade = s.scene->find("artShade");
    ASSERT_TRUE(shade);
    const double alphas[] = {0.8 * 0.62, 0.62, 0.84};
    const char* stops[] = {"topAlpha", "middleAlpha", "bottomAlpha"};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(shade->property(stops[i]).toDouble(), alphas[i], 0.01) << stops[i];
    // 0.9 + 0.22 is 1.12, so this value runs into the cap.
    s.backdrop->setProperty("dim", 0.9);
    EXPECT_NEAR(shade->property("bottomAlpha").toDouble(), 1.0, 0.01) << "min(dim + 0.22, 1)";
    const QImage darker = s.scene->grab("backdrop-art-field-dim.png");
    // The same probes again show that the new dim reaches the pixels and not only the properties.
    // Near the bottom edge the shade is now about 0.999, almost pure page colour.
    for (const QPointF& at : probes)
        EXPECT_LE(test::colourDistance(s.pixel(darker, at), expected(at, 0.9)), 9)
            << at.x() << "," << at.y();
}

// A picture that covers the area hides the field beneath it and carries the overlay itself;
// the field shows again while a fade lets it through.
TEST(ArtBackdrop, APictureOnShowHidesTheFieldAndCarriesTheShade) {
    ArtScene s(kArt);
    ASSERT_TRUE(s.ok()) << s.scene->error.toStdString();
    auto* field = s.scene->find<NeonField>("neonField");
    auto* slides = s.scene->find<CrossFade>("artSlides");
    ASSERT_TRUE(field && slides);
    EXPECT_TRUE(field->isVisible()) << "no picture yet";

    const QColor red(220, 60, 60);
    s.art.set({{test::solidPicture(s.dir, "one.png", red), "one"},
               {test::solidPicture(s.dir, "two.png", QColor(60, 200, 90)), "two"}});
    // Here the cross-fade's slide is itself the image, so a plain cast is enough. It gives null
    // while no picture is current, and the wait then goes on.
    auto shownWhole = [&] {
        auto* cover = qobject_cast<CoverImage*>(slides->current());
        return cover && cover->status() == CoverImage::Ready && !slides->fading();
    };
    ASSERT_TRUE(test::waitUntil(shownWhole, 5000));
    s.scene->settle(100);
    EXPECT_FALSE(field->isVisible()) << "hidden under the picture";

    // The picture under the gradient (0.8 dim at the top, dim in the middle) and the vignette.
    const QImage image = s.scene->grab("backdrop-art-picture.png");
    const QColor bg = AnimatedPaletteScope::application().background();
    // The same layers as in the field test with dim fixed at 0.62, over one flat colour. At (400,
    // 800) the shade is 0.62 + 0.22 * 0.4815 = 0.726 and the vignette is still clear.
    auto expected = [&](QPointF at) {
        const double t = at.y() / 1080;
        const double a = t < 0.5 ? 0.8 * 0.62 + 0.2 * 0.62 * t * 2 : 0.62 + 0.22 * (t * 2 - 1);
        const double r = std::hypot(at.x() - 960, at.y() - 540) / (1.15 * 1080);
        const double v = 0.5 * std::clamp((r - 0.55) / 0.45, 0.0, 1.0);
        auto ch = [&](int c, int page) {
            return int(std::lround((c * (1 - a) + page * a) * (1 - v) + page * v));
        };
        return qRgb(ch(red.red(), bg.red()), ch(red.green(), bg.green()),
                    ch(red.blue(), bg.blue()));
    };
    for (const QPointF& at :
         {QPointF(960, 540), QPointF(30, 30), QPointF(1890, 1050), QPointF(400, 800)})
        EXPECT_LE(test::colourDistance(s.pixel(image, at), expected(at)), 12)
            << at.x() << "," << at.y();

    // The fake clock turns the slide, but the fade may begin a little later, so its start is
    // awaited.
    s.clock.advance(14'000);
    ASSERT_TRUE(test::waitUntil([&] { return slides->fading(); }, 2000));
    EXPECT_TRUE(field->isVisible()) << "the fade lets the field through";
    ASSERT_TRUE(test::waitUntil(shownWhole, 5000));
    // Hidden again under the second picture: the field's visibility has to follow each fade and
    // not just the first picture.
    EXPECT_FALSE(field->isVisible());
}

}  // namespace
}  // namespace quillarene
