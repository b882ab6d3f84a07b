// The session chip over a real controller whose clock the test moves: status at the edges of
// the warning and danger times, counting up, the info line and the end-of-session question.
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "core/controller/controller.h"
#include "core/controller/controller_deps.h"
#include "core/platform/device_settings.h"
#include "lan/models.h"
#include "support/fake_clock.h"
#include "support/paired_agent.h"
#include "support/shell_window.h"
#include "ui/contrast_check.h"
#include "ui/focus_walk.h"
#include "ui/scene.h"
#include "ui/shown_text.h"

namespace quillarene {
namespace {

using test::Scene;

// The controller starts as null and is set from the test once the scene has loaded. The mirroring
// is inherited by the chip, which lays it out from right to left.
const QByteArray kChipScene = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    id: root
    property AgentController controller: null
    width: 420
    height: 150
    color: Theme.background
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    SessionChip {
        x: 30
        y: 20
        width: 360
        height: 110
        controller: root.controller
    }
}
)";

// Joins a real controller to a loaded chip. The store, the clock and the device settings are test
// objects owned by the fixture; a test pushes a state as JSON, moves the clock by hand and reads
// the result from the scene's items by name.
class SessionChipTest : public ::testing::Test {
protected:
    void SetUp() override {
        // the hub port is never reached: the link goes at once
        AgentConfig config = test::pairedConfig(QStringLiteral("ab").repeated(16), "PC-5", 1,
                                                QStringLiteral("00ff"));
        // The pairing has to be in the store before the controller starts.
        ASSERT_TRUE(test::saveConfig(store, config, &clock));

        ControllerDeps deps;
        // The dependencies are plain pointers to members of the fixture, which therefore have to
        // outlive the controller.
        deps.store = &store;
        deps.clock = &clock;
        deps.deviceSettings = &devices;
        deps.dataDir = [this] { return dir.path(); };
        deps.developer = true;
        controller = std::make_unique<AgentController>(deps);
        ASSERT_TRUE(test::startController(*controller, &clock));
        // With the link gone, the states a test pushes in are the ones the chip shows.
        controller->disconnectHub();

        scene = std::make_unique<Scene>(kChipScene, 100);
        ASSERT_TRUE(scene->ok()) << scene->error.toStdString();
        scene->root->setProperty("controller", QVariant::fromValue(controller.get()));
        chip = scene->find("sessionChip");
        ASSERT_TRUE(chip);
    }
    // The scene goes first, while the controller its bindings read is still alive. The chip
    // pointer belongs to the scene and must not be used after this.
    void TearDown() override { scene.reset(); }

    void state(const QByteArray& json) {
        // The result of the parse is dereferenced unchecked, so the JSON passed in must be a valid
        // state. Handling the pending events afterwards lets queued updates reach the scene before
        // the test looks at it.
        controller->onState(*AgentState::fromJson(QJsonDocument::fromJson(json).object()));
        QCoreApplication::processEvents();
    }
    QString text(const char* name) const {
        QQuickItem* item = scene->find(QString::fromLatin1(name));
        // A missing item gives a text of its own, so it cannot pass for an item that is merely
        // empty.
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    bool shown(const char* name) const {
        QQuickItem* item = scene->find(QString::fromLatin1(name));
        // Visibility here includes the parents: an item inside a hidden row counts as hidden even
        // if its own flag is set.
        return item && item->isVisible();
    }
    // The info line is laid out with a right-to-left mark first.
    static QString line(const char* text) { return QChar(0x200F) + QString::fromUtf8(text); }
    QString drawn(const char* name) const {
        return test::shownText(scene->find(QString::fromLatin1(name)));
    }
    QString status() const { return chip->property("status").toString(); }
    QString mark() const { return scene->find("chipMark")->property("name").toString(); }
    bool pulsing() const { return scene->find("chipPulse")->property("running").toBool(); }
    void click(const char* name) {
        QQuickItem* item = scene->find(QString::fromLatin1(name));
        // A fatal failure only leaves this helper, not the test, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(item && item->isVisible()) << name;
        QTest::mouseClick(scene->window, Qt::LeftButton, {}, Scene::centre(item));
        QCoreApplication::processEvents();
    }
    // The chip's border colour, sampled on its top edge away from the corners.
    QRgb border(const QImage& image) const {
        QQuickItem* body = scene->find("chipBody");
        const QRectF r = Scene::sceneRect(body);
        const qreal dpr = image.devicePixelRatio();
        // The item's place is in scene units and the image in device pixels, hence the ratio. For
        // a top edge at 20, the sample is taken from row 20 at a ratio of 1 and from row 41 at a
        // ratio of 2, still within a thin border.
        return image.pixel(int(r.center().x() * dpr), int((r.top() + 0.7) * dpr));
    }

    // The order of these members matters: the store is built from the directory and the clock, and
    // destruction runs backwards, so the controller goes before the store and the clock it points
    // to.
    QTemporaryDir dir;
    test::FakeClock clock;
    ConfigStore store{dir.filePath("agent.json"), clock};
    MemoryDeviceSettings devices;
    std::unique_ptr<AgentController> controller;
    std::unique_ptr<Scene> scene;
    QQuickItem* chip = nullptr;
};

TEST_F(SessionChipTest, StatusTurnsAtThreeHundredAndSixtySecondsAndOnlyDangerPulses) {
    struct Case {
        int remaining;
        const char* status;
        const char* time;
        const char* png;  // the gallery picture, where one is kept
    };
    // The values sit on both sides of each limit, and the limits belong to the more urgent status:
    // 301 s, shown as five minutes and one second, is still normal while 300 is a warning, and 61
    // is a warning while 60 is critical.
    const Case cases[] = {
        {1800, "normal", "۰۰:۳۰:۰۰", "chip-normal.png"},   {301, "normal", "۰۰:۰۵:۰۱", nullptr},
        {300, "warning", "۰۰:۰۵:۰۰", "chip-warning.png"},  {61, "warning", "۰۰:۰۱:۰۱", nullptr},
        {60, "critical", "۰۰:۰۱:۰۰", "chip-critical.png"},
    };
    std::map<std::string, QRgb> borders;
    for (const Case& c : cases) {
        state(QByteArray(R"({"mode":"active","cust":"Sara","bal":25000,"rem":)") +
              QByteArray::number(c.remaining) + "}");
        EXPECT_EQ(status(), QString::fromLatin1(c.status)) << c.remaining;
        EXPECT_EQ(text("chipTime"), QString::fromUtf8(c.time)) << c.remaining;
        EXPECT_EQ(mark(), "hourglass_empty");
        EXPECT_EQ(pulsing(), c.remaining <= 60) << c.remaining;
        // A time that does not pulse must be fully opaque. The cases run downwards, so none of
        // these follows a pulsing one.
        if (!pulsing()) EXPECT_DOUBLE_EQ(scene->find("chipPulse")->opacity(), 1.0);
        if (c.png) {
            // Gives the colours time to settle before the border is sampled.
            scene->settle(300);
            borders[c.status] = border(scene->grab(QString::fromLatin1(c.png)));
        }
    }
    // Each status has its own edge: accent, warning and danger differ on screen.
    EXPECT_GT(test::colourDistance(borders["normal"], borders["warning"]), 60);
    EXPECT_GT(test::colourDistance(borders["warning"], borders["critical"]), 60);
    EXPECT_GT(test::colourDistance(borders["normal"], borders["critical"]), 60);

    // The critical time breathes.
    QQuickItem* pulse = scene->find("chipPulse");
    // The last case left the chip critical. A running animation alone would not prove that
    // anything moves, so the opacity itself has to drop.
    ASSERT_TRUE(test::waitUntil([&] { return pulse->opacity() < 0.8; }, 4000));
}

TEST_F(SessionChipTest, TheTimeMovesWithTheControllersSecondTicks) {
    state(R"({"mode":"active","rem":302})");
    EXPECT_EQ(text("chipTime"), QStringLiteral("۰۰:۰۵:۰۲"));
    EXPECT_EQ(status(), "normal");
    // No new state is sent here: two ticks take 302 down to 300, and the status has to change with
    // the count alone.
    for (const char* expected : {"۰۰:۰۵:۰۱", "۰۰:۰۵:۰۰"}) {
        clock.advance(1000);
        QCoreApplication::processEvents();
        EXPECT_EQ(text("chipTime"), QString::fromUtf8(expected));
    }
    EXPECT_EQ(status(), "warning");
}

TEST_F(SessionChipTest, WithoutALimitItCountsThePlayedTimeUpUnderATimer) {
    // Without "rem" there is nothing to count down, so the time shown is the time played: 125 s is
    // 2 * 60 + 5, and the next tick makes it 126.
    state(R"({"mode":"active","played":125})");
    EXPECT_EQ(status(), "normal");
    EXPECT_FALSE(pulsing());
    EXPECT_EQ(mark(), "timer");
    EXPECT_EQ(text("chipTime"), QStringLiteral("۰۰:۰۲:۰۵"));
    clock.advance(1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(text("chipTime"), QStringLiteral("۰۰:۰۲:۰۶"));
    // A guest: no name, no credit, so the play-time line and no way to end the session.
    EXPECT_EQ(drawn("chipInfo"), line("زمان بازی"));
    EXPECT_FALSE(shown("chip-end"));
    EXPECT_TRUE(shown("chip-home"));
    scene->settle(300);
    scene->grab(QStringLiteral("chip-counting-up.png"));
}

TEST_F(SessionChipTest, InfoLineNamesTheCustomerAndCreditAndABlankNameIsLeftOut) {
    struct Case {
        const char* json;
        const char* info;
        bool end;
        const char* png;
    };
    // The end button goes with the credit, not with the name: the last case has a customer but no
    // "bal", and so no button. A name of blanks counts as none, and with no credit either the line
    // falls back to the play time.
    const Case cases[] = {
        {R"({"mode":"active","rem":1800,"cust":"سارا","bal":25000})", "سارا · اعتبار ۲۵٬۰۰۰ تومان",
         true, "chip-name-credit.png"},
        {R"({"mode":"active","rem":1800,"cust":"   ","bal":25000})", "اعتبار ۲۵٬۰۰۰ تومان", true,
         nullptr},
        {R"({"mode":"active","cust":"  ","played":10})", "زمان بازی", false, "chip-blank-name.png"},
        {R"({"mode":"active","rem":1800,"cust":"Sara","bal":500})", "Sara · اعتبار ۵۰۰ تومان", true,
         "chip-latin-name.png"},
        {R"({"mode":"active","rem":1800,"cust":"سارا"})", "سارا", false, nullptr},
    };
    for (const Case& c : cases) {
        // Locking between the cases ends the session before, so a name or credit left over from
        // the last case would show up as a failure.
        state(R"({"mode":"locked"})");
        state(c.json);
        EXPECT_EQ(drawn("chipInfo"), line(c.info)) << c.json;
        EXPECT_EQ(shown("chip-end"), c.end) << c.json;
        if (c.png) {
            scene->settle(300);
            scene->grab(QString::fromLatin1(c.png));
        }
    }
}

// The light theme: each status, the name and credit line, the counting up and the question,
// every text standing out from what lies behind it.
TEST_F(SessionChipTest, TheLightThemeGallery) {
    scene->theme(ThemeId::hubLight);
    // Lets the scene settle, reports each text with too little contrast and then saves the
    // picture. The failures are not fatal, so one run lists them all, and the trace names the
    // picture they belong to.
    const auto readable = [&](const char* file, bool measured = true) {
        SCOPED_TRACE(file);
        scene->settle(300);
        if (measured)
            for (const test::LowContrast& low : test::findLowContrast(scene->window))
                ADD_FAILURE() << low.describe().toStdString();
        scene->grab(QString::fromLatin1(file));
    };
    state(R"({"mode":"active","cust":"Sara","bal":25000,"rem":1800})");
    readable("chip-normal-light.png");
    state(R"({"mode":"active","cust":"Sara","bal":25000,"rem":300})");
    readable("chip-warning-light.png");
    // The critical time breathes: its picture only.
    state(R"({"mode":"active","cust":"Sara","bal":25000,"rem":60})");
    readable("chip-critical-light.png", false);
    state(R"({"mode":"active","played":125})");
    readable("chip-counting-up-light.png");
    // The counting state before this had no credit and so no end button; a customer with credit
    // brings it back for the click.
    state(R"({"mode":"active","rem":1800,"cust":"Sara","bal":25000})");
    ASSERT_NO_FATAL_FAILURE(click("chip-end"));
    EXPECT_TRUE(shown("chipConfirm"));
    readable("chip-confirm-light.png");
}

TEST_F(SessionChipTest, TheQuestionReplacesTheRowAndNoBringsItBackUnchanged) {
    state(R"({"mode":"active","rem":1800,"cust":"Sara","bal":25000})");
    // The clock stands still during this test, so both texts must come back exactly the same, not
    // just alike.
    const QString time = text("chipTime"), info = text("chipInfo");
    EXPECT_TRUE(shown("chipRow"));
    EXPECT_FALSE(shown("chipConfirm"));

    ASSERT_NO_FATAL_FAILURE(click("chip-end"));
    EXPECT_TRUE(shown("chipConfirm"));
    EXPECT_FALSE(shown("chipRow"));
    // The time is asked for by itself as well, since the question must not leave any of the row's
    // parts on screen.
    EXPECT_FALSE(shown("chipTime"));
    EXPECT_EQ(text("chipQuestion"), QStringLiteral("نشست تمام شود و حساب بشود؟"));
    EXPECT_TRUE(shown("chip-confirm-yes"));
    EXPECT_TRUE(shown("chip-confirm-no"));
    scene->settle(300);
    scene->grab(QStringLiteral("chip-confirm.png"));

    ASSERT_NO_FATAL_FAILURE(click("chip-confirm-no"));
    EXPECT_FALSE(shown("chipConfirm"));
    EXPECT_TRUE(shown("chipRow"));
    EXPECT_EQ(text("chipTime"), time);
    EXPECT_EQ(text("chipInfo"), info);
    EXPECT_TRUE(shown("chip-end"));

    // "بله" brings the row back too; without a hub link there is no one to ask.
    ASSERT_NO_FATAL_FAILURE(click("chip-end"));
    ASSERT_NO_FATAL_FAILURE(click("chip-confirm-yes"));
    EXPECT_FALSE(shown("chipConfirm"));
    EXPECT_TRUE(shown("chipRow"));
}

// From the keyboard alone: Tab reaches both buttons right to left with the kit's ring, Enter on
// the end button puts the keys on the question's safe answer, and its answer puts them back.
TEST_F(SessionChipTest, TabReachesItsButtonsAndTheQuestionKeepsTheKeys) {
    state(R"({"mode":"active","rem":1800,"cust":"Sara","bal":25000})");
    QQuickWindow* window = scene->window;
    // Key presses and focus need an active window.
    ASSERT_NO_FATAL_FAILURE(test::showActive(window));
    scene->settle(100);
    // In the mirrored layout the first button is the right one, so the order of Tab follows the
    // order of reading.
    EXPECT_GT(Scene::sceneRect(scene->find("chip-home")).left(),
              Scene::sceneRect(scene->find("chip-end")).right());
    const QStringList order = {"chip-home", "chip-end"};
    EXPECT_EQ(test::chain(test::walkTabs(window)), test::chain(order));
    ASSERT_TRUE(test::tabTo(window, "chip-end"));
    // Looked up inside the button itself, so that another control's ring cannot be taken for this
    // one.
    QQuickItem* ring = Scene::findItem(scene->find("chip-end"), QStringLiteral("focusRing"));
    ASSERT_TRUE(ring);
    EXPECT_TRUE(test::waitUntil([&] { return ring->isVisible() && ring->opacity() > 0.5; }));
    scene->grab(QStringLiteral("chip-focus.png"));

    test::pressKey(window, Qt::Key_Return);
    EXPECT_TRUE(shown("chipConfirm"));
    // The keys land on "no", so a second press by habit does not end the session.
    EXPECT_EQ(test::focusName(window->activeFocusItem()), "chip-confirm-no");
    // While the question is open, Tab goes round its two answers and does not reach the buttons of
    // the hidden row.
    EXPECT_EQ(test::chain(test::walkTabs(window)),
              test::chain({"chip-confirm-yes", "chip-confirm-no"}));
    test::pressKey(window, Qt::Key_Space);
    EXPECT_FALSE(shown("chipConfirm"));
    // The focus returns to the button that opened the question, so a keyboard user goes on from
    // the same place.
    EXPECT_EQ(test::focusName(window->activeFocusItem()), "chip-end");
}

TEST_F(SessionChipTest, TheLauncherButtonTurnsTheSessionBackToHome) {
    state(R"({"mode":"active","rem":1800})");
    controller->enterWindows();  // developer mode: out of the launcher into the chip's view
    // Checked first, because the Home expected below would prove nothing if the view had never
    // left it.
    ASSERT_EQ(controller->view(), AgentView::Active);
    ASSERT_NO_FATAL_FAILURE(click("chip-home"));
    EXPECT_EQ(controller->view(), AgentView::Home);

    // Enter on the button does the same.
    controller->enterWindows();
    ASSERT_EQ(controller->view(), AgentView::Active);
    ASSERT_NO_FATAL_FAILURE(test::showActive(scene->window));
    ASSERT_TRUE(test::tabTo(scene->window, "chip-home"));
    // This is the Enter of the number pad; the Return key is pressed on the end button in the test
    // before.
    test::pressKey(scene->window, Qt::Key_Enter);
    EXPECT_EQ(controller->view(), AgentView::Home);
}

}  // namespace
}  // namespace quillarene
