/*
 * Loads QML scenes of glass panels and outer shadows, then checks them through the properties of
 * the items and through pixels of grabbed frames. The panel test reads the item tree once, then
 * switches themes and compares a shadowed panel with a shadowless twin on flat grey. The other two
 * tests use small scenes of their own: they watch ShadowItem's render counter to see when a
 * picture is redone, and the byte total of the kept pictures once they have been drawn. Rendering
 * may come later than the call that causes it, so these two wait for the counter before they go
 * on.
 */
#include "ui/style/shadow.h"

#include "ui/scene.h"

namespace quillarene {
namespace {

using test::Scene;

// The upper half puts strong colours and text behind four named panels, one for each style under
// test. The lower strip is plain #808080, grey 128, and holds a dense panel beside a GradientBox
// of the same size, radius, fill and border. Keep those two alike: the pixel checks compare them
// at equal offsets, so any other difference would be taken for a shadow.
const QByteArray kPanels = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    width: 1100
    height: 800
    color: Theme.background
    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        Item {
            id: backdrop
            width: parent.width
            height: 520
            Rectangle { anchors.fill: parent; color: Theme.background }
            Rectangle { x: 120; y: 40; width: 340; height: 340; radius: 170; color: Theme.accent; opacity: 0.85 }
            Rectangle { x: 640; y: 200; width: 400; height: 260; radius: 60; color: Theme.cyan; opacity: 0.75 }
            Repeater {
                model: 14
                Rectangle { x: 30 + index * 76; y: 420; width: 34; height: 90; color: index % 2 ? Theme.warning : Theme.danger }
            }
            AppText { x: 420; y: 120; text: "پس‌زمینهٔ رنگی"; size: 54; weight: 900; color: Theme.text }
        }

        GlassPanel {
            objectName: "plain"
            x: 40; y: 40; width: 300; height: 190; radius: 24
            backdrop: backdrop
            Column {
                spacing: 4
                AppText { text: "شیشهٔ مات"; size: 22; weight: 800 }
                AppText { text: "پنل معمولی با تاری پس‌زمینه"; size: 13; color: Theme.textDim }
            }
        }
        GlassPanel {
            objectName: "raised"
            x: 380; y: 40; width: 300; height: 190; radius: 28
            raised: true
            glow: Theme.glow
            backdrop: backdrop
            AppText { text: "برجسته با درخشش"; size: 20; weight: 800 }
        }
        GlassPanel {
            objectName: "dense"
            x: 720; y: 40; width: 300; height: 190; radius: 20
            dense: true
            backdrop: backdrop
            AppText { text: "فشرده، بی‌تاری"; size: 20; weight: 800 }
        }
        GlassPanel {
            objectName: "solid"
            x: 380; y: 280; width: 300; height: 170; radius: 24
            solid: Theme.surface
            backdrop: backdrop
            AppText { text: "زمینهٔ یکدست"; size: 20; weight: 800 }
        }

        Rectangle {
            id: flat
            objectName: "flat"
            y: 540
            width: parent.width
            height: 260
            color: "#808080"
            GlassPanel {
                objectName: "probePanel"
                x: 80; y: 30; width: 260; height: 130; radius: 20
                dense: true
            }
            GradientBox {
                objectName: "probeRef"
                x: 500; y: 30; width: 260; height: 130; radius: 20
                startColor: Theme.glass
                endColor: Kit.glassEnd(Theme.glass, true)
                borderColor: Theme.stroke
                borderWidth: 1
            }
        }
    }
}
)";

// The item tree is checked once, under the theme the scene starts with; the pixel checks are
// repeated for the dark and the light theme.
TEST(GalleryPanels, BothThemesAndTheShadowStaysOutside) {
    Scene scene(kPanels);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();

    // Item tree: blur only where the panel is neither dense nor solid.
    struct Row {
        const char* name;
        bool blurs;
        // Length of the shadow list: the panel that sets both raised and glow expects two entries,
        // the others one.
        int shadows;
        bool solid;
    };
    const Row rows[] = {{"plain", true, 1, false},
                        {"raised", true, 2, false},
                        {"dense", false, 1, false},
                        {"solid", false, 1, true}};
    for (const Row& row : rows) {
        QQuickItem* panel = scene.find(QString::fromLatin1(row.name));
        // ASSERT leaves the test here, before the missing item is dereferenced below; the checks
        // that only compare values use EXPECT, so one wrong panel does not hide the next.
        ASSERT_TRUE(panel) << row.name;
        EXPECT_EQ(panel->property("blurs").toBool(), row.blurs) << row.name;
        auto* background = panel->property("background").value<QQuickItem*>();
        ASSERT_TRUE(background) << row.name;
        auto* shadow = background->findChild<ShadowItem*>(QStringLiteral("glassShadow"));
        ASSERT_TRUE(shadow) << row.name;
        EXPECT_TRUE(shadow->outsideOnly());
        EXPECT_EQ(shadow->shadows().size(), row.shadows) << row.name;
        // The solid and the blur layer are looked up in each panel and told apart by visibility,
        // so a panel must keep both items in its tree even when it shows neither, as the dense one
        // does.
        EXPECT_EQ(background->findChild<QQuickItem*>(QStringLiteral("glassSolid"))->isVisible(),
                  row.solid)
            << row.name;
        EXPECT_EQ(background->findChild<QQuickItem*>(QStringLiteral("glassBlur"))->isVisible(),
                  row.blurs)
            << row.name;
    }

    for (ThemeId id : {ThemeId::hubDark, ThemeId::hubLight}) {
        scene.theme(id);
        const QString name = themeIdName(id);
        // The theme is part of the picture's name, so the second grab does not overwrite the
        // first.
        const QImage image = scene.grab(QStringLiteral("panels_%1.png").arg(name));

        // The same fill without a shadow, side by side: inside, the two agree pixel for pixel;
        // below, only the panel's side is darkened.
        const QRectF panel = Scene::sceneRect(scene.find("probePanel"));
        const QRectF ref = Scene::sceneRect(scene.find("probeRef"));
        // Offsets from the top left of the 260 x 130 boxes: 20 px above the bottom edge in the
        // middle, 12 px above it just past the rounded corner, and near the top. The fill is
        // translucent, so a shadow painted beneath it would darken the panel's side alone. The
        // limit of 6 leaves room for rounding.
        for (QPointF inside : {QPointF(130, 110), QPointF(30, 118), QPointF(200, 20)}) {
            // Scene coordinates serve directly as image pixels, which holds while the grab has a
            // device pixel ratio of 1.
            const QRgb a = image.pixel((panel.topLeft() + inside).toPoint());
            const QRgb b = image.pixel((ref.topLeft() + inside).toPoint());
            EXPECT_LE(test::colourDistance(a, b), 6)
                << name.toStdString() << " inside at " << inside.x() << "," << inside.y();
        }
        // The panel ends at 540 + 30 + 130 = 700, so this samples y = 722, still inside the strip
        // that ends at 800. The reference is sampled at the same height.
        const QPointF below(panel.center().x(), panel.bottom() + 22);
        const QPointF refBelow(ref.center().x(), ref.bottom() + 22);
        // Exactly the strip's grey: the panel's shadow must not reach the box beside it, or the
        // comparison would lose its baseline. The panel's own side has to be more than 4 levels
        // darker, so a rounding error cannot pass for a shadow.
        EXPECT_EQ(test::gray(image, refBelow), 128) << name.toStdString();
        EXPECT_LT(test::gray(image, below), 128 - 4) << name.toStdString();
        // Above the card the drop shadow (offset downwards) has all but vanished.
        EXPECT_GE(test::gray(image, QPointF(panel.center().x(), panel.top() - 26)), 124);
    }
}

// Setting a property to the value it already has must cost no new picture, while a change in the
// order of the shadows must.
TEST(GalleryPanels, TheShadowIsRebuiltOnlyWhenItChanges) {
    Scene scene(R"(
import QtQuick
import QtQuick.Window
import Quillarene
Window {
    width: 400; height: 300; color: "#808080"
    OuterShadow {
        objectName: "shadow"
        x: 100; y: 60; width: 200; height: 120
        radius: 20
        shadows: [Kit.shadow("#80000000", 0, 24, 50), Kit.shadow("#807C3AED", 0, 0, 40, -4)]
    }
}
)");
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    auto* shadow = scene.find<ShadowItem>("shadow");
    ASSERT_TRUE(shadow);
    // The count so far is the baseline, as loading the scene may render more than once.
    const int first = shadow->renders();
    EXPECT_GE(first, 1);
    // The same list and radius again: nothing to redo.
    shadow->setShadowList(shadow->shadowList());
    shadow->setRadius(20);
    // Gives a needless render time to happen; comparing at once would pass even if one were
    // pending.
    scene.settle(200);
    EXPECT_EQ(shadow->renders(), first);
    // Only the order changes: a new picture.
    QVariantList swapped = shadow->shadowList();
    // Swaps entries in a copy, so the item sees the new order only through setShadowList. The two
    // shadows differ in colour, offset and blur, so the swapped list is really another list.
    std::swap(swapped[0], swapped[1]);
    shadow->setShadowList(swapped);
    ASSERT_TRUE(test::waitUntil([&] { return shadow->renders() > first; }, 2000));
}

TEST(GalleryPanels, AfterUploadOnlySmallShadowPicturesAreKept) {
    Scene scene(R"(
import QtQuick
import QtQuick.Window
import Quillarene
Window {
    width: 1200; height: 900; color: "#808080"
    OuterShadow {
        objectName: "panel"
        x: 150; y: 120; width: 900; height: 600
        radius: 30
        shadows: [Kit.shadow("#c0000000", 0, 0, 60)]
    }
    OuterShadow {
        objectName: "card"
        x: 20; y: 20; width: 100; height: 60
        radius: 10
        shadows: [Kit.shadow("#c0000000", 0, 0, 12)]
    }
}
)");
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    auto* panel = scene.find<ShadowItem>("panel");
    auto* card = scene.find<ShadowItem>("card");
    ASSERT_TRUE(panel && card);
    // Both pictures must exist before the bytes are read: the total covers kept pictures as a
    // whole and would say nothing about a card not rendered yet.
    ASSERT_TRUE(test::waitUntil([&] { return panel->renders() >= 1 && card->renders() >= 1; }));
    // The panel's picture (megabytes) went once uploaded; the card's stays for the next card.
    EXPECT_GT(keptShadowBytes(), 0u);
    EXPECT_LE(keptShadowBytes(), kShadowKeptBytes);
    // Both are drawn all the same: dark just outside each, the grey far off.
    const QImage shot = scene.window->grabWindow();
    // Samples 10 px above the top edge of the panel and 4 px above that of the card, each at the
    // middle of its width. Window and shadow are both neutral in colour, so the red channel alone
    // gives the grey level. The last point lies 140 px right of the panel and 170 px below it,
    // beyond its blur of 60, and keeps the window's 0x80.
    EXPECT_LT(qRed(shot.pixel(600, 110)), 110);
    EXPECT_LT(qRed(shot.pixel(70, 16)), 120);
    EXPECT_EQ(qRed(shot.pixel(1190, 890)), 0x80);
}

}  // namespace
}  // namespace quillarene
