// The admin road and the session chip end to end: the shell over a real controller linked to
// the fake hub, the hot key, the dialog, the admin chip, the session chip and what the hub
// hears.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include "core/controller/controller_deps.h"
#include "core/platform/device_settings.h"
#include "features/admin/admin_dialog_form.h"
#include "features/shell/agent_app.h"
#include "lan/admin_auth.h"
#include "lan/frame.h"
#include "qml/qml_engine.h"
#include "support/fake_clock.h"
#include "support/fake_hub.h"
#include "support/paired_agent.h"
#include "support/shell_window.h"
#include "support/wait.h"
#include "ui/scene.h"

namespace quillarene {
namespace {

using test::Scene;
using test::waitUntil;

// Held together with A, these form the chord that openDialog sends.
constexpr Qt::KeyboardModifiers kAll = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;

// Builds the record a sign-in is checked against. The salt's eight hex digits decode to four
// bytes, then a bar and the user name in UTF-8 follow, so the same password under another name
// gives another hash.
AdminConfig adminRecord(const QString& user, const QString& password) {
    const QString salt = "a1b2c3d4";
    const QByteArray saltBytes = *hexDecode(salt) + QByteArray("|") + user.toUtf8();
    // The count of 50 stands here twice: once for the hash and once in the record. The two must
    // stay equal, or the right password would no longer match.
    return AdminConfig{user, salt, hexOf(pbkdf2Sha256Block(password.toUtf8(), saltBytes, 50)), 50};
}

// A test calls start first, then openDialog, then types and clicks through item, input, click and
// type. A failed ASSERT leaves only the helper it stands in, so calls to these helpers are wrapped
// in ASSERT_NO_FATAL_FAILURE to stop the test as well.
class ShellFlowTest : public ::testing::Test {
protected:
    // The hub listens before start runs, because start writes hub.port() into the agent's
    // configuration.
    void SetUp() override { ASSERT_TRUE(hub.listen()); }
    // c, window and dialog are plain pointers into what is released here, so nothing may use them
    // afterwards.
    void TearDown() override {
        root.reset();  // the screen goes before the shell it shows
        app.reset();
    }

    // A paired agent, online with the hub, on the lock screen in a shown shell.
    void start(std::optional<AdminConfig> admin) {
        // With holdSaves the store runs on saveClock and a save waits until that clock is
        // advanced. The choice is made here once, so a test sets holdSaves before it calls start.
        auto store = holdSaves
                         ? std::make_unique<ConfigStore>(dir.filePath("agent.json"), saveClock)
                         : std::make_unique<ConfigStore>(dir.filePath("agent.json"));
        // The agent gets the same secret the fake hub was built with, so the two sides can accept
        // each other's signed frames.
        AgentConfig config = test::pairedConfig(QStringLiteral("cd").repeated(16), "PC-2",
                                                hub.port(), hexOf(secret));
        config.admin = admin;
        bool saved = false;
        store->save(config, [&](bool, const QString&) { saved = true; });
        // The condition pumps on every poll and then yields the flag through the comma operator.
        // Without the pump a store with held saves would never report back and start would time
        // out.
        ASSERT_TRUE(waitUntil([&] { return pumpSaves(), saved; }));

        ControllerDeps deps;
        // The controller gets a bare pointer to the store. Moving the unique_ptr into the app
        // below changes the owner but not the address, so the pointer stays good.
        deps.store = store.get();
        deps.deviceSettings = &devices;
        deps.dataDir = [this] { return dir.path(); };
        deps.developer = true;
        auto controller = std::make_unique<AgentController>(deps);
        bool started = false;
        controller->start([&](std::optional<QString>) { started = true; });
        // Starting is pumped in the same way, so that a save made on the way cannot block it under
        // holdSaves.
        ASSERT_TRUE(waitUntil([&] { return pumpSaves(), started; }));
        // Taken before the move below, which leaves the local controller pointer empty.
        c = controller.get();
        app = std::make_unique<AgentApp>(std::make_unique<MemoryPreferences>(), nullptr,
                                         std::move(store), std::move(controller), nullptr, true);
        // The link is online from the hub's first state.
        ASSERT_TRUE(waitUntil([&] { return !hub.framesOf("hello").isEmpty(); }, 10000));
        // Sent only after the agent's hello has arrived, so there is a connected agent to receive
        // it.
        hub.sendSigned("state", {{"mode", "locked"}});
        ASSERT_TRUE(waitUntil([&] { return c->isOnline(); }, 10000));
        ASSERT_EQ(c->view(), AgentView::Locked);

        // The window is made once the view is Locked, so the lock screen is what each test starts
        // from.
        root = test::createShellWindow(engine, app.get(), QSize(1100, 720),
                                       QStringLiteral("AdminScene"));
        window = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_TRUE(window);
        ASSERT_NO_FATAL_FAILURE(test::showActive(window));
        dialog = root->findChild<QObject*>(QStringLiteral("adminDialog"));
        ASSERT_TRUE(dialog);
    }

    // With held saves, the configuration is written only when the test says so.
    void pumpSaves() {
        // Advancing by zero moves no time but lets a waiting save finish.
        if (holdSaves) saveClock.advance(0);
    }

    // The key events are built by hand so that they carry a native scan code, here 38, beside
    // Qt::Key_A. sendEvent delivers each one before it returns, so the press is handled before the
    // release.
    void openDialog() {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_A, kAll, 38, 0, 0, QStringLiteral("a"));
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_A, kAll, 38, 0, 0, QStringLiteral("a"));
        QGuiApplication::sendEvent(window, &down);
        QGuiApplication::sendEvent(window, &up);
        ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
        test::spinFor(250);  // the opening transition
    }
    bool dialogShown() const { return dialog->property("visible").toBool(); }

    // By name in the object tree (popup content) or the visual tree (the loader's screens).
    QQuickItem* item(const char* name) const {
        // The object tree is asked first, so a name found there wins over the same name in the
        // visual tree. Tests look items up afresh at each use, since a change of view can replace
        // them.
        const QString n = QString::fromLatin1(name);
        if (auto* hit = window->findChild<QQuickItem*>(n)) return hit;
        return Scene::findItem(window->contentItem(), n);
    }
    // The inner text input has the same object name in each field, so the search starts from the
    // named field. A missing field gives null, which click reports as a failure.
    QQuickItem* input(const char* field) const {
        QQuickItem* f = item(field);
        return f ? f->findChild<QQuickItem*>(QStringLiteral("fieldInput")) : nullptr;
    }
    void click(QQuickItem* target) {
        ASSERT_TRUE(target && target->isVisible());
        QTest::mouseClick(window, Qt::LeftButton, {}, Scene::centre(target));
        QCoreApplication::processEvents();
    }
    // Keys go to whichever item has the focus, so the click comes first and the focus is checked
    // before the text is sent.
    void type(const char* field, const QString& text) {
        ASSERT_NO_FATAL_FAILURE(click(input(field)));
        ASSERT_TRUE(input(field)->hasActiveFocus()) << field;
        test::typeText(window, text);
    }
    QImage grab(const QString& file) {
        test::spinFor(250);
        const QString dir = QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery");
        QDir().mkpath(dir);
        QImage image = window->grabWindow();
        image.save(dir + QLatin1Char('/') + file);
        return image;
    }

    // The hub has heard every event queued so far: a last probe event has arrived.
    QStringList heardEvents() {
        // The probe is queued behind the events a test has caused, so it serves as the end mark to
        // wait for.
        c->queueEvent(QStringLiteral("probe"), {});
        EXPECT_TRUE(waitUntil(
            [&] {
                const QList<Frame> frames = hub.framesOf("event");
                return !frames.isEmpty() && frames.last().d().value("kind") == "probe";
            },
            10000));
        QStringList kinds;
        for (const Frame& f : hub.framesOf("event")) {
            const QString kind = f.d().value("kind").toString();
            // Drops the probes and other kinds. The list covers the whole test, not just the time
            // since the last call: after an exit and a return it holds both, in the order they
            // arrived.
            if (kind.startsWith(QLatin1String("admin"))) kinds << kind;
        }
        return kinds;
    }

    bool holdSaves = false;
    test::FakeClock saveClock;
    // Declared ahead of hub, which reads it in its initialiser; members are initialised in the
    // order they are declared.
    QByteArray secret = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    test::FakeHub hub{QStringLiteral("a1"), secret};
    QTemporaryDir dir;
    MemoryDeviceSettings devices;
    // Borrowed: the app owns the controller.
    AgentController* c = nullptr;
    std::unique_ptr<AgentApp> app;
    // Declared before root, so the engine outlives the objects it created.
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
    QObject* dialog = nullptr;
};

TEST_F(ShellFlowTest, AWrongPasswordTwiceEnteredCountsOnceEmptiesThePasswordAndKeepsTheUser) {
    holdSaves = true;  // the check stays under way until the test lets its save finish
    ASSERT_NO_FATAL_FAILURE(start(adminRecord("boss", "secret")));
    ASSERT_NO_FATAL_FAILURE(openDialog());
    EXPECT_TRUE(item("adminFields")->isVisible());
    EXPECT_EQ(item("adminHint")->property("text").toString(),
              QStringLiteral("با شناسه و رمز مدیر از حالت قفل بیرون بیا و به ویندوز برو."));
    // The user field has the focus as the dialog opens.
    EXPECT_TRUE(input("admin-user")->hasActiveFocus());
    grab(QStringLiteral("admin-dialog.png"));

    // No click is needed, as the user field already has the focus.
    test::typeText(window, QStringLiteral("boss"));
    ASSERT_NO_FATAL_FAILURE(type("admin-password", QStringLiteral("wrong")));
    // Enter again before the check has begun, and once more while it runs: the form is busy.
    QTest::keyClick(window, Qt::Key_Return);
    // Checked without a wait: the button must be busy as soon as the key press has been handled,
    // or a quick second Enter could start another check.
    EXPECT_TRUE(item("admin-submit")->property("loading").toBool());
    QTest::keyClick(window, Qt::Key_Return);
    // The failure is counted in memory while its save is still held. The check is therefore caught
    // half done: failures is 1, yet the button still shows loading.
    ASSERT_TRUE(waitUntil([&] { return c->config().failures == 1; }, 5000));
    EXPECT_TRUE(item("admin-submit")->property("loading").toBool());
    QTest::keyClick(window, Qt::Key_Return);
    test::spinFor(150);  // room for a second check, were one begun
    EXPECT_EQ(c->config().failures, 1);
    // Releases the held save, which lets the check end and the error appear.
    saveClock.advance(0);
    ASSERT_TRUE(waitUntil([&] { return item("admin-error")->isVisible(); }, 5000));

    EXPECT_EQ(item("admin-error")->property("text").toString(),
              QStringLiteral("شناسه یا رمز اشتباه است"));
    EXPECT_EQ(input("admin-password")->property("text").toString(), QString());
    EXPECT_EQ(input("admin-user")->property("text").toString(), QStringLiteral("boss"));
    EXPECT_FALSE(item("admin-submit")->property("loading").toBool());
    EXPECT_TRUE(dialogShown());
    EXPECT_EQ(c->view(), AgentView::Locked);
    // Three presses of Enter, one event.
    EXPECT_EQ(heardEvents(), QStringList{"admin-fail"});
    EXPECT_EQ(c->config().failures, 1);
    grab(QStringLiteral("admin-dialog-error.png"));
}

TEST_F(ShellFlowTest, TheRightPasswordShowsTheAdminChipAndItsButtonReturnsToTheLock) {
    ASSERT_NO_FATAL_FAILURE(start(adminRecord("boss", "secret")));
    ASSERT_NO_FATAL_FAILURE(openDialog());
    test::typeText(window, QStringLiteral("boss"));
    ASSERT_NO_FATAL_FAILURE(type("admin-password", QStringLiteral("secret")));
    QTest::keyClick(window, Qt::Key_Return);
    QTest::keyClick(window, Qt::Key_Return);  // a second Enter adds no second exit
    ASSERT_TRUE(waitUntil([&] { return c->view() == AgentView::Admin; }, 5000));
    ASSERT_TRUE(waitUntil([&] { return !dialogShown(); }));
    // The hot key object keeps its own flag for the dialog, apart from the QML visible property,
    // so both are checked after a close.
    EXPECT_FALSE(app->adminHotkey()->dialogOpen());
    EXPECT_EQ(app->contentBox(), QSize(340, 70));

    QQuickItem* chip = item("adminChip");
    ASSERT_TRUE(chip && chip->isVisible());
    EXPECT_EQ(item("adminChipTitle")->property("text").toString(), QStringLiteral("حالت مدیر"));
    EXPECT_EQ(item("admin-return")->property("label").toString(), QStringLiteral("بازگشت به قفل"));
    EXPECT_EQ(heardEvents(), QStringList{"admin-exit"});
    grab(QStringLiteral("admin-chip.png"));

    ASSERT_NO_FATAL_FAILURE(click(item("admin-return")));
    // No wait here: the view is back at Locked by the time click returns.
    EXPECT_EQ(c->view(), AgentView::Locked);
    EXPECT_EQ(heardEvents(), (QStringList{"admin-exit", "admin-return"}));
}

TEST_F(ShellFlowTest, WithoutARecordTheDialogOnlyExplainsAndStillCloses) {
    ASSERT_NO_FATAL_FAILURE(start(std::nullopt));
    ASSERT_NO_FATAL_FAILURE(openDialog());
    EXPECT_EQ(item("adminTitle")->property("text").toString(), QStringLiteral("ورود مدیر"));
    EXPECT_EQ(item("adminHint")->property("text").toString(),
              QStringLiteral("رمز مدیر هنوز در Hub تنظیم نشده (صفحهٔ "
                             "«ایجنت‌ها» "
                             "در "
                             "Hub)."));
    // The fields still exist without a record and are only hidden, so each lookup must find its
    // item.
    for (const char* name : {"admin-user", "admin-password", "admin-submit", "admin-error"})
        EXPECT_FALSE(item(name)->isVisible()) << name;
    grab(QStringLiteral("admin-dialog-no-record.png"));

    // Enter has nothing to submit.
    QTest::keyClick(window, Qt::Key_Return);
    // click demands a visible target, so this also shows that Enter did not take the close button
    // away.
    ASSERT_NO_FATAL_FAILURE(click(item("adminClose")));
    ASSERT_TRUE(waitUntil([&] { return !dialogShown(); }));
    EXPECT_FALSE(app->adminHotkey()->dialogOpen());
    EXPECT_EQ(heardEvents(), QStringList{});
}

// The dialog does not outlive the screen it was opened over.
TEST_F(ShellFlowTest, TheDialogClosesWhenTheHubsAdminCommandOrASessionMovesTheView) {
    struct Case {
        const char* what;
        std::function<void(test::FakeHub&)> move;
        AgentView view;
    };
    // Each case moves the view from the hub's side, with no key or click in the dialog.
    const Case cases[] = {
        {"admin command",
         [](test::FakeHub& h) {
             h.sendSigned("command", {{"kind", "admin"}});
         },
         AgentView::Admin},
        {"session start",
         [](test::FakeHub& h) {
             h.sendSigned("state", {{"mode", "active"}, {"rem", 600}});
         },
         AgentView::Home},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Both cases share one shell; only the first pass finds root empty and starts it.
        if (!root) ASSERT_NO_FATAL_FAILURE(start(adminRecord("boss", "secret")));
        if (c->view() != AgentView::Locked) {
            // The first case ends in Admin, so the second has to leave that mode and be locked
            // again before the dialog opens over the lock screen.
            c->endAdminMode();
            hub.sendSigned("state", {{"mode", "locked"}});
            ASSERT_TRUE(waitUntil([&] { return c->view() == AgentView::Locked; }, 5000));
        }
        ASSERT_NO_FATAL_FAILURE(openDialog());
        // Leaves a half-filled form behind, so the later check for an empty user field has
        // something to catch.
        test::typeText(window, QStringLiteral("boss"));
        k.move(hub);
        ASSERT_TRUE(waitUntil([&] { return c->view() == k.view; }, 5000));
        ASSERT_TRUE(waitUntil([&] { return !dialogShown(); }, 2000));
        EXPECT_FALSE(app->adminHotkey()->dialogOpen());
        // Opened again, it starts empty.
        if (k.view == AgentView::Home) {
            ASSERT_NO_FATAL_FAILURE(openDialog());
            EXPECT_EQ(input("admin-user")->property("text").toString(), QString());
        }
    }
}

TEST_F(ShellFlowTest, TheChipsYesAsksTheHubToEndTheSession) {
    ASSERT_NO_FATAL_FAILURE(start(adminRecord("boss", "secret")));
    hub.sendSigned("state", {{"mode", "active"}, {"rem", 1800}, {"bal", 25000}, {"cust", "Sara"}});
    ASSERT_TRUE(waitUntil([&] { return c->view() == AgentView::Home; }, 5000));
    // Home comes from the hub's state, but the step on to Active is local and immediate, so it is
    // asserted without a wait.
    c->enterWindows();
    ASSERT_EQ(c->view(), AgentView::Active);
    EXPECT_EQ(app->contentBox(), QSize(360, 110));
    // Lets pending events run, so the chip is in place before it is looked up.
    QCoreApplication::processEvents();
    QQuickItem* chip = item("sessionChip");
    ASSERT_TRUE(chip && chip->isVisible());
    EXPECT_EQ(chip->property("status").toString(), "normal");
    grab(QStringLiteral("chip-in-shell.png"));

    ASSERT_NO_FATAL_FAILURE(click(item("chip-end")));
    // Ending takes two clicks: the first brings up the question, and only this one sends the
    // logout.
    ASSERT_NO_FATAL_FAILURE(click(item("chip-confirm-yes")));
    ASSERT_TRUE(waitUntil([&] { return hub.framesOf("logout").size() == 1; }, 5000));
    EXPECT_FALSE(item("chipConfirm")->isVisible());
    // The hub ends it: the lock screen returns.
    hub.sendSigned("state", {{"mode", "locked"}});
    ASSERT_TRUE(waitUntil([&] { return c->view() == AgentView::Locked; }, 5000));
    // Counted again after the lock, to show that the return to the lock screen sent no second
    // logout.
    EXPECT_EQ(hub.framesOf("logout").size(), 1);
}

}  // namespace
}  // namespace quillarene

namespace quillarene {
namespace {

// The admin dialog from the keyboard: Tab and Shift+Tab between the user, the password and the
// button, Enter on the button signs in.
TEST_F(ShellFlowTest, TabWalksTheAdminDialogAndEnterOnTheButtonSignsIn) {
    ASSERT_NO_FATAL_FAILURE(start(adminRecord("boss", "secret")));
    ASSERT_NO_FATAL_FAILURE(openDialog());
    // Focus is compared by item identity, so these checks need the inner inputs, not the fields
    // around them.
    ASSERT_EQ(window->activeFocusItem(), input("admin-user"));
    test::typeText(window, QStringLiteral("boss"));
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_EQ(window->activeFocusItem(), input("admin-password"));
    test::typeText(window, QStringLiteral("secret"));
    // Qt reports Shift+Tab as Key_Backtab with Shift held, not as Key_Tab.
    QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(window->activeFocusItem(), input("admin-user"));
    // Both texts are read after the walk back: each went to its own field, and moving the focus
    // changed neither.
    EXPECT_EQ(input("admin-user")->property("text").toString(), QStringLiteral("boss"));
    EXPECT_EQ(input("admin-password")->property("text").toString(), QStringLiteral("secret"));
    QTest::keyClick(window, Qt::Key_Return);  // from the user field Enter moves on
    EXPECT_EQ(window->activeFocusItem(), input("admin-password"));
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_EQ(window->activeFocusItem(), item("admin-submit"));
    // The button has the focus here, so this Enter tests the button's own key handling rather than
    // the password field's.
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return c->view() == AgentView::Admin; }, 5000));
}

}  // namespace
}  // namespace quillarene
