// The agent's one window under a real X server, driven by the window-mode driver through the
// lock screen, the session chip and its music sizes, the admin chip and the unpaired setup.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "core/controller/controller_deps.h"
#include "core/platform/device_settings.h"
#include "features/kiosk/window_manager.h"
#include "features/kiosk/window_mode.h"
#include "features/shell/agent_app.h"
#include "lan/frame.h"
#include "qml/qml_engine.h"
#include "support/fake_hub.h"
#include "support/paired_agent.h"
#include "support/shell_window.h"
#include "support/wait.h"

namespace quillarene {
namespace {

using test::waitUntil;

// Sets up a paired agent against a fake hub, with a real shell window and the driver that gives
// that window its mode. Tests change the controller's view or the music's state and then call
// expectWindow, which waits for the driver and then for the window system. The app owns the
// controller and the music; c and m only point to them.
class WindowModesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hub must listen first, because its port goes into the agent's config below. The
        // config also carries the hub's own secret, so that each side accepts the other's signed
        // frames.
        ASSERT_TRUE(hub.listen());
        auto store = std::make_unique<ConfigStore>(dir.filePath("agent.json"));
        AgentConfig config = test::pairedConfig(QStringLiteral("cd").repeated(16), "PC-2",
                                                hub.port(), hexOf(secret));
        config.admin = AdminConfig{"boss", "00", "ab", 1};
        ASSERT_TRUE(test::saveConfig(*store, config));

        ControllerDeps deps;
        // The raw pointer stays good after the store is moved into the app, since moving a
        // unique_ptr leaves the object where it is. The same holds for c and m.
        deps.store = store.get();
        deps.deviceSettings = &devices;
        deps.dataDir = [this] { return dir.path(); };
        deps.developer = true;  // the controller's: the test may leave the launcher
        auto controller = std::make_unique<AgentController>(deps);
        ASSERT_TRUE(test::startController(*controller));
        c = controller.get();
        // The callback reads c each time it is called, so c has to be set before the music is
        // made.
        auto music = std::make_unique<AgentMusic>(false, prefs, [this] {
            return c->view() == AgentView::Home || c->view() == AgentView::Active;
        });
        m = music.get();
        QObject::connect(c, &AgentController::viewChanged, m, &AgentMusic::onSessionChanged);
        app = std::make_unique<AgentApp>(std::make_unique<MemoryPreferences>(), nullptr,
                                         std::move(store), std::move(controller), std::move(music),
                                         false);

        root = test::createShellWindow(engine, app.get(), QSize(), QStringLiteral("WindowModes"));
        window = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_TRUE(window);
        windows = std::make_unique<QtWindowManager>(window);
        WindowOptions options;  // what main gives the window before the loader runs
        bool ready = false;
        // The callback writes to a local variable, so SetUp must wait for it to run before going
        // on.
        windows->waitUntilReadyToShow(options, [&] {
            windows->show();
            ready = true;
        });
        ASSERT_TRUE(waitUntil([&] { return ready; }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // The hello shows that the agent has reached the hub; a state sent before that would have
        // no one to receive it.
        ASSERT_TRUE(waitUntil([&] { return !hub.framesOf("hello").isEmpty(); }, 10000));
        hub.sendSigned("state", {{"mode", "locked"}, {"dev", "PC-07"}});
        driver = std::make_unique<WindowModeDriver>(*c, false, nullptr, *m, nullptr, windows.get(),
                                                    SystemClock::instance());
    }

    // The driver goes first because it was given the controller, the music and the window manager.
    // The app goes last because it owns the controller and the music.
    void TearDown() override {
        driver.reset();
        root.reset();
        windows.reset();
        app.reset();
    }

    // Waits until the driver has applied the mode and the window system shows rect.
    void expectWindow(const char* mode, QRect rect) {
        // The mode's name alone is not enough, as its sequence may still be running.
        ASSERT_TRUE(
            waitUntil([&] { return driver->lastMode() == mode && !driver->applying(); }, 10000))
            << "mode " << driver->lastMode().toStdString() << " instead of " << mode;
        // The X server answers a resize in its own time, so the geometry gets a wait of its own. A
        // wrong size does not stop the helper, and the window's picture is still saved.
        const bool shown = waitUntil([&] { return window->geometry() == rect; }, 5000);
        const QRect g = window->geometry();
        EXPECT_TRUE(shown) << mode << ": " << g.x() << "," << g.y() << " " << g.width() << "x"
                           << g.height();
        test::spinFor(300);  // a frame or two at the new size
        window->grabWindow().save(QStringLiteral(QUILLARENE_UI_OUT_DIR "/window_mode_%1.png")
                                      .arg(QString::fromLatin1(mode)));
    }
    // For example, a 360 wide chip on a 1920 wide screen starting at 0 has its left edge at (1920
    // - 360) / 2 = 780.
    QRect topCentre(int w, int h) const {
        const QRect s = window->screen()->geometry();
        return {s.left() + (s.width() - w) / 2, s.top(), w, h};
    }

    QByteArray secret = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    // The hub is built from the secret, so the secret must stay declared above it: members are
    // initialised in the order of declaration.
    test::FakeHub hub{QStringLiteral("a1"), secret};
    QTemporaryDir dir;
    MemoryDeviceSettings devices;
    MemoryPreferences prefs;
    AgentController* c = nullptr;
    AgentMusic* m = nullptr;
    std::unique_ptr<AgentApp> app;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
    std::unique_ptr<QtWindowManager> windows;
    std::unique_ptr<WindowModeDriver> driver;
};

TEST_F(WindowModesTest, TheWindowFollowsEachModeFromLockToSetup) {
    const QRect screen = window->screen()->geometry();
    ASSERT_EQ(screen.size(), QSize(1920, 1080)) << "run under a 1920x1080 virtual screen";
    ASSERT_EQ(c->view(), AgentView::Locked);
    ASSERT_NO_FATAL_FAILURE(expectWindow("lock", screen));

    hub.sendSigned("state", {{"mode", "active"}, {"dev", "PC-07"}, {"rem", 3600}});
    ASSERT_TRUE(waitUntil([&] { return c->view() == AgentView::Home; }, 10000));
    ASSERT_NO_FATAL_FAILURE(expectWindow("home", screen));

    c->enterWindows();
    ASSERT_NO_FATAL_FAILURE(expectWindow("chip", topCentre(360, 110)));
    m->setTrackCurrent(true);
    ASSERT_NO_FATAL_FAILURE(expectWindow("chipm", topCentre(440, 196)));
    m->setPanelOpen(true);
    ASSERT_NO_FATAL_FAILURE(expectWindow("chipd", topCentre(640, 760)));
    // The track is still current, so closing the panel leads back to the chip with music, not to
    // the plain one.
    m->setPanelOpen(false);
    ASSERT_NO_FATAL_FAILURE(expectWindow("chipm", topCentre(440, 196)));

    c->enterAdminFromHub();
    ASSERT_TRUE(waitUntil([&] { return c->view() == AgentView::Admin; }));
    ASSERT_NO_FATAL_FAILURE(expectWindow("admin", topCentre(340, 70)));

    // The hub forgets this PC: unpaired, the setup screen in a centred window.
    hub.sendUnsigned("fatal", {{"reason", "unknown-agent"}});
    ASSERT_TRUE(waitUntil([&] { return c->view() == AgentView::Setup; }, 10000));
    // The available area leaves out panels and docks. The offset is half of 1100 by 720; on a free
    // 1920 by 1080 area the centre is 959, 539 and the window starts at 409, 179.
    const QRect area = window->screen()->availableGeometry();
    ASSERT_NO_FATAL_FAILURE(
        expectWindow("windowed", QRect(area.center() - QPoint(550, 360), QSize(1100, 720))));
}

TEST_F(WindowModesTest, TwoChangesDuringASequenceGiveOneFurtherSequenceForTheLatest) {
    ASSERT_NO_FATAL_FAILURE(expectWindow("lock", window->screen()->geometry()));
    hub.sendSigned("state", {{"mode", "active"}, {"dev", "PC-07"}, {"rem", 3600}});
    ASSERT_TRUE(waitUntil([&] { return c->view() == AgentView::Home; }, 10000));
    c->enterWindows();
    ASSERT_NO_FATAL_FAILURE(expectWindow("chip", topCentre(360, 110)));

    // The spy is attached once the chip has settled, so it counts only the sequences started
    // below.
    QSignalSpy applied(driver.get(), &WindowModeDriver::applied);
    m->setTrackCurrent(true);  // the chipm sequence starts and runs on
    // The sequence is already running when the setter returns. No event loop turns between here
    // and the next three changes, so they all fall within it.
    ASSERT_TRUE(driver->applying());
    m->setPanelOpen(true);  // chipd, then the chip again: both while it runs
    m->setTrackCurrent(false);
    m->setPanelOpen(false);
    ASSERT_NO_FATAL_FAILURE(expectWindow("chip", topCentre(360, 110)));
    // Leaves time for an unwanted third sequence to show up before the count. The count is
    // asserted because the lines after it read two entries, and chipd must be in neither.
    test::spinFor(300);
    ASSERT_EQ(applied.count(), 2);
    EXPECT_EQ(applied.at(0).at(0).toString(), "chipm");
    EXPECT_EQ(applied.at(1).at(0).toString(), "chip");
}

}  // namespace
}  // namespace quillarene
