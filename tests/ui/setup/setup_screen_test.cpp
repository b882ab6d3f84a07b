// The setup screen over a real controller: discovery through a UDP responder on loopback, the
// fields, the error line, and pairing with the fake hub.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include "core/controller/controller_deps.h"
#include "core/platform/device_settings.h"
#include "features/setup/setup_form.h"
#include "features/shell/agent_app.h"
#include "lan/frame.h"
#include "qml/qml_engine.h"
#include "support/fake_clock.h"
#include "support/fake_hub.h"
#include "support/fake_hub_discovery.h"
#include "support/paired_agent.h"
#include "support/shell_window.h"
#include "support/wait.h"
#include "ui/focus_walk.h"
#include "ui/scene.h"

namespace quillarene {
namespace {

using test::FakeHubResponder;
using test::Scene;
using test::waitUntil;

const QString kSearching = QString::fromUtf8("در حال جست\u200cوجوی Hub در شبکه…");
// Says that no hub was found automatically and that its address should be entered by hand.
const QString kNotFound =
    QString::fromUtf8("Hub به\u200cصورت خودکار پیدا نشد؛ آدرسش را دستی وارد کن");
// Asks for the hub's address, typed or chosen from the list.
const QString kNeedHost = QString::fromUtf8("آدرس Hub را وارد کن یا از فهرست انتخاب کن");
// Says that the pairing code has six digits.
const QString kCodeLength = QString::fromUtf8("کد جفت\u200cسازی ۶ رقم است");
// Says that agent.json could not be read and that nothing is saved over it, so that its content is
// not lost.
const QString kConfigHeld =
    QString::fromUtf8("agent.json خوانده نشد؛ چیزی رویش ذخیره نمی\u200cشود تا محتوایش از دست نرود");

// The usual order is: set the replies, makeApp(), show(), waitForDatagram(), endSearch(). The
// sockets run in real time while the search's end hangs on the fake clock, so a test decides when
// a search is over.
class SetupScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both ports must be open before a test starts: makeApp() points discovery at the
        // responder's port, and the replies name the hub's.
        ASSERT_TRUE(responder.bind());
        ASSERT_TRUE(hub.listen());
    }
    void TearDown() override {
        root.reset();  // the screen goes before the controller it shows
        app.reset();
    }

    // An unpaired controller whose discovery asks the responder; time is the fake clock's.
    // With `held`, the file is there but cannot be read (an antivirus holds it).
    void makeApp(const QString& name = QStringLiteral("PC-7"), bool held = false) {
        auto store = std::make_unique<ConfigStore>(dir.filePath("agent.json"));
        AgentConfig config(QStringLiteral("ef").repeated(16), name);
        // The file is really written first, and only then is its reader replaced by one that
        // returns nothing. The other way round, the save would have to deal with a held file.
        ASSERT_TRUE(test::saveConfig(*store, config));
        if (held)
            store->setFileAccess([](const QString&) { return std::optional<QByteArray>(); },
                                 [](int) {});
        ControllerDeps deps;
        deps.store = store.get();
        deps.clock = &clock;
        deps.deviceSettings = &devices;
        deps.dataDir = [this] { return dir.path(); };
        deps.developer = true;
        // Discovery asks this responder on loopback, so a hub on the real network cannot answer
        // into a test.
        deps.discovery = {QHostAddress(QHostAddress::LocalHost), responder.port()};
        auto controller = std::make_unique<AgentController>(deps);
        ASSERT_TRUE(test::startController(*controller, &clock));
        // Taken before the controller is moved into the app. Moving a unique_ptr leaves the object
        // where it is, so this pointer and the store pointer in `deps` stay valid for as long as
        // the app lives.
        c = controller.get();
        app = std::make_unique<AgentApp>(std::make_unique<MemoryPreferences>(), nullptr,
                                         std::move(store), std::move(controller), nullptr, true);
        ASSERT_EQ(c->view(), AgentView::Setup);
    }

    // The whole shell, which shows the setup screen for the view.
    void show(int width = 1920, int height = 1080) {
        // Replies have to be set before this, since the screen's first search may send its
        // datagram as soon as it is up.
        root = test::createShellWindow(engine, app.get(), QSize(width, height),
                                       QStringLiteral("SetupScene"));
        window = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_TRUE(window);
        window->resize(width, height);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->requestActivate();  // typed keys reach the focused field
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // The form is found by its type, and the shell may create it only after the window is up,
        // so the condition looks again on each try and stores what it finds.
        ASSERT_TRUE(waitUntil([&] { return (form = root->findChild<SetupForm*>()) != nullptr; }));
    }

    QQuickItem* item(const QString& name) const {
        return Scene::findItem(window->contentItem(), name);
    }
    // A missing item gives a marker text. An empty string would let a check such as
    // text("setup-host") == "" pass on a mistyped name.
    QString text(const QString& name) const {
        QQuickItem* it = item(name);
        return it ? it->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    // False for a hidden item and for one that does not exist, so a negative check does not tell
    // these apart.
    bool shown(const QString& name) const {
        QQuickItem* it = item(name);
        return it && it->isVisible();
    }
    // The discovery datagram has arrived; the replies are on their way.
    void waitForDatagram() {
        // Counts exactly one datagram, so it fits only the first search; tests with a retry wait
        // for 2 or 3 themselves.
        ASSERT_TRUE(waitUntil([&] { return responder.received().size() == 1; }));
    }
    // The screen's search hears two hubs, this responder's "Arena" and `second`'s "Hall 2",
    // and ends.
    void findTwoHubs(FakeHubResponder& second) {
        responder.replies = {"QUILLARENE-HUB|47400|Arena"};
        // A fatal assertion leaves only the function it stands in. This wrapper stops the caller
        // too, which would otherwise go on with a null window or form.
        ASSERT_NO_FATAL_FAILURE(makeApp());
        ASSERT_NO_FATAL_FAILURE(show());
        ASSERT_NO_FATAL_FAILURE(waitForDatagram());
        // The second hub gets no datagram, as discovery asks only the first. It needs the sender's
        // address and port from there to know where to reply.
        ASSERT_TRUE(waitUntil([&] { return !responder.lastSender().isNull(); }));
        second.sendTo("QUILLARENE-HUB|47500|Hall 2", responder.lastSender(),
                      responder.lastSenderPort());
        // Real time for the second reply to arrive; the fake clock stands still, so the search
        // cannot end before it.
        test::spinFor(100);
        ASSERT_NO_FATAL_FAILURE(endSearch());
    }
    void endSearch() {
        // Moving the fake clock by the collecting time ends the search. From the second round on
        // `searched` is already true, so the wait then rests on `searching` turning false.
        clock.advance(HubDiscovery::kCollectMs);
        ASSERT_TRUE(waitUntil([&] { return form->searched() && !form->searching(); }));
    }
    QImage grab(const QString& file) {
        test::spinFor(750);  // the panel's reveal and any shake settle
        const QString dir = QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery");
        QDir().mkpath(dir);
        QImage image = window->grabWindow();
        image.save(dir + QLatin1Char('/') + file);
        return image;
    }
    void click(const QString& name) {
        QQuickItem* it = item(name);
        ASSERT_TRUE(it) << name.toStdString();
        // The click goes to the window at the item's centre, as a user's would, so a disabled
        // control can ignore it.
        QTest::mouseClick(window, Qt::LeftButton, {}, Scene::centre(it));
        QCoreApplication::processEvents();
    }
    // Focuses a field's input and types into it.
    void type(const QString& field, const QString& what) {
        // The named field wraps the real input, and only the inner one takes keys. Typing adds to
        // the text already there, so a test that wants a new value empties the field first.
        QQuickItem* input = Scene::findItem(item(field), QStringLiteral("fieldInput"));
        ASSERT_TRUE(input) << field.toStdString();
        input->forceActiveFocus();
        test::typeText(window, what);
    }
    void enter() {
        QTest::keyClick(window, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // One hub on the LAN that pairs whatever code it gets.
    void hubPairs() {
        // The reply carries the port the fake hub really listens on, which is where the pairing
        // has to go.
        responder.replies = {QStringLiteral("QUILLARENE-HUB|%1|Arena").arg(hub.port()).toUtf8()};
        // The answer is unsigned because the two sides share no secret yet. It hands over the id
        // and secret the fake hub was built with, so signed frames work from then on. Other frames
        // get no answer here.
        hub.onFrame = [&](const Frame& f) {
            if (f.y() == "pair")
                hub.sendUnsigned(
                    "paired", {{"agentId", "a1"}, {"secret", hexOf(secret)}, {"device", "PC-9"}});
        };
    }
    bool chipSelected(const QString& address) const {
        // A chip is named after its hub's address, so one lookup serves both its existence and its
        // selection.
        QQuickItem* chip = item(QStringLiteral("hub:") + address);
        return chip && chip->property("selected").toBool();
    }

    test::FakeClock clock;
    FakeHubResponder responder;
    // Declared before `hub`, which is built from it; members are initialised in the order of their
    // declaration.
    QByteArray secret = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    test::FakeHub hub{QStringLiteral("a1"), secret};
    QTemporaryDir dir;
    MemoryDeviceSettings devices;
    // Points to the controller owned by `app`; not to be used once that is reset.
    AgentController* c = nullptr;
    std::unique_ptr<AgentApp> app;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
    SetupForm* form = nullptr;
};

TEST_F(SetupScreenTest, SearchingThenNoneFound) {
    ASSERT_NO_FATAL_FAILURE(makeApp());
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(waitForDatagram());
    // Nothing moves the fake clock until endSearch(), so the state in mid-search can be checked
    // and grabbed without a race.
    EXPECT_TRUE(form->searching());
    EXPECT_TRUE(shown("setupSpinner"));
    EXPECT_FALSE(shown("setupSearchOff"));
    EXPECT_EQ(text("setupHint"), kSearching);
    EXPECT_FALSE(item("setup-retry")->isEnabled());
    EXPECT_FALSE(shown("setup-error"));
    EXPECT_EQ(text("setup-name"), "PC-7");
    EXPECT_EQ(text("setup-host"), "");
    grab("setup-searching.png");

    ASSERT_NO_FATAL_FAILURE(endSearch());
    EXPECT_FALSE(shown("setupSpinner"));
    EXPECT_TRUE(shown("setupSearchOff"));
    EXPECT_EQ(text("setupHint"), kNotFound);
    EXPECT_TRUE(item("setup-retry")->isEnabled());
    EXPECT_FALSE(shown("setupHubs"));
    grab("setup-none-found.png");

    // The retry runs one more round, and is off while it runs.
    click("setup-retry");
    // The count goes from 1 to 2, so a retry that sent nothing would time out here.
    ASSERT_TRUE(waitUntil([&] { return responder.received().size() == 2; }));
    EXPECT_TRUE(form->searching());
    EXPECT_FALSE(item("setup-retry")->isEnabled());
    click("setup-retry");
    // Gives a wrong third datagram time to arrive; without the pause the count could still be 2 by
    // luck.
    test::spinFor(100);
    EXPECT_EQ(responder.received().size(), 2);
    ASSERT_NO_FATAL_FAILURE(endSearch());
    EXPECT_TRUE(item("setup-retry")->isEnabled());
}

TEST_F(SetupScreenTest, OneHubFillsTheEmptyAddressAndShowsSelected) {
    responder.replies = {"QUILLARENE-HUB|47400|Arena"};
    ASSERT_NO_FATAL_FAILURE(makeApp());
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(waitForDatagram());
    ASSERT_TRUE(waitUntil([&] { return !responder.lastSender().isNull(); }));
    test::spinFor(50);  // the reply is read
    ASSERT_NO_FATAL_FAILURE(endSearch());
    ASSERT_EQ(form->hubs(), (QList<DiscoveredHub>{{"127.0.0.1", 47400, "Arena"}}));
    EXPECT_EQ(text("setup-host"), "127.0.0.1");
    EXPECT_TRUE(shown("hub:127.0.0.1"));
    // No chip was clicked. The selection follows the address field, which the single hub has
    // filled.
    EXPECT_TRUE(chipSelected("127.0.0.1"));
    EXPECT_FALSE(shown("setupSearch"));
    grab("setup-one-hub.png");

    // Another address typed by hand unselects the chip.
    QQuickItem* input = Scene::findItem(item("setup-host"), QStringLiteral("fieldInput"));
    // Set directly to replace the filled address; typing would have added to it.
    input->setProperty("text", "10.0.0.9");
    EXPECT_EQ(form->host(), "10.0.0.9");
    EXPECT_FALSE(chipSelected("127.0.0.1"));
}

TEST_F(SetupScreenTest, ATypedAddressIsKeptWhenOneHubIsFound) {
    responder.replies = {"QUILLARENE-HUB|47400|Arena"};
    ASSERT_NO_FATAL_FAILURE(makeApp());
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(waitForDatagram());
    // Typed while the search is still running, so the field is no longer empty when the hub is
    // found.
    ASSERT_NO_FATAL_FAILURE(type("setup-host", QStringLiteral("10.0.0.9")));
    ASSERT_TRUE(waitUntil([&] { return !responder.lastSender().isNull(); }));
    test::spinFor(50);
    ASSERT_NO_FATAL_FAILURE(endSearch());
    // The hub is still listed; only the filling of the address is held back.
    ASSERT_EQ(form->hubs().size(), 1);
    EXPECT_EQ(text("setup-host"), "10.0.0.9");
    EXPECT_FALSE(chipSelected("127.0.0.1"));
}

TEST_F(SetupScreenTest, TwoHubsFillNothingAndAChipFillsAndSelects) {
    FakeHubResponder second(QHostAddress("127.0.0.2"));
    if (!second.bind()) GTEST_SKIP() << "127.0.0.2 is not usable here";
    ASSERT_NO_FATAL_FAILURE(findTwoHubs(second));
    ASSERT_EQ(form->hubs(), (QList<DiscoveredHub>{{"127.0.0.1", 47400, "Arena"},
                                                  {"127.0.0.2", 47500, "Hall 2"}}));
    // With two hubs there is no single answer, so the choice stays with the user and no chip is
    // selected.
    EXPECT_EQ(text("setup-host"), "");
    EXPECT_TRUE(shown("hub:127.0.0.1"));
    EXPECT_TRUE(shown("hub:127.0.0.2"));
    EXPECT_FALSE(chipSelected("127.0.0.1"));
    EXPECT_FALSE(chipSelected("127.0.0.2"));
    grab("setup-two-hubs.png");

    click("hub:127.0.0.2");
    EXPECT_EQ(text("setup-host"), "127.0.0.2");
    EXPECT_TRUE(chipSelected("127.0.0.2"));
    EXPECT_FALSE(chipSelected("127.0.0.1"));
    grab("setup-two-hubs-chosen.png");
    click("hub:127.0.0.1");
    EXPECT_EQ(text("setup-host"), "127.0.0.1");
    EXPECT_TRUE(chipSelected("127.0.0.1"));
    EXPECT_FALSE(chipSelected("127.0.0.2"));
}

TEST_F(SetupScreenTest, LocalErrorsThenTheHubsRefusal) {
    // This hub refuses whatever code it gets, so the test covers how a refusal is shown and not
    // how a code is judged.
    hub.onFrame = [&](const Frame& f) {
        if (f.y() == "pair")
            hub.sendUnsigned("pairFail", {{"message", QString::fromUtf8("کد اشتباه است")}});
    };
    ASSERT_NO_FATAL_FAILURE(makeApp());
    ASSERT_NO_FATAL_FAILURE(show(1000, 900));
    ASSERT_NO_FATAL_FAILURE(waitForDatagram());
    ASSERT_NO_FATAL_FAILURE(endSearch());
    QQuickItem* shake = item("setupErrorShake");
    ASSERT_TRUE(shake);

    // The address is checked first, then the code's length; the same text does not shake again.
    ASSERT_NO_FATAL_FAILURE(type("setup-code", QStringLiteral("12")));
    // The code "12" is too short as well, so an error about the address shows which check comes
    // first.
    enter();
    EXPECT_TRUE(shown("setup-error"));
    EXPECT_EQ(text("setup-error"), kNeedHost);
    // The trigger changes when the line shakes, so an equal value after the second Enter means
    // that it stayed still.
    const int firstKey = shake->property("trigger").toInt();
    enter();
    EXPECT_EQ(shake->property("trigger").toInt(), firstKey);
    grab("setup-error-host.png");

    // The spaces around the address are deliberate: it has to pass the local check, match the
    // found hub later and still stay in the field as typed.
    ASSERT_NO_FATAL_FAILURE(type("setup-host", QStringLiteral(" 127.0.0.1 ")));
    click("setup-pair");
    EXPECT_EQ(text("setup-error"), kCodeLength);
    EXPECT_NE(shake->property("trigger").toInt(), firstKey);
    grab("setup-error-code.png");
    // Both errors so far were found on this side, so the hub has seen no pairing.
    EXPECT_TRUE(hub.framesOf("pair").isEmpty());

    // A second search finds the hub at the typed address (kept, as it was typed): the pairing
    // goes to the port it gave, and its refusal is shown as the hub says it.
    responder.replies = {QStringLiteral("QUILLARENE-HUB|%1|Arena").arg(hub.port()).toUtf8()};
    click("setup-retry");
    ASSERT_TRUE(waitUntil([&] { return responder.received().size() == 2; }));
    test::spinFor(50);
    ASSERT_NO_FATAL_FAILURE(endSearch());
    ASSERT_EQ(form->hubs().size(), 1);
    // A found hub does not tidy the typed address. The pair frame below still reaches the hub, so
    // the spaces do not get in the way.
    EXPECT_EQ(form->host(), " 127.0.0.1 ");
    // The field still holds "12" from before, and typing would put the new digits behind it.
    Scene::findItem(item("setup-code"), QStringLiteral("fieldInput"))->setProperty("text", "");
    ASSERT_NO_FATAL_FAILURE(type("setup-code", QString::fromUtf8("۱۲۳۴۵۶")));
    click("setup-pair");
    EXPECT_FALSE(shown("setup-error"));  // a new attempt clears the line first
    ASSERT_TRUE(waitUntil([&] { return text("setup-error") == QString::fromUtf8("کد اشتباه است"); },
                          10000));
    ASSERT_EQ(hub.framesOf("pair").size(), 1);
    // The code was typed in Persian digits and reaches the hub in Latin ones.
    EXPECT_EQ(hub.framesOf("pair")[0].d().value("code").toString(), "123456");
    // A refusal ends the attempt but not the setup: the form is free for another code and the view
    // has not moved.
    EXPECT_FALSE(form->busy());
    EXPECT_EQ(c->view(), AgentView::Setup);
    grab("setup-error-refused.png");
}

// A held agent.json is never written over: the pairing the hub gave is refused in Persian.
TEST_F(SetupScreenTest, AHeldConfigurationFileRefusesThePairingInPersian) {
    // The hub accepts here, so the refusal below can only come from this side, when the result
    // should be saved.
    hubPairs();
    ASSERT_NO_FATAL_FAILURE(makeApp(QStringLiteral("PC-7"), true));
    // Checks the ground of the test: if the store had not noticed the held file, the pairing would
    // simply succeed.
    ASSERT_TRUE(app->configStore().isHeld());
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(waitForDatagram());
    test::spinFor(50);
    ASSERT_NO_FATAL_FAILURE(endSearch());
    ASSERT_NO_FATAL_FAILURE(type("setup-code", QStringLiteral("123456")));
    enter();
    ASSERT_TRUE(waitUntil([&] { return shown("setup-error"); }, 10000));
    EXPECT_EQ(text("setup-error"), kConfigHeld);
    EXPECT_EQ(c->view(), AgentView::Setup);
    grab("setup-error-held.png");
}

// Enter bypasses the button's loading state: the form itself holds one pairing at a time.
TEST_F(SetupScreenTest, ASecondEnterWhilePairingSendsOnePairing) {
    // The hub gets no onFrame here, so the pairing stays unanswered and the form stays busy for
    // the rest of the test.
    responder.replies = {QStringLiteral("QUILLARENE-HUB|%1|Arena").arg(hub.port()).toUtf8()};
    ASSERT_NO_FATAL_FAILURE(makeApp());
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(waitForDatagram());
    test::spinFor(50);
    ASSERT_NO_FATAL_FAILURE(endSearch());
    ASSERT_EQ(text("setup-host"), "127.0.0.1");

    ASSERT_NO_FATAL_FAILURE(type("setup-code", QStringLiteral("123456")));
    enter();
    ASSERT_TRUE(waitUntil([&] { return hub.framesOf("pair").size() == 1; }, 10000));
    EXPECT_TRUE(form->busy());
    EXPECT_TRUE(item("setup-pair")->property("loading").toBool());
    // Enter and the button are two ways to the same request, and both are tried while the first
    // one is open.
    enter();
    click("setup-pair");
    // Time for a wrong second request to reach the hub before the frames and connections are
    // counted.
    test::spinFor(200);
    EXPECT_EQ(hub.framesOf("pair").size(), 1);
    EXPECT_EQ(hub.connections(), 1);
    EXPECT_FALSE(shown("setup-error"));  // nothing was asked of the controller either
    grab("setup-pairing.png");
}

// The whole road: discovery, a Persian code typed into the screen, "paired", the lock screen.
TEST_F(SetupScreenTest, PairingEndToEnd) {
    hubPairs();
    ASSERT_NO_FATAL_FAILURE(makeApp());
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(waitForDatagram());
    test::spinFor(50);
    ASSERT_NO_FATAL_FAILURE(endSearch());
    ASSERT_EQ(text("setup-host"), "127.0.0.1");
    // With equal ports the check of the saved port below could not tell the announced one from the
    // default.
    ASSERT_NE(hub.port(), kDefaultHubPort);

    ASSERT_NO_FATAL_FAILURE(type("setup-code", QString::fromUtf8("۱۲۳۴۵۶")));
    // The form keeps the digits as they were typed; they are turned into Latin ones only on the
    // way to the hub.
    EXPECT_EQ(form->code(), QString::fromUtf8("۱۲۳۴۵۶"));
    enter();
    // "hello" comes after the pairing, so its arrival shows that the agent took the answer and
    // went on to a session.
    ASSERT_TRUE(waitUntil([&] { return !hub.framesOf("hello").isEmpty(); }, 10000));
    ASSERT_EQ(hub.framesOf("pair").size(), 1);
    EXPECT_EQ(hub.framesOf("pair")[0].d().value("code").toString(), "123456");
    EXPECT_EQ(hub.framesOf("pair")[0].d().value("name").toString(), "PC-7");

    // Loaded again through the store, so the checks see what was saved and not what the controller
    // holds in memory.
    const AgentConfig saved = app->configStore().load();
    EXPECT_EQ(saved.hubHost, "127.0.0.1");
    EXPECT_EQ(saved.hubPort, hub.port());
    EXPECT_EQ(saved.agentId, "a1");

    // Signed with the secret that "paired" handed over; coming online shows that the agent kept
    // the same one.
    hub.sendSigned("state", {{"mode", "locked"}});
    ASSERT_TRUE(waitUntil([&] { return c->isOnline(); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return shown("lockScreen"); }));
    EXPECT_EQ(c->view(), AgentView::Locked);
    // The setup screen is gone altogether and not just hidden behind the lock screen.
    EXPECT_EQ(item("setupScreen"), nullptr);
}

}  // namespace
}  // namespace quillarene

namespace quillarene {
namespace {

// Pairing from the keyboard: the address has the keys as the screen opens, Tab and Shift+Tab
// walk address, name, code and the button, Enter on the button pairs.
TEST_F(SetupScreenTest, TheKeyboardWalksTheFieldsAndEnterPairs) {
    // The hub is named but does not answer the pairing; the test ends once the request has
    // arrived.
    responder.replies = {QStringLiteral("QUILLARENE-HUB|%1|Arena").arg(hub.port()).toUtf8()};
    ASSERT_NO_FATAL_FAILURE(makeApp());
    ASSERT_NO_FATAL_FAILURE(show());
    // Focus lies on the input inside a field, so comparisons are made with that and not with the
    // field.
    auto input = [&](const char* field) {
        return Scene::findItem(item(QString::fromLatin1(field)), QStringLiteral("fieldInput"));
    };
    auto key = [&](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(window, Qt::Key(k), m);
        QCoreApplication::processEvents();
    };
    EXPECT_EQ(window->activeFocusItem(), input("setup-host"));
    ASSERT_NO_FATAL_FAILURE(waitForDatagram());
    test::spinFor(50);
    ASSERT_NO_FATAL_FAILURE(endSearch());
    ASSERT_EQ(text("setup-host"), "127.0.0.1");

    key(Qt::Key_Tab);
    EXPECT_EQ(window->activeFocusItem(), input("setup-name"));
    key(Qt::Key_Return);  // Enter before the last field moves on
    EXPECT_EQ(window->activeFocusItem(), input("setup-code"));
    // Typed without focusing the field first: the digits land in the code only if Enter really
    // moved the focus there.
    test::typeText(window, QStringLiteral("123456"));
    // Qt reports Shift+Tab as a key of its own, Backtab, with Shift still held, so both are given.
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(window->activeFocusItem(), input("setup-name"));
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(window->activeFocusItem(), input("setup-host"));
    key(Qt::Key_Tab);
    // From the address it takes three Tabs: name, code, button. The retry is not among the stops,
    // as the search line is hidden once a hub is found.
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    EXPECT_EQ(window->activeFocusItem(), item("setup-pair"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return hub.framesOf("pair").size() == 1; }, 10000));
    EXPECT_EQ(hub.framesOf("pair")[0].d().value("code").toString(), "123456");
}

// Whether the kit's focus ring around the named control is drawn.
bool ringShown(QQuickItem* control) {
    QQuickItem* ring = control ? Scene::findItem(control, QStringLiteral("focusRing")) : nullptr;
    // The ring may still be fading in, so more than half opacity counts as drawn and callers wait
    // for it. A missing control or ring counts as not shown.
    return ring && ring->isVisible() && ring->opacity() > 0.5;
}

TEST_F(SetupScreenTest, TabWalksTheSearchLineTheFieldsAndTheButtonInReadingOrder) {
    ASSERT_NO_FATAL_FAILURE(makeApp());
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(waitForDatagram());
    ASSERT_NO_FATAL_FAILURE(endSearch());
    ASSERT_TRUE(shown("setup-retry"));
    EXPECT_EQ(test::focusName(window->activeFocusItem()).toStdString(), "setup-host");
    // The retry stands on the search line above the fields.
    EXPECT_LT(Scene::sceneRect(item("setup-retry")).bottom(),
              Scene::sceneRect(item("setup-host")).top());
    // No hub was found, so the search line stays and its retry is the first stop. The focus starts
    // on the address, so the round is turned to begin there and reaches the retry last.
    const QStringList order = {"setup-retry", "setup-host", "setup-name", "setup-code",
                               "setup-pair"};
    EXPECT_EQ(test::chain(test::walkTabs(window)),
              test::chain(test::roundFrom(order, "setup-host")));
    // The same round backwards, which shows that no stop can be entered from one side only.
    EXPECT_EQ(test::chain(test::walkTabs(window, true)),
              test::chain(test::roundFrom(order, "setup-host", true)));

    // The retry takes the keys with the ring and Enter runs one more search.
    ASSERT_TRUE(test::tabTo(window, "setup-retry"));
    EXPECT_TRUE(waitUntil([&] { return ringShown(item("setup-retry")); }));
    grab("setup-focus-retry-1920x1080.png");
    test::pressKey(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return responder.received().size() == 2; }));
    EXPECT_TRUE(form->searching());
    // The retry is disabled while a search runs, so the search has to end before Tab can reach it
    // again.
    ASSERT_NO_FATAL_FAILURE(endSearch());
    // Space presses it as well.
    ASSERT_TRUE(test::tabTo(window, "setup-retry"));
    test::pressKey(window, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return responder.received().size() == 3; }));
    ASSERT_NO_FATAL_FAILURE(endSearch());
    // Enter on the pair button checks the form.
    ASSERT_TRUE(test::tabTo(window, "setup-pair"));
    test::pressKey(window, Qt::Key_Return);
    // Address and code are both empty, and the address is the first to be named.
    EXPECT_EQ(form->error(), kNeedHost);
}

TEST_F(SetupScreenTest, TabReachesEveryHubChipAndTheArrowsMoveAlongThem) {
    FakeHubResponder second(QHostAddress("127.0.0.2"));
    if (!second.bind()) GTEST_SKIP() << "127.0.0.2 is not usable here";
    ASSERT_NO_FATAL_FAILURE(findTwoHubs(second));
    ASSERT_EQ(form->hubs().size(), 2);
    // Right to left: the first hub found stands at the right.
    EXPECT_GT(Scene::sceneRect(item("hub:127.0.0.1")).left(),
              Scene::sceneRect(item("hub:127.0.0.2")).right());
    // Each chip is a stop of its own. The retry is missing because the search line gives way to
    // the chips.
    const QStringList order = {"hub:127.0.0.1", "hub:127.0.0.2", "setup-host",
                               "setup-name",    "setup-code",    "setup-pair"};
    EXPECT_EQ(test::chain(test::walkTabs(window)),
              test::chain(test::roundFrom(order, "setup-host")));
    EXPECT_EQ(test::chain(test::walkTabs(window, true)),
              test::chain(test::roundFrom(order, "setup-host", true)));

    ASSERT_TRUE(test::tabTo(window, "hub:127.0.0.1"));
    // Left goes on in reading order, Right back, and round at the ends.
    test::pressKey(window, Qt::Key_Left);
    EXPECT_EQ(test::focusName(window->activeFocusItem()).toStdString(), "hub:127.0.0.2");
    // From the last of the two chips, Left goes round to the first.
    test::pressKey(window, Qt::Key_Left);
    EXPECT_EQ(test::focusName(window->activeFocusItem()).toStdString(), "hub:127.0.0.1");
    test::pressKey(window, Qt::Key_Right);
    EXPECT_EQ(test::focusName(window->activeFocusItem()).toStdString(), "hub:127.0.0.2");
    test::pressKey(window, Qt::Key_Return);
    EXPECT_EQ(text("setup-host"), "127.0.0.2");
    EXPECT_TRUE(chipSelected("127.0.0.2"));
    test::pressKey(window, Qt::Key_Right);
    test::pressKey(window, Qt::Key_Space);
    EXPECT_EQ(text("setup-host"), "127.0.0.1");
    EXPECT_TRUE(chipSelected("127.0.0.1"));

    // The ring at every size; at the smallest the panel scrolls.
    test::pressKey(window, Qt::Key_Left);
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(1000, 500)}) {
        window->resize(size);
        test::spinFor(100);
        // Going to the button first takes the focus to the panel's foot, so at a height of 500 the
        // way back to the chip has to scroll it into view.
        ASSERT_TRUE(test::tabTo(window, "setup-pair"));
        ASSERT_TRUE(test::tabTo(window, "hub:127.0.0.2"));
        QQuickItem* chip = item("hub:127.0.0.2");
        EXPECT_TRUE(waitUntil([&] { return ringShown(chip); }));
        const QRectF r = Scene::sceneRect(chip);
        // A chip with the focus must lie wholly inside the window's height; a ring scrolled out of
        // sight would still count as visible.
        EXPECT_GE(r.top(), 0) << size.height();
        EXPECT_LE(r.bottom(), size.height());
        grab(QStringLiteral("setup-focus-chip-%1x%2.png").arg(size.width()).arg(size.height()));
    }
}

TEST_F(SetupScreenTest, TheBuildStampStaysClearOfThePanelAtEverySize) {
    hubPairs();
    ASSERT_NO_FATAL_FAILURE(makeApp());
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(waitForDatagram());
    ASSERT_NO_FATAL_FAILURE(endSearch());
    QQuickItem* stamp = item("build-stamp");
    ASSERT_TRUE(stamp && stamp->isVisible());
    // Both are looked up by name in the loop and measured there, so a missing one must stop the
    // test here.
    ASSERT_TRUE(item("setupPanel") && item("setupScroll"));
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(1000, 500)}) {
        window->resize(size);
        test::spinFor(100);
        // The button at the panel's foot, scrolled into view when the panel scrolls.
        ASSERT_TRUE(test::tabTo(window, "setup-host"));
        ASSERT_TRUE(test::tabTo(window, "setup-pair"));
        // A pause for the scrolling to settle before the places are measured.
        test::spinFor(400);
        const QRectF mark = Scene::sceneRect(stamp);
        // A panel taller than the window reaches beyond its scroll area, and only the part inside
        // can be seen. A panel from 0 to 700 in an area from 0 to 450 ends at 450 for the eye, so
        // a stamp at 470 is clear of it.
        const QRectF shown =
            Scene::sceneRect(item("setupPanel")).intersected(Scene::sceneRect(item("setupScroll")));
        EXPECT_FALSE(shown.intersects(mark))
            << size.width() << "x" << size.height() << ": the panel reaches " << shown.bottom()
            << ", the stamp starts at " << mark.top();
        const QRectF button =
            Scene::sceneRect(item("setup-pair")).intersected(Scene::sceneRect(item("setupScroll")));
        // Checked before the overlap: a button scrolled out of view leaves an empty rectangle,
        // which intersects nothing and would pass the next check.
        EXPECT_FALSE(button.isEmpty()) << size.height();
        EXPECT_FALSE(button.intersects(mark)) << size.height();
    }
}

}  // namespace
}  // namespace quillarene
