#include <gtest/gtest.h>

#include <QLinearGradient>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRadialGradient>
#include <QRegion>
#include <QSignalSpy>
#include <functional>
#include <utility>

#include "core/runtime/idle_gate.h"
#include "qml/qml_engine.h"
#include "ui/scene_check.h"
#include "ui/scenes/backdrop_overlay.h"
#include "ui/scenes/neon_city_scene.h"
#include "ui/scenes/space_scene.h"

namespace quillarene {
namespace {

using test::meanAbsDiff;
using test::referenceScene;
using test::SceneRender;

// The scenes drawn here so far; the others join this list as they are drawn.
const int kCheckedScenes[] = {0, 1, 2, 3, 4};
const QSize kSizes[] = {QSize(1920, 1080), QSize(1280, 720)};
const double kMoments[] = {0, 7.5, 60};

int channelGap(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// A linear blend of straight colours, stop to stop.
QRgb mix(QRgb a, QRgb b, double f) {
    auto m = [f](int x, int y) { return int(std::lround(x + (y - x) * f)); };
    return qRgb(m(qRed(a), qRed(b)), m(qGreen(a), qGreen(b)), m(qBlue(a), qBlue(b)));
}
QRgb over(QRgb top, double alpha, QRgb under) { return mix(under, top, alpha); }

TEST(SceneList, FiveScenesInTheirOrderWithTheirSeeds) {
    const char* names[] = {"neon-city", "space", "forest", "racing", "arcade"};
    const quint32 seeds[] = {7, 21, 33, 55, 77};
    for (int i = 0; i < kSceneCount; ++i) {
        EXPECT_STREQ(kScenes[i].name, names[i]);
        EXPECT_EQ(kScenes[i].seed, seeds[i]);
        EXPECT_NE(kScenes[i].build(nullptr), nullptr);
    }
    EXPECT_EQ(sceneIndex(7), 2);
    EXPECT_EQ(sceneIndex(-1), 4);
}

TEST(SceneEngine, FastPathMatchesTheReferenceAndFillsTheGallery) {
    SceneRender render;
    for (int scene : kCheckedScenes)
        for (QSize size : kSizes)
            for (double t : kMoments) {
                const QImage fast = render.render(scene, size, t);
                const QImage reference = referenceScene(scene, size, t);
                const QString name = test::sceneGalleryName(scene, size, t);
                test::saveToGallery(fast, name);
                const double diff = meanAbsDiff(fast, reference);
                std::printf("%s: mean abs diff %.3f\n", qPrintable(name), diff);
                EXPECT_LE(diff, 3.0) << name.toStdString();
                if (diff > 3.0) test::saveToGallery(reference, QStringLiteral("reference-") + name);
            }
}

TEST(SceneEngine, OneMomentIsPixelIdenticalAndTheNextFrameDiffers) {
    SceneRender render;
    const QSize size(1280, 720);
    for (int scene : kCheckedScenes)
        for (double t : kMoments) {
            const QImage once = render.render(scene, size, t);
            const QImage again = render.render(scene, size, t);
            const QImage next = render.render(scene, size, t + 1.0 / 24);
            EXPECT_EQ(once, again) << kScenes[scene].name << " at " << t;
            EXPECT_NE(once, next) << kScenes[scene].name << " at " << t;
            // The reference agrees with itself too.
            EXPECT_EQ(referenceScene(scene, size, t), referenceScene(scene, size, t));
        }
}

// ---- Probes: positions the layer tables fix exactly ----------------------------------------

TEST(NeonCityScene, GridLineWindowAndStarSitWhereTheTableSays) {
    SceneRender render;
    const QSize size(1920, 1080);
    const QSizeF area(size);
    const double H = NeonCityPainter::horizon(area), h = 1080, w = 1920;

    // Horizontal grid line 0 centred on row 756 (centre 756.5): m² = 108.5 / 432.
    const double t = std::sqrt(108.5 / 432) / 0.06;
    ASSERT_NEAR(NeonCityPainter::gridY(0, area, t), 756.5, 1e-9);
    const QImage grid = render.render(0, size, t);
    // Between two converging lines of that row (they are 57.3 px apart there).
    const int x = int(0.5 * w + 0.5 * (6 + (0.11 * w - 6) * 0.25));
    const double alpha = NeonCityPainter::gridAlpha(0, t);
    const QRgb ground = mix(0xFF21073F, 0xFF07020F, (756.5 - H) / (h - H));
    const QRgb line = qRgb(255, 79, 216);
    EXPECT_LE(channelGap(grid.pixel(x, 756), over(line, alpha, ground)), 3);
    EXPECT_LE(channelGap(grid.pixel(x, 752), mix(0xFF21073F, 0xFF07020F, (752.5 - H) / (h - H))),
              3);

    // A lit window of the near layer: its colour over the body, at its table position.
    const QImage still = render.render(0, size, 0);
    NeonCityPainter painter(nullptr);
    const QRgb nearColours[] = {0xFF4FF3FF, 0xFFFFD866, 0xFFFF6FB5};
    int probed = 0;
    for (const auto& b : painter.near()) {
        if (b.x > w - 20 || probed == 3) break;
        if (b.x < 0) continue;
        const double L = b.heightFraction * h;
        for (const auto& win : b.windows) {
            const double bright = std::sin(win.phase) * 0.5 + 0.5;
            const double y = H - L + win.row;
            if (bright < 0.6 || y > H - 8) continue;
            const QRgb colour = nearColours[int(std::floor(win.v * 3)) % 3];
            const QPoint centre(int(b.x + win.column + 2.5), int(y + 3.5));
            EXPECT_LE(
                channelGap(still.pixel(centre), over(colour, bright * 0.55 + 0.35, 0xFF0A0320)), 3);
            // Two pixels beside it the building is dark.
            EXPECT_LE(channelGap(still.pixel(centre + QPoint(0, 6)), 0xFF0A0320), 3);
            ++probed;
            break;
        }
    }
    EXPECT_EQ(probed, 3);

    // The largest star is lit above the sky around it.
    const auto& stars = painter.stars();
    const auto big = std::max_element(stars.begin(), stars.end(),
                                      [](auto& a, auto& b) { return a.size < b.size; });
    const QPoint at(int(big->x * w), int(big->y * H));
    const QRgb star = still.pixel(at), beside = still.pixel(at + QPoint(6, 0));
    EXPECT_GT(qGray(star) - qGray(beside),
              0.5 * NeonCityPainter::starAlpha(*big, 0) * (255 - qGray(beside)));
}

TEST(SpaceScene, MoonStarsAndShootingStarsSitWhereTheTableSays) {
    SceneRender render;
    const QSize size(1920, 1080);
    const QSizeF area(size);
    const QImage at0 = render.render(1, size, 0);

    // The moon's centre: its gradient at 0.3·√2 r from the lit point over 1.4 r.
    const QPointF M = SpacePainter::moonCentre(area);
    const QRgb moon = mix(0xFFEEF2FF, 0xFF9AA5D6, 0.3 * std::sqrt(2.0) / 1.4);
    EXPECT_LE(channelGap(at0.pixel(M.toPoint()), moon), 3);

    // A near star drifts 26 px a second to the left and stays lit.
    SpacePainter painter(nullptr);
    const auto& near = painter.stars()[2];
    for (const auto& s : near) {
        const QPointF p0 = SpacePainter::starAt(s, area, 0),
                      p10 = SpacePainter::starAt(s, area, 10);
        if (p0.x() < 300 || (p0 - M).manhattanLength() < 200 || p0.x() > 1200) continue;
        EXPECT_NEAR(p0.x() - p10.x(), 260, 1e-9);
        const QImage at10 = render.render(1, size, 10);
        EXPECT_GT(qGray(at10.pixel(p10.toPoint())),
                  qGray(at10.pixel((p10 + QPointF(0, 8)).toPoint())) + 40);
        break;
    }

    // Shooting star 2 shows from t = 7 (4 + 7 = 11); half way through its streak the head is
    // bright and the sky ahead of it dark.
    EXPECT_FALSE(SpacePainter::streak(SpacePainter::kShootingStars[1], area, 6.9));
    const double t = 7 + 0.5 * 0.16 * 11;
    const auto streak = SpacePainter::streak(SpacePainter::kShootingStars[1], area, t);
    ASSERT_TRUE(streak);
    const QImage mid = render.render(1, size, t);
    const QPointF dir = streak->head - streak->tail;
    const QPointF ahead = streak->head + dir / std::hypot(dir.x(), dir.y()) * 8;
    EXPECT_GT(qGray(mid.pixel(streak->head.toPoint())), 150);
    EXPECT_LT(qGray(mid.pixel(ahead.toPoint())), 90);
}

// The space scene's one picture: the sky under the moon and the planet, held for a whole step
// of the sky's time, then rewritten where it changed; always the picture a fresh one draws.
TEST(SpaceScene, BasePictureHoldsForAStepAndNamesEveryChange) {
    SpacePainter painter(nullptr);
    const QSizeF size(960, 540);
    auto fresh = [&](double t) {
        QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        std::vector<QRect> dirty;
        painter.patcher(SpacePainter::kBase, size)->update(image, t, dirty);
        return image;
    };
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    auto base = painter.patcher(SpacePainter::kBase, size);
    std::vector<QRect> dirty;
    base->update(image, 20, dirty);
    for (double t = 20 + 1.0 / 24; t < 20 + SpacePainter::kSkyStep; t += 1.0 / 24) {
        dirty.clear();
        base->update(image, t, dirty);
        EXPECT_TRUE(dirty.empty()) << t;
    }
    for (double t : {21.0, 22.0, 40.0}) {
        const QImage before = image.copy();
        dirty.clear();
        base->update(image, t, dirty);
        QRegion named;
        for (const QRect& r : dirty) named += r;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (before.pixel(x, y) != image.pixel(x, y))
                    ASSERT_TRUE(named.contains(QPoint(x, y))) << x << "," << y << " at " << t;
        EXPECT_EQ(image, fresh(t)) << t;
    }
    // The planet's middle is the planet's own colour, whatever lies behind it.
    const QPointF P = SpacePainter::planetCentre(size);
    EXPECT_EQ(image.pixel(P.toPoint()), painter.front(size.toSize())->pixel(P.toPoint()));
    EXPECT_EQ(qAlpha(painter.front(size.toSize())->pixel(P.toPoint())), 255);
}

// A star behind the planet is hidden, as the layer table's order has it.
TEST(SpaceScene, StarsBehindThePlanetAreNotDrawn) {
    SpacePainter painter(nullptr);
    const QSizeF size(1920, 1080);
    const QPointF P = SpacePainter::planetCentre(size);
    const double R = SpacePainter::planetRadius(size);
    int behind = 0, drawnBehind = 0;
    for (double t : {0.0, 30.0, 90.0}) {
        SceneFrame frame;
        painter.frame(frame, size, t);
        for (const auto& layer : painter.stars())
            for (const auto& s : layer) {
                const QPointF c = SpacePainter::starAt(s, size, t);
                if (std::hypot(c.x() - P.x(), c.y() - P.y()) > 0.9 * R) continue;
                ++behind;
                for (const SceneBatch& b : frame.batches())
                    for (const SceneShapeVertex& v : b.shapes)
                        if (std::hypot(v.x - c.x(), v.y - c.y()) < 4) ++drawnBehind;
            }
    }
    EXPECT_GT(behind, 0);
    EXPECT_EQ(drawnBehind, 0);
}

// The opaque mesh: one batch of two triangles per cell, each corner opaque in the colour read
// there (premultiplied, alpha forced to 255).
TEST(SceneFrameMesh, OpaqueGridTakesEveryCornersColour) {
    SceneFrame frame;
    frame.opaqueGrid(QRectF(10, 20, 300, 200), 3, 2,
                     [](QPointF q) { return qRgba(int(q.x()) % 256, int(q.y()) % 256, 7, 0); });
    ASSERT_EQ(frame.batches().size(), 1u);
    const SceneBatch& batch = frame.batches().front();
    EXPECT_EQ(batch.source, SceneBatch::Source::Mesh);
    ASSERT_EQ(batch.vertices.size(), 3u * 2u * 6u);
    for (const SceneVertex& v : batch.vertices) {
        EXPECT_EQ(v.a, 255);
        EXPECT_EQ(v.r, int(std::lround(v.x)) % 256);
        EXPECT_EQ(v.g, int(std::lround(v.y)) % 256);
        EXPECT_EQ(v.b, 7);
        EXPECT_TRUE(v.x == 10 || v.x == 110 || v.x == 210 || v.x == 310) << v.x;
        EXPECT_TRUE(v.y == 20 || v.y == 120 || v.y == 220) << v.y;
    }
}

// The space scene's sky under the nebulae, read at a point, is the reference's picture there
// wherever no star, moon or planet lies.
TEST(SpaceScene, SkyAtAPointIsTheReferencesBackgroundAndNebulae) {
    const QSize size(960, 540);
    const QSizeF area(size);
    SpacePainter painter(nullptr);
    for (double t : {0.0, 42.0}) {
        const QImage reference = painter.reference(size, t);
        int checked = 0;
        for (int y = 10; y < size.height(); y += 37)
            for (int x = 10; x < size.width(); x += 41) {
                const QPointF centre(x + 0.5, y + 0.5);
                if (std::hypot(centre.x() - SpacePainter::planetCentre(area).x(),
                               centre.y() - SpacePainter::planetCentre(area).y()) <
                    1.7 * SpacePainter::planetRadius(area))
                    continue;
                if (std::hypot(centre.x() - SpacePainter::moonCentre(area).x(),
                               centre.y() - SpacePainter::moonCentre(area).y()) <
                    3.2 * SpacePainter::moonRadius(area))
                    continue;
                bool star = false;
                for (const auto& layer : painter.stars())
                    for (const auto& s : layer)
                        star = star ||
                               (SpacePainter::starAt(s, area, t) - centre).manhattanLength() < 6;
                for (const auto& s : SpacePainter::kShootingStars)
                    if (const auto line = SpacePainter::streak(s, area, t))
                        star = star || QRectF(line->tail, line->head)
                                           .normalized()
                                           .adjusted(-8, -8, 8, 8)
                                           .contains(centre);
                if (star) continue;
                ++checked;
                EXPECT_LE(channelGap(SpacePainter::skyAt(centre, area, t), reference.pixel(x, y)),
                          2)
                    << x << "," << y << " at " << t;
            }
        EXPECT_GE(checked, 100);
    }
}

// The space scene's moon and planet over transparency at full HD keep well under half a screen.
TEST(SpaceScene, FrontPictureKeepsLessThanHalfAScreen) {
    SpacePainter painter(nullptr);
    const QSize size(1920, 1080);
    const auto front = painter.front(size);
    EXPECT_LT(front->bytes(), qsizetype(size.width()) * size.height() * 4 / 2);
    // The planet's middle and the moon's are kept; the sky between them reads transparent.
    EXPECT_EQ(qAlpha(front->pixel(SpacePainter::planetCentre(size).toPoint())), 255);
    EXPECT_EQ(qAlpha(front->pixel(SpacePainter::moonCentre(size).toPoint())), 255);
    EXPECT_EQ(front->pixel(QPoint(960, 100)), 0u);
}

// The moon-and-planet picture takes a good share of a screen in memory: the painter outlives every
// view of its scene, so the picture lives only as long as something that draws the scene holds it.
TEST(SpaceScene, FrontPictureLivesOnlyWhileHeld) {
    SpacePainter painter(nullptr);
    const QSize size(640, 360);
    std::weak_ptr<const SparsePicture> seen = painter.front(size);
    EXPECT_TRUE(seen.expired()) << "nobody holds it";

    auto patcher = painter.patcher(SpacePainter::kBase, QSizeF(size));
    seen = painter.front(size);
    ASSERT_FALSE(seen.expired()) << "the patcher holds it";
    EXPECT_EQ(painter.front(size), seen.lock()) << "shared, not baked again";
    EXPECT_NE(painter.front(QSize(320, 180)), seen.lock()) << "another size has its own";
    patcher.reset();
    EXPECT_TRUE(seen.expired()) << "it went with the patcher";
}

TEST(SpaceScene, FrontPictureGoesWithTheLastViewOfTheScene) {
    const QByteArray qml = R"(
        import QtQuick
        import Quillarene
        Window {
            width: 640; height: 360; visible: true; color: "black"
        })";
    QQmlEngine engine;
    useQmlModule(engine);
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/gallery/SpaceFront.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    test::FakeClock fake;
    SceneSet set(fake);
    const int space = 1;
    ASSERT_EQ(set.name(space), QStringLiteral("space"));
    const auto& painter = static_cast<const SpacePainter&>(set.painter(space));
    auto* view = new SceneView(window->contentItem());
    view->setSize(window->size());
    view->setScenes(&set);
    view->setScene(space);
    ASSERT_TRUE(test::waitUntil([&] { return view->frames() > 0; }, 5000));
    std::weak_ptr<const SparsePicture> seen = painter.front(window->size());
    EXPECT_FALSE(seen.expired()) << "the shown view holds it";

    delete view;
    window->update();
    EXPECT_TRUE(test::waitUntil([&] { return seen.expired(); }, 5000))
        << "the picture stayed after its view went";
}

// ---- Frames only while shown -------------------------------------------------------------------

TEST(SceneView, AHiddenViewAsksForNoFrames) {
    const QByteArray qml = R"(
        import QtQuick
        import Quillarene
        Window {
            width: 640; height: 360; visible: true; color: "black"
            property alias view: view
            property alias holder: holder
            Item {
                id: holder
                anchors.fill: parent
                SceneView { id: view; objectName: "view"; anchors.fill: parent; scene: 1 }
            }
        })";
    QQmlEngine engine;
    useQmlModule(engine);
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/gallery/SceneViewHidden.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* view = root->property("view").value<SceneView*>();
    auto* holder = root->property("holder").value<QQuickItem*>();
    ASSERT_TRUE(view && holder);

    test::FakeClock fake;
    SceneClock clock(fake);
    view->setClock(&clock);
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    auto framesOverTicks = [&] {
        test::spinFor(50);
        const int before = view->frames();
        swapped.clear();
        fake.advance(42 * 10);
        test::spinFor(100);
        return view->frames() - before;
    };
    EXPECT_GT(framesOverTicks(), 0) << "a shown view follows the clock";

    struct Case {
        const char* what;
        std::function<void()> hide, show;
    };
    const Case cases[] = {
        {"visible: false", [&] { view->setVisible(false); }, [&] { view->setVisible(true); }},
        {"an ancestor hidden", [&] { holder->setVisible(false); },
         [&] { holder->setVisible(true); }},
        {"opacity 0", [&] { holder->setOpacity(0); }, [&] { holder->setOpacity(1); }},
        {"out of the window", [&] { view->setParentItem(nullptr); },
         [&] { view->setParentItem(holder); }},
    };
    for (const Case& c : cases) {
        c.hide();
        test::spinFor(50);
        EXPECT_EQ(framesOverTicks(), 0) << c.what;
        EXPECT_EQ(swapped.count(), 0) << c.what << ": the window stays still";
        c.show();
        EXPECT_GT(framesOverTicks(), 0) << c.what << ", shown again";
    }

    // While nobody is at the PC the clock is silent: no frames, and the picture holds.
    {
        IdleGate gate(fake);
        fake.advance(IdleGate::kIdleAfterMs + IdleGate::kCheckEveryMs);
        ASSERT_TRUE(IdleState::instance().idle());
        test::spinFor(50);
        const QImage before = window->grabWindow();
        EXPECT_EQ(framesOverTicks(), 0) << "idle";
        EXPECT_EQ(swapped.count(), 0);
        fake.advance(1000);
        EXPECT_EQ(window->grabWindow(), before);
        gate.recordInput();
        EXPECT_GT(framesOverTicks(), 0) << "input wakes the scene";
    }
}

}  // namespace
}  // namespace quillarene

namespace quillarene {
namespace {

// The living backdrop's overlay over a reference picture, as separate layers would lay it:
// the dimming, the page-colour gradient, the vignette.
QImage underOverlay(QImage picture, const QColor& page, double dim) {
    QPainter p(&picture);
    const QRectF area(QPointF(0, 0), QSizeF(picture.size()));
    p.fillRect(area, QColor(0, 0, 0, int(std::lround(dim * 255))));
    QLinearGradient shade(0, 0, 0, area.height());
    for (auto [at, alpha] : {std::pair{0.0, 0.64}, {0.5, 0.204}, {1.0, 0.68}}) {
        QColor c = page;
        c.setAlphaF(float(alpha));
        shade.setColorAt(at, c);
    }
    p.fillRect(area, shade);
    QRadialGradient vignette(area.center(), 1.1 * std::min(area.width(), area.height()));
    vignette.setColorAt(0, Qt::transparent);
    vignette.setColorAt(0.5, Qt::transparent);
    vignette.setColorAt(1, QColor(0, 0, 0, 128));
    p.fillRect(area, vignette);
    p.end();
    return picture.convertToFormat(QImage::Format_RGB32);
}

// A scene view under a backdrop overlay that only applies (the view draws it), in a window of
// its own that is shown.
struct OverlaidScene {
    OverlaidScene(QSize size, QColor page, SceneClock& clock) {
        window.setColor(Qt::black);
        window.resize(size);
        overlay = new BackdropOverlay(window.contentItem());
        overlay->setSize(QSizeF(size));
        overlay->setColor(page);
        overlay->setVisible(false);
        view = new SceneView(window.contentItem());
        view->setClock(&clock);
        view->setSize(QSizeF(size));
        view->setOverlay(overlay);
        window.show();
    }
    QQuickWindow window;
    BackdropOverlay* overlay = nullptr;
    SceneView* view = nullptr;
};

TEST(SceneView, UnderABackdropOverlayMatchesTheLayersItReplaces) {
    const QSize size(960, 540);
    const QColor page(12, 10, 24);
    test::FakeClock fake;
    SceneClock clock(fake);
    const double t = 12.5;
    clock.setTimeSource([t] { return t; });
    OverlaidScene shown(size, page, clock);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    QQuickWindow& window = shown.window;
    BackdropOverlay* overlay = shown.overlay;
    SceneView* view = shown.view;
    struct Case {
        int scene;
        double dim;
        double restDim;  // what a change of scene bakes the still pixels with
    };
    const Case cases[] = {
        {0, 0, 0},
        {1, 0.28, 0},
        {2, 0, 0},
        {3, 0.28, 0},
        {4, 0, 0},
        // Baked at the resting dimming: on the way there, there, and on the way back (the
        // outgoing slide of a fade), for each kind of still (lined, patched, plain).
        {0, 0.1, 0.28},
        {0, 0.28, 0.28},
        {1, 0.28, 0.28},
        {1, 0, 0.28},
        {2, 0.28, 0.28},
        {2, 0.05, 0.28},
        {3, 0.28, 0.28},
        {4, 0.28, 0.28},
        {4, 0.14, 0.28}};
    for (const Case c : cases) {
        overlay->setRestDim(c.restDim);
        overlay->setDim(c.dim);
        view->setScene(c.scene);
        emit clock.ticked();
        const QImage shown = window.grabWindow();
        const QImage expected =
            underOverlay(kScenes[size_t(c.scene)].build(nullptr)->reference(size, t), page, c.dim);
        EXPECT_LE(test::meanAbsDiff(shown, expected), 3.0)
            << kScenes[size_t(c.scene)].name << " dim " << c.dim << " baked " << c.restDim;
    }

    // Pixels baked with the dimming match the ones the shaders dim, within a step or two.
    auto render = [&](int scene, double restDim) {
        view->setScene((scene + 1) % 5);  // a fresh bake
        emit clock.ticked();
        window.grabWindow();
        overlay->setRestDim(restDim);
        view->setScene(scene);
        emit clock.ticked();
        return window.grabWindow().convertToFormat(QImage::Format_RGB32);
    };
    overlay->setDim(0.28);
    for (int scene = 0; scene < 5; ++scene) {
        const QImage shaded = render(scene, 0), baked = render(scene, 0.28);
        ASSERT_EQ(shaded.size(), baked.size());
        EXPECT_LE(test::worstChannelDiff(shaded, baked), 2) << kScenes[size_t(scene)].name;
    }
}

// The stills a scene rewrites over time (the space sky, the forest band) carry the overlay in
// the rectangles that go up again just as a fresh bake at that moment does.
TEST(SceneView, RewrittenStillsUnderAnOverlayMatchAFreshBake) {
    const QSize size(960, 540);
    test::FakeClock fake;
    SceneClock clock(fake);
    double t = 12.5;
    clock.setTimeSource([&t] { return t; });
    OverlaidScene shown(size, QColor(12, 10, 24), clock);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    QQuickWindow& window = shown.window;
    SceneView* view = shown.view;
    shown.overlay->setRestDim(0.28);
    shown.overlay->setDim(0.28);
    for (const int scene : {1, 2}) {
        t = 12.5;
        view->setScene(scene);
        emit clock.ticked();
        const QImage first = window.grabWindow();
        t = 31.25;  // many sky steps and band moves later
        emit clock.ticked();
        const QImage later = window.grabWindow();
        view->setScene(scene == 1 ? 2 : 1);
        emit clock.ticked();
        window.grabWindow();
        view->setScene(scene);  // baked afresh at the same moment
        emit clock.ticked();
        const QImage fresh = window.grabWindow();
        EXPECT_NE(first, later) << kScenes[size_t(scene)].name;
        EXPECT_LE(test::meanAbsDiff(later, fresh), 0.01) << kScenes[size_t(scene)].name;
        EXPECT_LE(test::worstChannelDiff(later, fresh), 1) << kScenes[size_t(scene)].name;
    }
}

}  // namespace
}  // namespace quillarene
