// The shell in a real window: the admin hot key and its dialog, the dashboard's services.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "core/controller/controller_deps.h"
#include "core/platform/device_settings.h"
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

// Runs the shell against a fake hub and drives it with synthetic key and mouse events. The fixture
// builds a paired agent that starts on the locked view; showShell then opens the window and finds
// the dialog, and goActive moves the controller to the home view through a signed hub message. The
// tests compare three things: what the dialog shows, the app's own open flag, and how often the
// app asked for the dialog. showShell has to run before anything that uses the window or the
// dialog, as both pointers are null until then.
constexpr Qt::KeyboardModifiers kAll = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;

class AgentShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hub listens first because its port is written into the agent's config below.
        ASSERT_TRUE(hub.listen());
        auto store = std::make_unique<ConfigStore>(dir.filePath("agent.json"));
        AgentConfig config = test::pairedConfig(QStringLiteral("cd").repeated(16), "PC-2",
                                                hub.port(), hexOf(secret));
        config.admin = AdminConfig{"boss", "00", "ab", 1};
        ASSERT_TRUE(test::saveConfig(*store, config));

        ControllerDeps deps;
        // A raw pointer taken before the store moves into the app. Moving a unique_ptr leaves the
        // object where it is, so this pointer and the controller's below stay good until the app
        // is reset.
        deps.store = store.get();
        deps.deviceSettings = &devices;
        deps.dataDir = [this] { return dir.path(); };
        deps.developer = true;  // entering Windows is allowed
        auto controller = std::make_unique<AgentController>(deps);
        ASSERT_TRUE(test::startController(*controller));
        c = controller.get();
        app = std::make_unique<AgentApp>(std::make_unique<MemoryPreferences>(), nullptr,
                                         std::move(store), std::move(controller), nullptr, true);
        // Every test counts on this starting point: paired, but with no state received from the
        // hub yet.
        ASSERT_EQ(c->view(), AgentView::Locked);
    }

    void TearDown() override {
        root.reset();  // the screen goes before the shell it shows
        app.reset();
    }

    void showShell() {
        // The root object is the window itself, so window and dialog both dangle once root is
        // reset.
        root = test::createShellWindow(engine, app.get(), QSize(1100, 720),
                                       QStringLiteral("ShellScene"));
        window = qobject_cast<QQuickWindow*>(root.get());
        // A failed ASSERT only leaves this helper, which is why the tests call it inside
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(window);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->requestActivate();  // Escape reaches the dialog through the focused window
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        dialog = root->findChild<QObject*>(QStringLiteral("adminDialog"));
        ASSERT_TRUE(dialog);
    }

    // The A key as the keyboard reports it: its X11 key code (evdev 30 + 8) with the Qt key.
    void press(QObject* to, Qt::KeyboardModifiers modifiers = kAll) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_A, modifiers, 38, 0, 0, QStringLiteral("a"));
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_A, modifiers, 38, 0, 0, QStringLiteral("a"));
        // sendEvent delivers at once and passes the application's event filters first;
        // processEvents then runs whatever the key press queued.
        QGuiApplication::sendEvent(to, &down);
        QGuiApplication::sendEvent(to, &up);
        QCoreApplication::processEvents();
    }
    void press(Qt::KeyboardModifiers modifiers = kAll) { press(window, modifiers); }

    bool dialogShown() const { return dialog->property("visible").toBool(); }
    QQuickItem* item(const char* name) const {
        return window->findChild<QQuickItem*>(QString::fromLatin1(name));
    }
    // Counts only objects parented directly to the app, so a second set made by mistake would show
    // up as 2.
    int servicesMade() const {
        return int(app->findChildren<DashboardServices*>(Qt::FindDirectChildrenOnly).size());
    }
    void goActive() {
        // The agent's hello proves it is connected; a state sent earlier would have no one to
        // receive it.
        ASSERT_TRUE(waitUntil([&] { return !hub.framesOf("hello").isEmpty(); }, 10000));
        hub.sendSigned("state", {{"mode", "active"}, {"rem", 600}});
        // The hub's "active" mode leads to the Home view; AgentView::Active comes only after
        // enterWindows.
        ASSERT_TRUE(waitUntil([&] { return c->view() == AgentView::Home; }, 10000));
    }

    QByteArray secret = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    // Built from secret, so it must be declared after it. The config carries the same bytes as
    // hex, which lets the two sides agree on signatures.
    test::FakeHub hub{QStringLiteral("a1"), secret};
    QTemporaryDir dir;
    MemoryDeviceSettings devices;
    AgentController* c = nullptr;
    std::unique_ptr<AgentApp> app;
    QQmlEngine engine;
    // Declared after the engine so that it is destroyed before the engine that created it.
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
    QObject* dialog = nullptr;
};

TEST_F(AgentShellTest, TheHotKeyOnTheLockScreenOpensOneAdminDialogUntilItCloses) {
    ASSERT_NO_FATAL_FAILURE(showShell());
    // Counts requests to open the dialog, so a repeated request shows even when the dialog looks
    // the same.
    QSignalSpy asked(app.get(), &AgentApp::showAdminDialog);
    EXPECT_FALSE(dialogShown());

    press(Qt::ControlModifier | Qt::AltModifier);  // Shift is part of the key but not held
    EXPECT_FALSE(dialogShown());

    press();
    ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
    EXPECT_TRUE(app->adminHotkey()->dialogOpen());
    QQuickItem* panel = item("adminPanel");
    QQuickItem* title = item("adminTitle");
    ASSERT_TRUE(panel && title);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("ورود مدیر"));
    test::spinFor(200);
    const QImage image = window->grabWindow();
    image.save(QStringLiteral(QUILLARENE_UI_OUT_DIR "/admin_dialog.png"));
    // The title is drawn: light ink on the dark card.
    const QRectF r = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
    // Item geometry is in logical units and the grabbed image in device pixels: at a ratio of 2, a
    // title top of 100 is image row 200.
    const qreal dpr = image.devicePixelRatio();
    int ink = 0;
    for (int y = int(r.top() * dpr); y < int(r.bottom() * dpr); ++y)
        for (int x = int(r.left() * dpr); x < int(r.right() * dpr); ++x)
            if (qGray(image.pixel(x, y)) > 150) ++ink;
    EXPECT_GT(ink, 80);

    press();  // held down again while it is open: nothing more
    press();
    EXPECT_EQ(asked.count(), 1);

    // The close button clears the flag, and the key opens the dialog again.
    QQuickItem* close = item("adminClose");
    ASSERT_TRUE(close);
    // The click needs window coordinates, so the button's own centre is mapped to the scene.
    const QPointF centre = close->mapToScene(QPointF(close->width() / 2, close->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    ASSERT_TRUE(waitUntil([&] { return !dialogShown(); }));
    EXPECT_FALSE(app->adminHotkey()->dialogOpen());
    press();
    ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
    EXPECT_EQ(asked.count(), 2);

    // Escape closes it the same way.
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !dialogShown(); }));
    EXPECT_FALSE(app->adminHotkey()->dialogOpen());
    press();
    ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
    EXPECT_EQ(asked.count(), 3);
}

TEST_F(AgentShellTest, TheHotKeyWorksOnTheHomeScreenButNotOverTheSessionChip) {
    ASSERT_NO_FATAL_FAILURE(showShell());
    ASSERT_NO_FATAL_FAILURE(goActive());
    press();
    ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
    // The dialog has to be closed here, or its open flag alone would explain why the next press
    // does nothing.
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !dialogShown(); }));

    // Made after the first opening, so a count of 0 speaks only for the press in the Active view.
    QSignalSpy asked(app.get(), &AgentApp::showAdminDialog);
    c->enterWindows();
    ASSERT_EQ(c->view(), AgentView::Active);
    press();
    // Something that must not happen cannot be waited for, so this leaves time for a late dialog
    // to appear.
    test::spinFor(100);
    EXPECT_FALSE(dialogShown());
    EXPECT_FALSE(app->adminHotkey()->dialogOpen());
    EXPECT_EQ(asked.count(), 0);
}

TEST_F(AgentShellTest, BeforeTheScreenExistsTheHotKeyIsLeftAlone) {
    // Seen by the application-wide filter, whatever the event is sent to.
    QObject target;
    press(&target);
    EXPECT_FALSE(app->adminHotkey()->dialogOpen());

    ASSERT_NO_FATAL_FAILURE(showShell());
    // The same event to the same unrelated object now opens the dialog; only the existence of the
    // screen has changed.
    press(&target);
    EXPECT_TRUE(app->adminHotkey()->dialogOpen());
    ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
}

TEST_F(AgentShellTest, TheDashboardServicesAreMadeOnceOnTheFirstHomeScreenAndGoWithTheShell) {
    ASSERT_NO_FATAL_FAILURE(showShell());
    EXPECT_EQ(servicesMade(), 0);  // the lock screen needs none
    ASSERT_NO_FATAL_FAILURE(goActive());
    EXPECT_EQ(servicesMade(), 1);
    DashboardServices* first = app->dashboardServices();
    c->enterWindows();
    // Leaves Home and comes back, which would make a second set if services were tied to each
    // visit.
    c->goHome();
    ASSERT_EQ(c->view(), AgentView::Home);
    EXPECT_EQ(app->dashboardServices(), first);
    // The property is read by name as well, since it must give the same object as the getter.
    EXPECT_EQ(app->property("dashboardServices").value<DashboardServices*>(), first);
    EXPECT_EQ(servicesMade(), 1);

    // A QPointer turns null when its object is deleted, so it can be checked after the app is
    // gone, unlike the plain pointer.
    QPointer<DashboardServices> kept(first);
    // Same order as TearDown, whose own resets then find empty pointers and do nothing.
    root.reset();
    app.reset();
    EXPECT_TRUE(kept.isNull());
}

}  // namespace
}  // namespace quillarene
