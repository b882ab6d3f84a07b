// The settings page in a real window over a real controller: its two layouts, the gallery
// of its empty and full states, the sliders' steps, the click pad and the Steam card.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include "core/controller/controller.h"
#include "core/controller/controller_deps.h"
#include "core/platform/device_settings.h"
#include "core/runtime/config.h"
#include "features/settings/settings_form.h"
#include "qml/qml_engine.h"
#include "support/wait.h"
#include "ui/item_dump.h"
#include "ui/scene.h"
#include "ui/shown_text.h"
#include "ui/style/palette_scope.h"

namespace quillarene {
namespace {

using test::Scene;
using test::waitUntil;

// LayoutMirroring on the window is inherited by its children, so the start side of the page is the
// right; the column checks count on that. The page width is bound to the window's width less 80, a
// margin of 40 on each side: 1920 gives 1840. The controller is a required property, so the window
// cannot be created without one.
const QByteArray kWindow = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    id: root
    required property AgentController controller
    property real pageWidth: width - 80
    color: Theme.background
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    SettingsScreen {
        objectName: "settings"
        x: 40
        y: 32
        width: root.pageWidth
        height: root.height - 32
        controller: root.controller
    }
})";

// Settings that never answer a read: the page stays as before the first read.
class UnreadDeviceSettings final : public DeviceSettings {
public:
    // The callback is dropped without a call. Even an empty optional would count as an answer and
    // could move the page on from its first state.
    void read(QObject*, std::function<void(std::optional<DeviceSnapshot>)>) override {}
    void apply(const DeviceSnapshot&, QObject*, std::function<void(bool)>) override {}
};

// A test declares its device settings, calls open() once per window and then uses item(), box()
// and form. The members are declared so that the window, declared last of the owners, is destroyed
// first.
class SettingsScreenTest : public ::testing::Test {
protected:
    // The window goes before the controller because its bindings hold a plain pointer to it. The
    // theme belongs to the whole application, so it is put back for the next test.
    void TearDown() override {
        root.reset();
        controller.reset();
        AnimatedPaletteScope::application().show(ThemeId::hubDark);
    }

    // Only the address of `devices` is kept, so the caller owns it. Without `steam` the form gets
    // no Steam link at all, which is the state of the empty gallery.
    void open(DeviceSettings& devices, QSize size, std::optional<SteamCardInput> steam = {}) {
        AnimatedPaletteScope::application().show(ThemeId::hubDark);
        // The file lies in the fixture's temporary directory, so no real settings are touched.
        // Replacing the store destroys the old one, so a controller from an earlier open() has to
        // be gone by now.
        store = std::make_unique<ConfigStore>(dir.filePath("agent.json"));
        ControllerDeps deps;
        deps.store = store.get();
        deps.deviceSettings = &devices;
        deps.dataDir = [this] { return dir.path(); };
        deps.developer = true;
        controller = std::make_unique<AgentController>(deps);

        useQmlModule(engine);
        QQmlComponent component(&engine);
        // The source comes from memory; the URL serves as the base for relative names and appears
        // in error texts.
        component.setData(kWindow, QUrl(QStringLiteral("qrc:/gallery/SettingsScene.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // The required controller has to be given at creation, as setting it afterwards would be
        // too late. The caller owns the created object, hence the reset into `root`.
        root.reset(component.createWithInitialProperties(
            {{"controller", QVariant::fromValue(controller.get())}}));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        window = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_TRUE(window);
        window->resize(size);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        form = root->findChild<SettingsForm*>(QStringLiteral("settingsForm"));
        ASSERT_TRUE(form);
        if (steam) {
            // The form keeps the lambda after open() has returned, so the input is captured by
            // value; a reference to this local would dangle. Only the reader is filled in, and the
            // actions stay empty.
            SteamCardInput input = *steam;
            form->setSteamLink({[input] { return input; }});
        }
        // A fixed pause and not a condition: with settings that do not answer there is no event to
        // wait for.
        test::spinFor(500);
    }

    QQuickItem* item(const QString& name) const {
        return Scene::findItem(window->contentItem(), name);
    }
    // A missing item gives an empty rectangle, so a wrong name shows up as a failed comparison
    // with 0 and not as a crash.
    QRectF box(const QString& name) const {
        QQuickItem* it = item(name);
        return it ? Scene::sceneRect(it) : QRectF();
    }
    // Saves a picture and an item dump for each of the two themes, named by state, size and theme,
    // then leaves the dark theme on. The pause after each change of theme lets the colours settle
    // before the grab.
    void shoot(const QString& name) {
        for (ThemeId theme : {ThemeId::hubDark, ThemeId::hubLight}) {
            AnimatedPaletteScope::application().show(theme);
            test::spinFor(600);
            const QString file = QStringLiteral("settings-%1-%2x%3-%4")
                                     .arg(name)
                                     .arg(window->width())
                                     .arg(window->height())
                                     .arg(themeIdName(theme));
            // The picture is not compared with a stored one; the only check is that it could be
            // written. The dump beside it has the same name with another ending.
            const QImage shot = window->grabWindow();
            QDir().mkpath(QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery"));
            EXPECT_TRUE(
                shot.save(QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery/") + file + ".png"));
            test::writeItemDump(window->contentItem(), file + ".tree.txt");
        }
        AnimatedPaletteScope::application().show(ThemeId::hubDark);
    }

    // Declared first and so destroyed last: the directory outlives the store that keeps its file
    // in it.
    QTemporaryDir dir;
    std::unique_ptr<ConfigStore> store;
    std::unique_ptr<AgentController> controller;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    // This and `form` point into the tree owned by `root` and are valid only until it is reset;
    // open() sets both again.
    QQuickWindow* window = nullptr;
    SettingsForm* form = nullptr;
};

// Filled by a lambda called on the spot, so the fields can be set one by one and the value still
// be const. Error and notice are both set so that one picture shows both lines.
const SteamCardInput kFullSteam = [] {
    SteamCardInput in{SteamStatus{true, true, true, QStringLiteral("gamer42"), false}};
    in.hasKey = true;
    in.remember = true;
    in.savedHere = true;
    in.error = QStringLiteral("خروج کامل نشد؛ دوباره امتحان کن");
    in.notice = QStringLiteral("Steam تو از همهٔ کامپیوترها فراموش شد");
    return in;
}();

TEST_F(SettingsScreenTest, GalleryEmptyAndFullInBothSizesAndThemes) {
    // Two sizes, two states and two themes give eight pictures. Each state gets a window of its
    // own, so nothing carries over from the empty page to the full one.
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 720)}) {
        SCOPED_TRACE(size.width());
        {
            UnreadDeviceSettings devices;
            open(devices, size);
            // Before the first read: every slider and switch off and disabled.
            for (const char* key : {"vol-slider", "mic-slider", "mouse-speed", "dbl-slider"}) {
                // Each row holds parts with the same inner names, such as "slider" and "value", so
                // they are looked up from their row and not from the window.
                QQuickItem* slide = item(key);
                ASSERT_TRUE(slide) << key;
                EXPECT_FALSE(Scene::findItem(slide, "slider")->isEnabled()) << key;
            }
            for (const char* key :
                 {"mute-switch", "mic-mute-switch", "accel-switch", "swap-switch"}) {
                ASSERT_TRUE(item(key)) << key;
                EXPECT_FALSE(item(key)->isEnabled()) << key;
                EXPECT_FALSE(item(key)->property("checked").toBool()) << key;
            }
            // The volume row says in words that no sound card was found, while the double-click
            // row shows only a dash for its unknown value.
            EXPECT_EQ(Scene::findItem(item("vol-slider"), "value")->property("text").toString(),
                      "کارت صدایی پیدا نشد");
            EXPECT_EQ(Scene::findItem(item("dbl-slider"), "value")->property("text").toString(),
                      "—");
            // No Steam on the PC: no button and no save box.
            EXPECT_FALSE(item("steam-connect")->isVisible());
            EXPECT_FALSE(item("steamSave")->isVisible());
            shoot("empty");
            // The window and the controller go before `devices` leaves this block, and before the
            // next open() replaces the store that the controller points to.
            root.reset();
            controller.reset();
        }
        {
            MemoryDeviceSettings devices(
                DeviceSnapshot{0.35, false, 0.8, true, 12, true, false, 450});
            open(devices, size, kFullSteam);
            // The settings reach the form some time after the window opens, so the checks wait for
            // a volume to be present.
            ASSERT_TRUE(waitUntil([&] { return form->volume().present; }));
            test::spinFor(200);
            EXPECT_TRUE(item("steam-disconnect")->isVisible());
            EXPECT_TRUE(item("steamSave")->isVisible());
            EXPECT_TRUE(item("steam-remember")->property("checked").toBool());
            EXPECT_TRUE(item("steamError")->isVisible());
            EXPECT_TRUE(item("steamNotice")->isVisible());
            EXPECT_EQ(Scene::findItem(item("vol-slider"), "icon")->property("name").toString(),
                      "volume_down");
            shoot("full");
            root.reset();
            controller.reset();
        }
    }
}

TEST_F(SettingsScreenTest, TwoColumnsFromWidth960AndOneBelow) {
    // The layout goes by the page's width and not the window's: the window stays at 1100 while the
    // page is set to 960, 959 and 1200.
    MemoryDeviceSettings devices;
    open(devices, QSize(1100, 1000));
    for (const double width : {960.0, 959.0, 1200.0}) {
        SCOPED_TRACE(width);
        // Writing the property replaces its binding to the window's width, so the page keeps
        // exactly this value.
        root->setProperty("pageWidth", width);
        test::spinFor(100);
        const QRectF page = box("settings");
        ASSERT_EQ(page.width(), width);
        const QRectF steam = box("steamCard"), sound = box("soundCard"), mouse = box("mouseCard");
        if (width >= 960) {
            // The Steam and sound column on the start (right) side, the mouse card beside it.
            EXPECT_EQ(steam.width(), (width - 20) / 2);
            // The columns share the width less a gap of 20: 960 gives 470 each and 1200 gives 590.
            // Both are whole numbers, so exact comparison of doubles works.
            EXPECT_EQ(steam.right(), page.right());
            EXPECT_EQ(mouse.left(), page.left());
            EXPECT_EQ(mouse.top(), steam.top());
            EXPECT_EQ(sound.top(), steam.bottom() + 20);
            EXPECT_EQ(sound.right(), page.right());
        } else {
            // One pixel under the limit, at 959, the cards stack at full width in the order Steam,
            // sound, mouse, with 18 between them where two columns have 20.
            for (const QRectF& card : {steam, sound, mouse}) EXPECT_EQ(card.width(), width);
            EXPECT_EQ(sound.top(), steam.bottom() + 18);
            EXPECT_EQ(mouse.top(), sound.bottom() + 18);
        }
    }
}

TEST_F(SettingsScreenTest, SlidersLandOnlyOnTheirSteps) {
    MemoryDeviceSettings devices;
    open(devices, QSize(1920, 1080));
    ASSERT_TRUE(waitUntil([&] { return form->speed().present; }));
    std::vector<int> speeds, clicks;
    // Records a value only when it differs from the last one, since the signal also comes for
    // other changes. The length of each list is then the number of steps passed, and values not
    // yet read are skipped.
    QObject::connect(controller.get(), &AgentController::deviceChanged, [&] {
        const DeviceSnapshot& s = controller->deviceSnapshot();
        if (s.mouseSpeed && (speeds.empty() || speeds.back() != *s.mouseSpeed))
            speeds.push_back(*s.mouseSpeed);
        if (s.doubleClickMs && (clicks.empty() || clicks.back() != *s.doubleClickMs))
            clicks.push_back(*s.doubleClickMs);
    });
    for (const char* key : {"mouse-speed", "dbl-slider"}) {
        QQuickItem* slider = Scene::findItem(item(key), "slider");
        ASSERT_TRUE(slider);
        const QRectF r = Scene::sceneRect(slider);
        const int y = int(r.center().y());
        // The track runs left to right: drag from the left end to the right end.
        QTest::mousePress(window, Qt::LeftButton, {}, QPoint(int(r.left()) + 11, y));
        for (int x = int(r.left()) + 11; x <= int(r.right()) - 11; x += 7)
            QTest::mouseMove(window, QPoint(x, y));
        // The loop moves 7 pixels at a time and may stop short: from 0 to 100 it ends at 88, while
        // the drag should end at 89. This last move makes sure the end is reached.
        QTest::mouseMove(window, QPoint(int(r.right()) - 11, y));
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(int(r.right()) - 11, y));
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(speeds.empty());
    ASSERT_FALSE(clicks.empty());
    EXPECT_EQ(speeds.back(), 20);
    EXPECT_EQ(clicks.back(), 900);
    // A slider that applied its value only on release would give one or two entries here.
    EXPECT_GE(speeds.size(), 10u);  // each step applied while dragging
    for (int s : speeds) EXPECT_TRUE(s >= 1 && s <= 20) << s;
    for (int c : clicks) EXPECT_TRUE(c >= 200 && c <= 900 && c % 50 == 0) << c;
    // Read from the settings themselves, so the value is known to have gone past the controller's
    // own copy.
    EXPECT_EQ(devices.current().mouseSpeed, 20);
    // The reset puts the mouse back in one change, the sound untouched.
    const auto before = controller->deviceSnapshot();
    QTest::mouseClick(window, Qt::LeftButton, {}, Scene::centre(item("mouse-reset")));
    ASSERT_TRUE(waitUntil([&] { return controller->deviceSnapshot().mouseSpeed == 10; }));
    // Not waited for: once the speed is 10 the double-click time must already be 500, which shows
    // that both came in one change.
    EXPECT_EQ(controller->deviceSnapshot().doubleClickMs, 500);
    EXPECT_EQ(controller->deviceSnapshot().speakerVolume, before.speakerVolume);
}

TEST_F(SettingsScreenTest, TheClickPadLightsHeldButtonsAndCountsDoubleClicks) {
    MemoryDeviceSettings devices;
    open(devices, QSize(1920, 1080));
    QQuickItem* pad = item("click-pad");
    ASSERT_TRUE(pad);
    const QPoint at = Scene::centre(pad);
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    // padButtons() is a mask of the buttons held now, in Qt's own values, and falls back to 0 on
    // release.
    EXPECT_EQ(form->padButtons(), int(Qt::LeftButton));
    EXPECT_TRUE(item("padLeft")->property("lit").toBool());
    EXPECT_FALSE(item("padRight")->property("lit").toBool());
    QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    EXPECT_EQ(form->padButtons(), 0);
    QTest::mousePress(window, Qt::RightButton, {}, at);
    EXPECT_TRUE(item("padRight")->property("lit").toBool());
    QTest::mouseRelease(window, Qt::RightButton, {}, at);
    EXPECT_FALSE(item("padRight")->property("lit").toBool());
    test::spinFor(600);  // the next click is not part of a double click
    QTest::mouseDClick(window, Qt::LeftButton, {}, at);
    // The press and release that begin a double click do not count, so the whole gesture gives 1.
    // The label shows it with a Persian digit.
    ASSERT_TRUE(waitUntil([&] { return form->padCount() == 1; }));
    EXPECT_EQ(item("padMiddle")->property("label").toString(), "دابل‌کلیک ×۱");
    // Leaving the tab forgets the pad.
    item("settings")->setVisible(false);
    item("settings")->setVisible(true);
    EXPECT_EQ(form->padCount(), 0);
}

TEST_F(SettingsScreenTest, TheSteamCardsButtonsReachTheirActions) {
    MemoryDeviceSettings devices;
    open(devices, QSize(1920, 1080));
    // The reader below captures this local by reference, so a later change to it reaches the form
    // at the next refresh().
    SteamCardInput input{SteamStatus{true, true, false, std::nullopt, false}};
    QStringList calls;
    form->setSteamLink({[&] { return input; },
                        {},
                        [&] { calls << "connect"; },
                        [&] { calls << "disconnect"; },
                        [&](bool on) { calls << QStringLiteral("remember %1").arg(on); },
                        [&] { calls << "forget"; }});
    test::spinFor(100);
    ASSERT_TRUE(item("steam-connect")->isVisible());
    // The text starts with a Latin word, which would make the line run left to right; the
    // right-to-left mark in front keeps it Persian.
    EXPECT_EQ(test::shownText(Scene::findItem(item("steam-status"), "steamStatusText")),
              QChar(0x200F) +
                  QStringLiteral("Steam باز است ولی وارد حساب نشده‌ای"));
    QTest::mouseClick(window, Qt::LeftButton, {}, Scene::centre(item("steam-connect")));
    // Busy: the button takes no clicks.
    input.busy = true;
    // The form is not told of changes to `input`; without this call it would still show the state
    // from before.
    form->refresh();
    test::spinFor(50);
    QTest::mouseClick(window, Qt::LeftButton, {}, Scene::centre(item("steam-connect")));
    input = kFullSteam;
    form->refresh();
    test::spinFor(100);
    QTest::mouseClick(window, Qt::LeftButton, {}, Scene::centre(item("steam-disconnect")));
    // The full state has the box ticked, so this click asks for false, recorded as "remember 0".
    QTest::mouseClick(window, Qt::LeftButton, {}, Scene::centre(item("steam-remember")));
    QTest::mouseClick(window, Qt::LeftButton, {}, Scene::centre(item("steam-forget")));
    // The whole list is compared, so the click made while busy would show up as a second
    // "connect".
    EXPECT_EQ(calls, QStringList({"connect", "disconnect", "remember 0", "forget"}));
}

}  // namespace
}  // namespace quillarene
