/*
 * Tests tabs, pills, effects, toasts, sideways wheel scrolling, QR codes and the brand items by
 * loading small QML windows and checking positions, properties, saved pictures and signals counted
 * on the root window. Clicks and wheel steps go to the window, so a counter or scroll position
 * underneath tells whether a control took the input or let it through. The toast is reached
 * through one shared instance that outlives any scene, while the other items belong to the Scene
 * of their test. Some pictures serve as evidence too: pixels are read from them, and QR codes are
 * cropped out and decoded by an external program. Steps within a test depend on the ones before.
 */
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QWheelEvent>
#include <optional>

#include "ui/cards/brand.h"
#include "ui/controls/qr_view.h"
#include "ui/controls/toast.h"
#include "ui/controls/wheel_hscroll.h"
#include "ui/scene.h"
#include "ui/stepped_animations.h"

namespace quillarene {
namespace {

using test::Scene;

// The MouseArea fills the page beneath the controls, so clicksBelow rises whenever a control lets
// a click through. The tabs' handler records the tap without changing the index, which leaves the
// selection to the test.
const QByteArray kMotion = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    width: 900
    height: 520
    color: Theme.background
    property int tabTaps: 0
    property int lastTab: -1
    property int clicksBelow: 0
    Item {
        id: page
        objectName: "page"
        anchors.fill: parent
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        MouseArea { anchors.fill: parent; onClicked: clicksBelow++ }
        Column {
            x: 40; y: 30
            spacing: 22
            SlidingTabs {
                objectName: "tabs"
                width: 460
                labels: ["رمز عبور", "کد پیامکی", "با گوشی"]
                icons: ["lock", "sms", "qr"]
                index: 1
                onChanged: i => { tabTaps++; lastTab = i }
            }
            Row {
                spacing: 12
                Pill { objectName: "pillOutlined"; text: "آنلاین"; color: Theme.success; icon: "success" }
                Pill { objectName: "pillSolid"; text: "آنلاین"; color: Theme.success; icon: "success"; solid: true }
                Pill { text: "در انتظار"; color: Theme.warning }
                Pill { text: "خطا"; color: Theme.danger; solid: true }
                Pill { text: "Steam"; color: Theme.accent; icon: "info" }
            }
            Shake {
                objectName: "shake"
                AppText { text: "رمز اشتباه است"; size: 13; weight: 600; color: Theme.danger }
            }
            Pulse {
                objectName: "pulse"
                AppText { text: "۰۰:۰۰:۵۹"; size: 30; weight: 900 }
            }
            Reveal {
                objectName: "reveal"
                delay: 0
                offset: Qt.point(0, 24)
                GlassPanel { width: 300; height: 80; dense: true; AppText { text: "کارت آشکارشونده"; size: 15; weight: 700 } }
            }
        }
    }
}
)";

TEST(GalleryKit, TabsPillsAndEffects) {
    Scene scene(kMotion);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();

    // Right to left: tab 0 is the rightmost, and the indicator sits under the selected tab.
    QQuickItem* tabs = scene.find("tabs");
    ASSERT_TRUE(tabs);
    // The centres are taken in scene coordinates, so tabs and indicator can be compared although
    // they sit in different, mirrored parents.
    const double x0 = Scene::sceneRect(Scene::findItem(tabs, "tab0")).center().x();
    const double x1 = Scene::sceneRect(Scene::findItem(tabs, "tab1")).center().x();
    const double x2 = Scene::sceneRect(Scene::findItem(tabs, "tab2")).center().x();
    EXPECT_GT(x0, x1);
    EXPECT_GT(x1, x2);
    QQuickItem* indicator = Scene::findItem(tabs, "tabIndicator");
    EXPECT_NEAR(Scene::sceneRect(indicator).center().x(), x1, 1.0);

    // Taken before any click, so the indicator is still under tab 1 when the pixel is read from
    // this picture.
    const QImage image = scene.grab(QStringLiteral("kit_hubDark.png"));
    // The selected tab's label is drawn in the on-accent colour over the gradient.
    EXPECT_EQ(Scene::findItem(tabs, "tabLabel1")->property("color").value<QColor>(),
              AnimatedPaletteScope::application().onAccent());
    // Six units in from the indicator's left edge, to hit its fill and not the label in the
    // middle. The scene position is used directly as a pixel position, which relies on the picture
    // having one pixel per unit.
    const QPointF indicatorEdge(Scene::sceneRect(indicator).left() + 6,
                                Scene::sceneRect(indicator).center().y());
    EXPECT_GT(test::colourDistance(image.pixel(indicatorEdge.toPoint()),
                                   AnimatedPaletteScope::application().background().rgb()),
              120);

    // A tap on the selected tab still reports it; the owner moves the indicator.
    QTest::mouseClick(scene.window, Qt::LeftButton, {},
                      QPointF(x1, Scene::sceneRect(tabs).center().y()).toPoint());
    QTest::mouseClick(scene.window, Qt::LeftButton, {},
                      QPointF(x0, Scene::sceneRect(tabs).center().y()).toPoint());
    // Two taps were reported, first for the tab already selected and then for tab 0, which is why
    // the last one is 0. Nothing reached the area below.
    EXPECT_EQ(scene.root->property("tabTaps").toInt(), 2);
    EXPECT_EQ(scene.root->property("lastTab").toInt(), 0);
    EXPECT_EQ(scene.root->property("clicksBelow").toInt(), 0);
    // The test plays the owner here: without this assignment the index would stay at 1, and so
    // would the indicator.
    tabs->setProperty("index", 0);
    ASSERT_TRUE(test::waitUntil(
        [&] { return std::abs(Scene::sceneRect(indicator).center().x() - x0) < 1; }, 2000));

    // Solid and outlined pills of one text have one size.
    QQuickItem* outlined = scene.find("pillOutlined");
    QQuickItem* solid = scene.find("pillSolid");
    // The sizes are compared exactly, so switching a pill between the two styles does not shift
    // its neighbours in a row.
    EXPECT_EQ(outlined->width(), solid->width());
    EXPECT_EQ(outlined->height(), solid->height());

    // Shake: not on the first build; a new trigger swings it and it comes back to rest.
    QQuickItem* shake = scene.find("shake");
    EXPECT_DOUBLE_EQ(shake->property("shift").toDouble(), 0);
    // The swing and the breath are stepped: each is seen under way however busy the machine is.
    std::optional<test::SteppedAnimations> steps;
    // Stepping is in force from here to the reset below. It sits in an optional so that it can end
    // before the theme change and the last picture, without a further scope around the variables.
    steps.emplace();
    shake->setProperty("trigger", 7);
    double widest = 0;
    // The widest swing so far is kept across steps, and its absolute value counts, so a move to
    // either side passes the threshold of 2.
    ASSERT_TRUE(steps->stepUntil(
        [&] {
            widest = std::max(widest, std::abs(shake->property("shift").toDouble()));
            return widest > 2;
        },
        2000));
    // A phase of 1.0 is the end of the run. The shift is checked only then, as it may also cross
    // zero in the middle of a swing.
    ASSERT_TRUE(steps->stepUntil([&] { return shake->property("phase").toDouble() == 1.0; }, 2000));
    EXPECT_NEAR(shake->property("shift").toDouble(), 0, 1e-9);

    // Pulse breathes between 0.55 and 1.
    QQuickItem* pulse = scene.find("pulse");
    // Waiting for bright first and dim second proves a real fall from above 0.9 to below 0.6. The
    // lower bound has a slack of 1e-6 for rounding.
    ASSERT_TRUE(steps->stepUntil([&] { return pulse->opacity() > 0.9; }, 3000));
    ASSERT_TRUE(steps->stepUntil([&] { return pulse->opacity() < 0.6; }, 3000));
    EXPECT_GE(pulse->opacity(), 0.55 - 1e-6);
    steps.reset();

    // Reveal has arrived.
    EXPECT_DOUBLE_EQ(scene.find("reveal")->property("progress").toDouble(), 1.0);

    scene.theme(ThemeId::hubLight);
    scene.grab(QStringLiteral("kit_hubLight.png"));
}

// The delay of 1500 ms leaves time to see the item before it starts: not started and fully
// transparent.
TEST(GalleryKit, ARevealRemovedBeforeItsDelayNeverStarts) {
    Scene scene(R"(
import QtQuick
import QtQuick.Window
import Quillarene
Window {
    width: 300; height: 200
    Reveal { objectName: "late"; delay: 1500; AppText { text: "دیر" } }
}
)",
                0);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    QQuickItem* late = scene.find("late");
    EXPECT_FALSE(late->property("started").toBool());
    EXPECT_DOUBLE_EQ(late->opacity(), 0);
    // The item is deleted directly, while its delay is still running. The pointer is invalid from
    // here on, so the final check looks the item up by name. The settle of 1800 ms outlasts the
    // delay by 300 ms, enough for a leftover timer to fire.
    delete late;
    scene.settle(1800);  // past the delay: nothing runs, nothing crashes
    EXPECT_EQ(scene.find("late"), nullptr);
}

// The area covers the whole window, so a click at any point counts unless something above it takes
// the click.
const QByteArray kToastScene = R"(
import QtQuick
import QtQuick.Window
import Quillarene
Window {
    width: 800; height: 400
    color: Theme.background
    property int clicks: 0
    MouseArea { objectName: "under"; anchors.fill: parent; onClicked: clicks++ }
}
)";

TEST(GalleryKit, OneToastAtATimeThatLetsClicksThrough) {
    Scene scene(kToastScene);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    QQuickItem* under = scene.find("under");
    Toast& toast = Toast::instance();
    toast.show(under, QStringLiteral("اجرای بازی ناموفق بود"));
    // A QPointer turns null when its object is destroyed. That lets the test tell a toast that has
    // only been taken off the window from one that has been deleted.
    QPointer<QQuickItem> first = toast.shown();
    ASSERT_TRUE(first);
    toast.show(under, QStringLiteral("بازی پیدا نشد؛ دوباره امتحان کن"));
    QPointer<QQuickItem> second = toast.shown();
    ASSERT_TRUE(second);
    EXPECT_NE(first.data(), second.data());
    // Passes if the first toast is already deleted or merely has no parent item; either way it is
    // no longer drawn beside the second. The wait that follows makes sure it is really destroyed
    // and not just detached.
    EXPECT_FALSE(first && first->parentItem());  // the first left at once
    ASSERT_TRUE(test::waitUntil([&] { return !first; }, 2000));

    // The card's place is measured after this pause, so that an entrance still under way does not
    // distort the numbers.
    scene.settle(500);
    const QImage image = scene.grab(QStringLiteral("toast_hubDark.png"));
    QQuickItem* card = Scene::findItem(second, "toastCard");
    ASSERT_TRUE(card);
    const QRectF box = Scene::sceneRect(card);
    // In this window of 800 by 400 the card ends at 372, 28 units above the bottom edge, and is
    // centred on 400. Its width may not exceed 520.
    EXPECT_NEAR(box.bottom(), 400 - 28, 1.5);
    EXPECT_NEAR(box.center().x(), 400, 1.5);
    EXPECT_LE(box.width(), 520);
    EXPECT_EQ(Scene::findItem(second, "toastText")->property("text").toString(),
              "بازی پیدا نشد؛ دوباره امتحان کن");
    EXPECT_EQ(qRed(image.pixel(box.center().toPoint())), 0x11);  // the dark card

    // Aimed at the middle of the card: the count of 1 comes from the area underneath, so the toast
    // does not swallow the click.
    QTest::mouseClick(scene.window, Qt::LeftButton, {}, box.center().toPoint());
    EXPECT_EQ(scene.root->property("clicks").toInt(), 1);

    // It leaves by itself (3.2 s shown, 0.42 s out).
    ASSERT_TRUE(test::waitUntil([&] { return !second; }, 8000));
    EXPECT_EQ(toast.shown(), nullptr);
}

// The inner block destroys the scene, and the window with it, while the toast is still showing.
// The shared instance lives on, so it must end up reporting no toast and not a pointer to a
// deleted item.
TEST(GalleryKit, AToastWhoseWindowIsGoneLeavesNothingBehind) {
    {
        Scene scene(kToastScene);
        ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
        Toast::instance().showKind(scene.find("under"), QStringLiteral("ذخیره شد"),
                                   int(ToastKind::success));
        scene.theme(ThemeId::hubLight);
        scene.grab(QStringLiteral("toast_success_hubLight.png"));
        ASSERT_TRUE(Toast::instance().shown());
    }
    EXPECT_EQ(Toast::instance().shown(), nullptr);
}

// Ten tiles of 110 with nine gaps of 12 make 1208 units in a row 600 wide, so the row can travel
// 608. The page is 1400 high in a window of 400 and can travel 1000. Both therefore have somewhere
// to go, and it matters which one takes a step.
const QByteArray kWheel = R"(
import QtQuick
import QtQuick.Window
import Quillarene
Window {
    width: 600; height: 400
    color: Theme.background
    Flickable {
        id: page
        objectName: "page"
        anchors.fill: parent
        contentWidth: width
        contentHeight: 1400
        flickableDirection: Flickable.VerticalFlick
        ListView {
            id: row
            objectName: "row"
            y: 100
            width: parent.width
            height: 120
            orientation: ListView.Horizontal
            layoutDirection: Qt.RightToLeft
            spacing: 12
            model: 10
            delegate: Rectangle {
                width: 110; height: 120; radius: 16
                color: index % 2 ? Theme.accent : Theme.cyan
                AppText { anchors.centerIn: parent; text: Fa.digits(index + 1); size: 26; weight: 800; color: "white" }
            }
            WheelHScroll { target: row }
        }
    }
}
)";

// Sends one wheel step to the window, as the system would, and lets the resulting events run. An
// angle of 120 is one notch of an ordinary wheel, negative for down. The pixel delta stays empty,
// as with a plain mouse. The stamp is static, so time keeps rising by 250 ms over all calls and
// never goes back.
void wheel(QQuickWindow* window, QPoint at, QPoint angle) {
    // Flickable tells wheel steps apart by their time stamps.
    static ulong stamp = 1000;
    stamp += 250;
    QWheelEvent event(at, window->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    event.setTimestamp(stamp);
    QGuiApplication::sendEvent(window, &event);
    QCoreApplication::processEvents();
}

TEST(GalleryKit, TheWheelScrollsTheRowUntilItsEndThenThePage) {
    Scene scene(kWheel);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    QQuickItem* row = scene.find("row");
    QQuickItem* page = scene.find("page");
    // Worked out once and used for all later steps, so it points at the row only while the page is
    // at its top.
    const QPoint over = Scene::centre(row);
    // The starting positions are read and not assumed to be zero: a list laid out right to left
    // starts at its right end, and its contentX falls as it scrolls on.
    const double start = row->property("contentX").toDouble();
    const double pageStart = page->property("contentY").toDouble();

    // Wheel down moves the row towards its end (leftwards, right to left); the page stays.
    wheel(scene.window, over, QPoint(0, -120));
    const double once = row->property("contentX").toDouble();
    // One notch moves the row by 100 units, and downwards on the wheel means a smaller contentX.
    EXPECT_NEAR(once, start - 100, 0.5);
    EXPECT_EQ(page->property("contentY").toDouble(), pageStart);
    scene.grab(QStringLiteral("wheel_row_hubDark.png"));

    // At the end the steps go to the page.
    for (int i = 0; i < 20; ++i) wheel(scene.window, over, QPoint(0, -120));
    const double end = row->property("contentX").toDouble();
    // In this layout the end of the row is the left edge of its content, which is where originX
    // lies.
    EXPECT_NEAR(end, row->property("originX").toDouble(), 0.5);
    ASSERT_TRUE(
        test::waitUntil([&] { return page->property("contentY").toDouble() > pageStart; }, 2000));

    // Waits until neither view is moving. The checks below set positions by hand and compare them
    // exactly, which a scroll still running out would upset.
    auto still = [&] {
        return test::waitUntil(
            [&] { return !page->property("moving").toBool() && !row->property("moving").toBool(); },
            5000);
    };
    ASSERT_TRUE(still());

    // A sideways swipe is left to the row itself: the wheel helper does not take it.
    auto* scroller = row->findChild<WheelHScroll*>();
    ASSERT_TRUE(scroller);
    QWheelEvent sideways(QPointF(20, 20), scene.window->mapToGlobal(over), QPoint(-60, 0),
                         QPoint(-120, 0), Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
    // The filter is called directly because its return value is the point: false passes the event
    // on to the row, true means it was taken. The cast reaches the function through QObject, where
    // it is public.
    EXPECT_FALSE(static_cast<QObject*>(scroller)->eventFilter(row, &sideways));
    QWheelEvent down(QPointF(20, 20), scene.window->mapToGlobal(over), QPoint(), QPoint(0, 120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    EXPECT_TRUE(static_cast<QObject*>(scroller)->eventFilter(row, &down));  // back from the end
    EXPECT_TRUE(down.isAccepted());

    // A step that would move the row by less than half a unit is left to the page.
    page->setProperty("contentY", 0);
    // Only 0.3 units are left before the end, below the half unit limit. The row must stay exactly
    // there and the step must reach the page.
    row->setProperty("contentX", end + 0.3);
    wheel(scene.window, over, QPoint(0, -120));
    EXPECT_DOUBLE_EQ(row->property("contentX").toDouble(), end + 0.3);
    ASSERT_TRUE(test::waitUntil([&] { return page->property("contentY").toDouble() > 0; }, 2000));
}

TEST(GalleryKit, QrViewDrawsASymbolThatReadsBack) {
    // Must match the text of the first QrView in the QML below: the module count is compared with
    // a fresh encoding of this string, and the decoded picture with the string itself.
    const QString link = QStringLiteral("https://quillarene.ir/pc-login?code=K7Q2-9XW4");
    Scene scene(R"(
import QtQuick
import QtQuick.Window
import Quillarene
Window {
    width: 520; height: 300
    color: Theme.background
    Row {
        anchors.centerIn: parent
        spacing: 40
        QrView { objectName: "qr"; size: 200; text: "https://quillarene.ir/pc-login?code=K7Q2-9XW4" }
        QrView { objectName: "qrSmall"; size: 188; text: "پرداخت ۱۲۰٬۰۰۰ تومان" }
    }
}
)");
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    QQuickItem* qr = scene.find("qr");
    auto* modules = qobject_cast<QrPainter*>(Scene::findItem(qr, "qrModules"));
    ASSERT_TRUE(modules);
    EXPECT_DOUBLE_EQ(qr->property("radius").toDouble(), 14);
    // A margin of 12 on both sides of the 200 unit square leaves 176 for the modules.
    EXPECT_DOUBLE_EQ(modules->x(), 12);
    EXPECT_DOUBLE_EQ(modules->width(), 176);
    EXPECT_EQ(modules->moduleCount(), encodeQr(link)->size);

    scene.theme(ThemeId::hubLight);
    scene.grab(QStringLiteral("qr_hubLight.png"));
    // Back to dark before the second picture, since that is the one the codes are cropped from.
    scene.theme(ThemeId::hubDark);
    const QImage image = scene.grab(QStringLiteral("qr_hubDark.png"));

    // Looked up only after the layout checks and pictures, so those still run on a machine without
    // the decoder; just the reading back is skipped.
    const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbar.isEmpty())
        GTEST_SKIP() << "zbarimg is not installed (scripts/setup installs zbar-tools)";
    for (const auto& [name, text] :
         {std::pair{"qr", link}, std::pair{"qrSmall", QStringLiteral("پرداخت ۱۲۰٬۰۰۰ تومان")}}) {
        // The white square alone, scaled up so every module is several pixels wide.
        const QRect square = Scene::sceneRect(scene.find(QString::fromLatin1(name))).toRect();
        const QString file =
            QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery/%1_crop.png").arg(QLatin1String(name));
        // Fast transformation repeats pixels instead of blending them, so module edges stay hard.
        // A square of 200 becomes 600 pixels wide.
        image.copy(square)
            .scaled(square.size() * 3, Qt::KeepAspectRatio, Qt::FastTransformation)
            .save(file);
        QProcess decode;
        // Raw output leaves out the symbol type before the text, and quiet mode the summary. The
        // trim below removes the line break at the end. The second text is Persian, so the UTF-8
        // bytes are tested as well.
        decode.start(zbar, {QStringLiteral("--raw"), QStringLiteral("-q"), file});
        ASSERT_TRUE(decode.waitForFinished(15000));
        EXPECT_EQ(QString::fromUtf8(decode.readAllStandardOutput()).trimmed(), text) << name;
    }
}

// The names cover the awkward inputs: leading spaces, only spaces, and nothing at all. One logo
// points at a file that does not exist, to force the fallback.
const QByteArray kBrand = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    width: 900
    height: 520
    color: Theme.background
    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        Column {
            x: 40; y: 30
            spacing: 30
            CollabLockup { objectName: "compact"; compact: true; name: "  گیم‌نت آرش" }
            CollabLockup { objectName: "compactEmpty"; compact: true; name: "" }
            Row {
                spacing: 60
                CollabLockup { objectName: "full"; name: "گیم‌نت آرش"; width: 260 }
                CollabLockup { objectName: "fullEmpty"; name: "   " }
            }
            Row {
                spacing: 20
                GamenetLogo { objectName: "broken"; name: "zone"; source: "file:///nonexistent/logo.png"; size: 66 }
                GamenetLogo { objectName: "empty"; name: ""; size: 66 }
            }
        }
        BuildStamp { baseColor: Theme.text }
    }
}
)";

TEST(GalleryKit, BrandLockupsLogosAndTheBuildStamp) {
    Scene scene(kBrand);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    scene.settle(500);

    QQuickItem* compact = scene.find("compact");
    // The scene passes this name with two leading spaces, and it is shown without them.
    EXPECT_EQ(Scene::findItem(Scene::findItem(compact, "lockupRow"), "lockupName")
                  ->property("text")
                  .toString(),
              "گیم‌نت آرش");
    QQuickItem* compactEmpty = scene.find("compactEmpty");
    EXPECT_FALSE(Scene::findItem(compactEmpty, "lockupName")->isVisible());
    // This comes to 102. A hidden name must also give up its spacing, or the lockup would be wider
    // than its three parts.
    EXPECT_NEAR(compactEmpty->width(), 38 + 26 + 38, 0.5);  // icon, sign, logo and no gap
    QQuickItem* fullEmpty = scene.find("fullEmpty");
    // A name of three spaces counts as empty, so the maker line goes away; the lockup with a real
    // name keeps it.
    EXPECT_FALSE(Scene::findItem(fullEmpty, "lockupMaker")->isVisible());
    EXPECT_TRUE(Scene::findItem(scene.find("full"), "lockupMaker")->isVisible());
    EXPECT_EQ(Scene::findItem(scene.find("full"), "lockupMaker")->property("text").toString(),
              "با کوییلارین");

    // A logo that cannot be read shows the letter tile.
    QQuickItem* broken = scene.find("broken");
    // Status 3 is Image.Error. Loading may finish later than the scene, so the failure is waited
    // for before the fallback is checked.
    ASSERT_TRUE(test::waitUntil(
        [&] { return Scene::findItem(broken, "logoImage")->property("status").toInt() == 3; },
        3000));
    EXPECT_TRUE(Scene::findItem(broken, "logoFallback")->isVisible());
    // The letter is the first of "zone", kept in lower case. An empty name has no first letter and
    // falls back to "G".
    EXPECT_EQ(Scene::findItem(broken, "logoInitial")->property("text").toString(), "z");
    EXPECT_EQ(Scene::findItem(scene.find("empty"), "logoInitial")->property("text").toString(),
              "G");

    // The build line: bottom left, 14 and 8 units from the edges, reading right to left.
    QQuickItem* stamp = scene.find("build-stamp");
    ASSERT_TRUE(stamp);
    const QRectF at = Scene::sceneRect(stamp);
    // The window is 520 high, so the line ends at 512. It stays on the left although its parent is
    // mirrored, which would turn a plain left anchor to the right.
    EXPECT_NEAR(at.left(), 14, 0.5);
    EXPECT_NEAR(at.bottom(), 520 - 8, 0.5);
    // A disabled item gets no mouse events, so the line cannot take clicks from what lies beneath
    // it.
    EXPECT_FALSE(stamp->isEnabled());
    // The full text is compared, with version, build number and release date in Persian digits, so
    // a change to any of them has to be made here too.
    EXPECT_EQ(stamp->property("text").toString(),
              "© ۱۴۰۵ کوییلارین  ·  نسخه ۱٫۱۸٫۲  ·  بیلد ۲۶  ·  انتشار ۲۷ آبان ۱۴۰۵");

    scene.grab(QStringLiteral("brand_hubDark.png"));
    scene.theme(ThemeId::hubLight);
    scene.grab(QStringLiteral("brand_hubLight.png"));

    // The drawn icons, as files for the Windows host's icon and the record.
    for (const char* name : {"agent-icon-512.png", "hub-icon-512.png"})
        EXPECT_TRUE(
            brandImage(QString::fromLatin1(name))
                .save(
                    QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery/%1").arg(QLatin1String(name))));
}

}  // namespace
}  // namespace quillarene
