// The lock screen in a real window over a real controller (fake hub and fake cloud on loopback,
// the fake clock): both layouts, each tab and step, the banners, the overlay, the cards and
// the notice. Every state leaves a picture in the gallery.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "core/runtime/idle_gate.h"
#include "features/lock/lock_form.h"
#include "features/lock/lock_texts.h"
#include "lan/game_transfer.h"
#include "lan/models.h"
#include "lan/update_progress.h"
#include "lan/weather.h"
#include "qml/qml_engine.h"
#include "support/lock_activity.h"
#include "support/shell_window.h"
#include "support/signin_rig.h"
#include "ui/backdrops/living_backdrop.h"
#include "ui/contrast_check.h"
#include "ui/cover_check.h"
#include "ui/scene.h"
#include "ui/style/palette_scope.h"

namespace quillarene {
namespace {

using test::CloudAnswer;
using test::spinFor;
using test::waitUntil;

struct Size {
    const char* name;
    int width;
    int height;
};
constexpr Size kWide{"wide", 1920, 1080};
constexpr Size kNarrow{"narrow", 1000, 500};

class LockScreenTest : public ::testing::Test {
protected:
    void TearDown() override {
        root.reset();
        AnimatedPaletteScope::application().show(ThemeId::hubDark);
    }

    void show(Size size, ThemeId theme = ThemeId::hubDark) {
        AnimatedPaletteScope::application().show(theme);
        root.reset();
        useQmlModule(engine);
        QQmlComponent component(&engine);
        component.setData(QStringLiteral(R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    id: root
    required property AgentController controller
    width: %1
    height: %2
    color: "black"
    LockScreen {
        anchors.fill: parent
        controller: root.controller
        artLibrary: null
    }
})")
                              .arg(size.width)
                              .arg(size.height)
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/gallery/LockScene.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        root.reset(
            component.createWithInitialProperties({{"controller", QVariant::fromValue(rig.c())}}));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        window = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_TRUE(window);
        ASSERT_NO_FATAL_FAILURE(test::showActive(window));
        spinFor(1300);  // the entrances run out
        current = size;
    }

    QQuickItem* find(const char* name) const {
        return findItem(window->contentItem(), QString::fromLatin1(name));
    }
    static QQuickItem* findItem(QQuickItem* from, const QString& name) {
        if (!from) return nullptr;
        if (from->objectName() == name) return from;
        for (QQuickItem* child : from->childItems())
            if (QQuickItem* hit = findItem(child, name)) return hit;
        return nullptr;
    }
    // Shown: visible itself and in every ancestor.
    bool shown(const char* name) const {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    QString text(const char* name) const {
        QQuickItem* item = find(name);
        return item ? item->property("text").toString() : QString();
    }
    QString textOfField(const char* name) const {
        QQuickItem* field = find(name);
        return field ? findItem(field, QStringLiteral("fieldInput"))->property("text").toString()
                     : QString();
    }
    LockForm* form() const {
        QQuickItem* screen = find("lockScreen");
        return screen ? screen->property("form").value<LockForm*>() : nullptr;
    }
    void click(QQuickItem* item) {
        ASSERT_TRUE(item);
        const QPointF c = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, c.toPoint());
        QCoreApplication::processEvents();
    }
    void clickTab(int index) {
        QQuickItem* tabs = find("lock-tabs");
        ASSERT_TRUE(tabs);
        click(findItem(tabs, QStringLiteral("tab%1").arg(index)));
        spinFor(500);
    }
    QImage grab(const QString& state) {
        const QString dir = QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery");
        QDir().mkpath(dir);
        spinFor(200);
        QImage image = window->grabWindow();
        image.save(
            QStringLiteral("%1/lock-%2-%3.png").arg(dir, QLatin1String(current.name), state));
        return image;
    }
    QQuickItem* input(const char* field) const {
        return findItem(find(field), QStringLiteral("fieldInput"));
    }
    QQuickItem* focused() const { return window->activeFocusItem(); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window, Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }
    void tab() { key(Qt::Key_Tab); }
    void backTab() { key(Qt::Key_Backtab, Qt::ShiftModifier); }
    // Nothing hidden holds the keys, and no caret shows where no field does.
    void expectNoHiddenFocusOrCaret() {
        QQuickItem* holder = focused();
        if (holder && holder != window->contentItem())
            EXPECT_TRUE(holder->isVisible()) << holder->objectName().toStdString();
        for (const char* name : {"fieldHostedCaret", "cellCaret"}) {
            std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
                if (at->objectName() == QLatin1String(name)) EXPECT_FALSE(at->isVisible()) << name;
                for (QQuickItem* child : at->childItems()) walk(child);
            };
            walk(window->contentItem());
        }
    }
    void state(const QJsonObject& data) {
        rig.hub.sendSigned("state", data);
        spinFor(300);
    }

    test::SigninRig rig;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
    Size current = kWide;
};

TEST_F(LockScreenTest, WideAndNarrowLayoutsShowEachTabAndTheCodeStep) {
    ASSERT_TRUE(rig.start());
    for (const Size size : {kWide, kNarrow}) {
        SCOPED_TRACE(size.name);
        ASSERT_NO_FATAL_FAILURE(show(size));
        const bool wide = size.width == kWide.width;
        QQuickItem* content = find("lockContent");
        ASSERT_TRUE(content);
        EXPECT_DOUBLE_EQ(content->width(), wide ? 1240 : 460);
        EXPECT_EQ(shown("lockSeparator"), wide);
        EXPECT_EQ(shown("greeting"), wide);
        // At 1000x500 the time blocks give way to a sign-in card that can be read.
        EXPECT_EQ(shown("lockClock"), wide);
        EXPECT_EQ(shown("lockDate"), wide);
        EXPECT_FALSE(shown("weatherCard"));  // no weather from the hub
        EXPECT_EQ(find("lockClock")->property("size").toDouble(), wide ? 150 : 112);
        if (wide) {
            // Right to left: the card's column at the right, the time at the left.
            EXPECT_GT(find("lockFormColumn")->x(), find("lockTimeColumn")->x());
            EXPECT_EQ(text("greetingText"), texts::greetMorning);
            // The time blocks stack without overlapping.
            EXPECT_LE(test::Scene::sceneRect(find("greeting")).bottom(),
                      test::Scene::sceneRect(find("lockClock")).top());
            EXPECT_GT(find("greeting")->height(), 40);
        } else {
            // One column, the time blocks above the card; scaled down to fit the height.
            EXPECT_LT(find("lockTimeColumn")->y(), find("lockFormColumn")->y());
            EXPECT_LT(content->scale(), 1.0);
        }
        EXPECT_TRUE(shown("device-pill"));
        EXPECT_EQ(findItem(find("device-pill"), "pillText")->property("text").toString(), "PC-07");
        EXPECT_EQ(findItem(find("link-pill"), "pillText")->property("text").toString(),
                  texts::lockLinkOnline);
        EXPECT_TRUE(shown("steam-chip"));
        EXPECT_FALSE(shown("lock-reason"));
        EXPECT_FALSE(shown("lock-error"));
        EXPECT_FALSE(shown("lock-toast"));
        EXPECT_TRUE(text("lockHint").contains(QStringLiteral("ثبت‌نام کن")));

        // Password tab, focused on the identifier.
        EXPECT_TRUE(shown("lock-identifier"));
        EXPECT_TRUE(shown("lock-password"));
        EXPECT_TRUE(shown("lock-login"));
        EXPECT_TRUE(findItem(find("lock-identifier"), "fieldInput")->hasActiveFocus());
        grab("password");

        ASSERT_NO_FATAL_FAILURE(clickTab(1));
        EXPECT_EQ(form()->tab(), 1);
        EXPECT_FALSE(shown("lock-identifier"));
        EXPECT_TRUE(shown("lock-phone"));
        EXPECT_TRUE(shown("lock-send"));
        QQuickItem* phoneInput = findItem(find("lock-phone"), "fieldInput");
        EXPECT_TRUE(phoneInput->hasActiveFocus());
        grab("sms-number");

        // A number in Latin digits reads back in Persian digits in the code step.
        test::typeText(window, "09123456789");
        EXPECT_EQ(form()->phone(), "09123456789");
        click(find("lock-send"));
        ASSERT_TRUE(waitUntil([&] { return shown("lock-otp"); }, 10000));
        spinFor(300);
        EXPECT_TRUE(shown("lock-verify"));
        EXPECT_TRUE(shown("edit-phone"));
        EXPECT_TRUE(text("lockSentTo").contains(QStringLiteral("۰۹۱۲۳۴۵۶۷۸۹")));
        EXPECT_EQ(findItem(find("lock-resend"), "linkLabel")->property("text").toString(),
                  texts::lockResendIn("۶۰"));
        rig.clock.advance(3000);
        EXPECT_EQ(findItem(find("lock-resend"), "linkLabel")->property("text").toString(),
                  texts::lockResendIn("۵۷"));
        EXPECT_TRUE(findItem(find("lock-otp"), "otpInput")->hasActiveFocus());
        grab("sms-code");

        // Four digits and the button: the code message, shaken in under the tabs.
        test::typeText(window, "1234");
        EXPECT_EQ(form()->code(), "1234");
        click(find("lock-verify"));
        EXPECT_TRUE(shown("lock-error"));
        EXPECT_EQ(text("lock-error"), texts::lockShortCode);
        grab("sms-error");

        ASSERT_NO_FATAL_FAILURE(clickTab(2));
        EXPECT_FALSE(shown("lock-error"));  // a switch clears the message
        EXPECT_TRUE(shown("phoneLoginPanel"));
        grab("phone");

        // Back on the SMS tab the code step and its typed digits are still there.
        ASSERT_NO_FATAL_FAILURE(clickTab(1));
        EXPECT_TRUE(shown("lock-otp"));
        EXPECT_EQ(findItem(find("lock-otp"), "otpCells") != nullptr, true);
        EXPECT_EQ(find("lock-otp")->property("code").toString(), "1234");
        click(find("edit-phone"));
        spinFor(300);
        EXPECT_TRUE(shown("lock-phone"));
        EXPECT_FALSE(shown("lock-otp"));
        ASSERT_NO_FATAL_FAILURE(clickTab(0));
    }
}

// The card and the greeting are drawn through textures that reach past them as far as their
// shadows do; the layout still places the card and the greeting by their own size.
TEST_F(LockScreenTest, TheShadowsTexturesLeaveTheLayoutAlone) {
    ASSERT_TRUE(rig.start());
    ASSERT_NO_FATAL_FAILURE(show(kWide));
    spinFor(1500);  // the entrances have run
    ASSERT_FALSE(shown("lock-reason"));
    QQuickItem* ring = find("lock-card");
    QQuickItem* layer = find("lockCardLayer");
    ASSERT_TRUE(ring && layer);
    const QRectF card = test::Scene::sceneRect(ring);
    const QRectF texture = test::Scene::sceneRect(layer);
    EXPECT_TRUE(texture.contains(card));
    EXPECT_GT(texture.height(), card.height() + 100);
    EXPECT_DOUBLE_EQ(ring->implicitHeight(), ring->height());
    // The column holds the card alone, centred in the content as the card.
    QQuickItem* column = find("lockFormColumn");
    EXPECT_DOUBLE_EQ(column->height(), ring->height());
    const QRectF content = test::Scene::sceneRect(find("lockContent"));
    EXPECT_NEAR(card.center().y(), content.center().y(), 1.0);
    // The greeting's block is the greeting's size, whatever its shadow's texture reaches.
    QQuickItem* greeting = find("greeting");
    EXPECT_TRUE(
        test::Scene::sceneRect(find("greetingLayer")).contains(test::Scene::sceneRect(greeting)));
    EXPECT_DOUBLE_EQ(greeting->parentItem()->parentItem()->parentItem()->height(),
                     greeting->implicitHeight());
}

TEST_F(LockScreenTest, TheBannersTellWhyThePcIsLocked) {
    ASSERT_TRUE(rig.start());
    for (const Size size : {kWide, kNarrow}) {
        SCOPED_TRACE(size.name);
        ASSERT_NO_FATAL_FAILURE(show(size));

        state({{"mode", "active"}, {"rem", 0}, {"dev", "PC-07"}});
        ASSERT_TRUE(waitUntil([&] { return shown("lock-reason"); }));
        EXPECT_EQ(text("lockReasonText"), rig.c()->lockReasonText());
        EXPECT_TRUE(rig.c()->isTimeUp());
        grab("time-up");

        state({{"mode", "paused"}, {"dev", "PC-07"}});
        ASSERT_TRUE(waitUntil([&] { return text("lockReasonText") == rig.c()->lockReasonText(); }));
        EXPECT_FALSE(rig.c()->lockReasonText().isEmpty());
        grab("paused");

        state({{"mode", "locked"}, {"dev", "PC-07"}});
        EXPECT_FALSE(shown("lock-reason"));
    }

    // The link drops and the hub stays mute: the pill turns to the warning, the banner says why.
    rig.hub.silent = true;
    rig.hub.abortClient();
    ASSERT_TRUE(waitUntil([&] { return !rig.c()->isOnline(); }, 10000));
    for (const Size size : {kWide, kNarrow}) {
        SCOPED_TRACE(size.name);
        ASSERT_NO_FATAL_FAILURE(show(size));
        EXPECT_EQ(findItem(find("link-pill"), "pillText")->property("text").toString(),
                  texts::lockLinkOffline);
        EXPECT_TRUE(shown("lock-reason"));
        EXPECT_EQ(text("lockReasonText"), rig.c()->lockReasonText());
        grab("offline");
    }
}

TEST_F(LockScreenTest, WithoutAnAdminPasswordTheBannerSaysSo) {
    ASSERT_TRUE(rig.start(/*withAdmin=*/false));
    for (const Size size : {kWide, kNarrow}) {
        SCOPED_TRACE(size.name);
        ASSERT_NO_FATAL_FAILURE(show(size));
        EXPECT_TRUE(shown("lock-reason"));
        EXPECT_EQ(text("lockReasonText"), rig.c()->lockReasonText());
        EXPECT_FALSE(rig.c()->hasAdminPassword());
        grab("no-admin-password");
    }
}

TEST_F(LockScreenTest, TheOverlayTheCardsTheWeatherAndTheNotice) {
    ASSERT_TRUE(rig.start());
    test::FakeCloud source;
    ASSERT_TRUE(source.listen());
    test::answerNever(source);
    rig.c()->runCopyJob(test::copyOfQuillQuest(source.port(), rig.clock.now()));
    rig.c()->setUpdateProgress(test::updateAt42Percent(), true);
    HubConfig config;
    config.wx = test::sunnyTehran(rig.clock.now());
    rig.c()->onConfig(config);
    rig.c()->showMessage("زمان شما رو به پایان است");

    ASSERT_TRUE(waitUntil([&] { return !rig.c()->copyGameNameText().isEmpty(); }));
    for (const Size size : {kWide, kNarrow}) {
        SCOPED_TRACE(size.name);
        ASSERT_NO_FATAL_FAILURE(show(size));
        // At 1000x500 the time blocks, the weather among them, give way to the sign-in card.
        EXPECT_EQ(shown("weatherCard"), size.width == kWide.width);
        EXPECT_EQ(findItem(find("weatherCard"), "weatherTemperature")->property("text").toString(),
                  QStringLiteral("\u200e۲۱°"));
        EXPECT_TRUE(shown("transferCard"));
        EXPECT_EQ(find("transferCard")->property("gameName").toString(), "Quill Quest");
        EXPECT_EQ(find("transferCard")->property("sourceName").toString(), texts::lockOtherPc);
        EXPECT_TRUE(shown("updateCard"));
        // The cards sit at the bottom of the start (right) edge.
        const QRectF card = find("updateCard")->mapRectToScene(QRectF(0, 0, 1, 1));
        EXPECT_GT(card.x(), size.width / 2);
        EXPECT_TRUE(shown("lock-toast"));
        EXPECT_EQ(text("lockToastText"), "زمان شما رو به پایان است");
        grab("cards-toast");
    }

    // A sign-in that needs the national ID covers the screen with its form.
    rig.cloud.answer("GET", "/users/me/national-id", CloudAnswer::json(200, R"({"has":false})"));
    EXPECT_FALSE(shown("nationalIdOverlay"));
    form()->setIdentifier("ali@example.ir");
    form()->setPassword("pw");
    form()->submitPassword();
    ASSERT_TRUE(waitUntil([&] { return rig.c()->nationalIdPending(); }, 10000));
    spinFor(200);
    EXPECT_TRUE(shown("nationalIdOverlay"));
    QQuickItem* overlay = find("nationalIdOverlay");
    EXPECT_DOUBLE_EQ(overlay->width(), kNarrow.width);
    grab("national-id");
}

TEST_F(LockScreenTest, ARefusedCodeAndAnIdleKioskEmptyTheCellsAndThePasswordField) {
    ASSERT_TRUE(rig.start());
    rig.cloud.answer("POST", "/auth/otp/verify",
                     CloudAnswer::json(401, R"({"message":"کد اشتباه است"})"));
    ASSERT_NO_FATAL_FAILURE(show(kWide));
    test::typeText(window, "ali");
    findItem(find("lock-password"), "fieldInput")->forceActiveFocus();
    test::typeText(window, "secret");
    EXPECT_EQ(form()->password(), "secret");

    ASSERT_NO_FATAL_FAILURE(clickTab(1));
    test::typeText(window, "09123456789");
    click(find("lock-send"));
    ASSERT_TRUE(waitUntil([&] { return shown("lock-otp"); }, 10000));
    spinFor(300);
    test::typeText(window, "12345");  // the fifth digit submits
    ASSERT_TRUE(waitUntil([&] { return text("lock-error") == "کد اشتباه است"; }, 10000));
    QQuickItem* otp = find("lock-otp");
    EXPECT_EQ(otp->property("code").toString(), QString());
    EXPECT_EQ(text("cellDigit"), QString());
    EXPECT_TRUE(shown("lock-otp"));  // the same step, ready for another try
    grab("sms-refused");

    test::typeText(window, "12");
    EXPECT_EQ(otp->property("code").toString(), "12");
    rig.clock.advance(IdleGate::kIdleAfterMs + IdleGate::kCheckEveryMs);
    ASSERT_TRUE(form()->idle());
    spinFor(100);
    EXPECT_EQ(otp->property("code").toString(), QString());
    EXPECT_EQ(form()->password(), QString());
    EXPECT_EQ(textOfField("lock-password"), QString());
    EXPECT_EQ(textOfField("lock-identifier"), "ali");
}

}  // namespace
}  // namespace quillarene

namespace quillarene {
namespace {

// Each sign-in form from the keyboard alone: the first field has the keys as the form opens,
// Tab and Shift+Tab walk its tabs, fields and buttons in reading order, Enter sends.
TEST_F(LockScreenTest, TheKeyboardWalksEachSignInFormAndEnterSendsIt) {
    ASSERT_TRUE(rig.start());
    ASSERT_NO_FATAL_FAILURE(show(kWide));

    // Password tab: identifier, password, the button.
    ASSERT_EQ(focused(), input("lock-identifier"));
    test::typeText(window, "ali@example.ir");
    tab();
    EXPECT_EQ(focused(), input("lock-password"));
    test::typeText(window, "secret");
    EXPECT_EQ(form()->password(), "secret");
    backTab();
    EXPECT_EQ(focused(), input("lock-identifier"));
    key(Qt::Key_Return);  // Enter before the last field moves on
    EXPECT_EQ(focused(), input("lock-password"));
    tab();
    EXPECT_EQ(focused(), find("lock-login"));
    backTab();
    backTab();
    EXPECT_EQ(focused(), input("lock-identifier"));
    // Before the fields stand the tabs, the last of them the nearest.
    backTab();
    EXPECT_EQ(focused(), find("tab2"));
    backTab();
    EXPECT_EQ(focused(), find("tab1"));
    tab();
    tab();
    tab();
    EXPECT_EQ(focused(), input("lock-password"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return rig.cloud.count("POST", "/auth/login") == 1; }, 10000));
    const QJsonObject login =
        QJsonDocument::fromJson(rig.cloud.requestsTo("POST", "/auth/login").last().body).object();
    EXPECT_EQ(login.value("email").toString(), "ali@example.ir");
    EXPECT_EQ(login.value("password").toString(), "secret");
    ASSERT_TRUE(waitUntil([&] { return !rig.c()->busy(); }, 10000));

    // The SMS tab chosen from the keyboard: its number field takes the keys.
    for (int i = 0; i < 3; ++i) backTab();
    ASSERT_EQ(focused(), find("tab1"));
    key(Qt::Key_Space);
    ASSERT_EQ(form()->tab(), 1);
    spinFor(300);
    EXPECT_EQ(focused(), input("lock-phone"));
    test::typeText(window, "09123456789");
    tab();
    EXPECT_EQ(focused(), find("lock-send"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown("lock-otp"); }, 10000));
    EXPECT_EQ(rig.cloud.count("POST", "/auth/otp/request"), 1);
    spinFor(300);

    // The code step: the change-number button, the cells, confirm, resend.
    QQuickItem* cells = findItem(find("lock-otp"), QStringLiteral("otpInput"));
    EXPECT_EQ(focused(), cells);
    backTab();
    EXPECT_EQ(focused(), find("edit-phone"));
    tab();
    EXPECT_EQ(focused(), cells);
    test::typeText(window, "1234");
    key(Qt::Key_Return);
    EXPECT_EQ(text("lock-error"), texts::lockShortCode);
    tab();
    EXPECT_EQ(focused(), find("lock-verify"));
    tab();
    EXPECT_EQ(focused(), find("lock-resend"));
    backTab();
    backTab();
    EXPECT_EQ(focused(), cells);
    test::typeText(window, "5");  // the fifth digit sends
    ASSERT_TRUE(waitUntil([&] { return rig.cloud.count("POST", "/auth/otp/verify") == 1; }, 10000));
}

// The phone tab holds no field: whatever had the keys gives them up, and no caret is left.
TEST_F(LockScreenTest, ThePhoneTabLeavesNoFocusAndNoCaretBehind) {
    ASSERT_TRUE(rig.start());
    ASSERT_NO_FATAL_FAILURE(show(kWide));
    ASSERT_EQ(focused(), input("lock-identifier"));
    ASSERT_NO_FATAL_FAILURE(clickTab(2));
    ASSERT_TRUE(shown("phoneLoginPanel"));
    expectNoHiddenFocusOrCaret();
    grab("phone-no-caret");

    // From the code step too: the cells' caret goes with them.
    ASSERT_NO_FATAL_FAILURE(clickTab(1));
    test::typeText(window, "09123456789");
    click(find("lock-send"));
    ASSERT_TRUE(waitUntil([&] { return shown("lock-otp"); }, 10000));
    spinFor(300);
    ASSERT_EQ(focused(), findItem(find("lock-otp"), QStringLiteral("otpInput")));
    ASSERT_NO_FATAL_FAILURE(clickTab(2));
    expectNoHiddenFocusOrCaret();
}

// The national-ID form over the lock screen: its field has the keys, Tab stays inside the form
// (the card under it takes none), Enter sends the number.
TEST_F(LockScreenTest, TheNationalIdFormKeepsTheKeysAndEnterSendsIt) {
    ASSERT_TRUE(rig.start());
    rig.cloud.answer("GET", "/users/me/national-id", CloudAnswer::json(200, R"({"has":false})"));
    rig.cloud.answer("PUT", "/users/me/national-id", CloudAnswer::json(200, "{}"));
    ASSERT_NO_FATAL_FAILURE(show(kWide));
    form()->setIdentifier("ali@example.ir");
    form()->setPassword("pw");
    form()->submitPassword();
    ASSERT_TRUE(waitUntil([&] { return rig.c()->nationalIdPending(); }, 10000));
    spinFor(300);
    QQuickItem* field = input("nid-field");
    ASSERT_TRUE(field);
    EXPECT_EQ(focused(), field);
    test::typeText(window, "0012345679");
    tab();
    EXPECT_EQ(focused(), find("nid-submit"));
    tab();
    EXPECT_EQ(focused(), find("nid-cancel"));
    tab();
    EXPECT_EQ(focused(), field);
    backTab();
    EXPECT_EQ(focused(), find("nid-cancel"));
    backTab();
    backTab();
    EXPECT_EQ(focused(), field);
    key(Qt::Key_Return);
    ASSERT_TRUE(
        waitUntil([&] { return rig.cloud.count("PUT", "/users/me/national-id") == 1; }, 10000));
    const QJsonObject sent =
        QJsonDocument::fromJson(rig.cloud.requestsTo("PUT", "/users/me/national-id").last().body)
            .object();
    EXPECT_EQ(sent.value("nationalId").toString(), "0012345679");
}

}  // namespace
}  // namespace quillarene

namespace quillarene {
namespace {

// The sign-in card is what the screen is for: at every window size it keeps its texts at no
// less than three quarters of their size. Where the room runs out, the featured game's credit
// gives way first, then the activity cards; nothing is drawn over the card, and no text of the
// screen is drawn smaller than it may be.
TEST_F(LockScreenTest, TheSignInCardStaysReadableAtEverySize) {
    struct Case {
        Size size;
        // The activity cards keep a place beside the sign-in card (a row 1036 px wide cannot
        // narrow to make room for them).
        bool cardsShown;
    };
    const Case cases[] = {
        {{"1000x500", 1000, 500}, true},   {{"1024x600", 1024, 600}, true},
        {{"1100x520", 1100, 520}, true},   {{"1100x720", 1100, 720}, false},
        {{"1280x720", 1280, 720}, true},   {{"1366x768", 1366, 768}, true},
        {{"1600x900", 1600, 900}, true},   {{"1920x1080", 1920, 1080}, true},
        {{"2560x1440", 2560, 1440}, true},
    };
    ASSERT_TRUE(rig.start());
    test::FakeCloud source;
    ASSERT_TRUE(source.listen());
    test::answerNever(source);
    for (const bool withCards : {false, true}) {
        if (withCards) {
            rig.c()->runCopyJob(test::copyOfQuillQuest(source.port(), rig.clock.now()));
            rig.c()->setUpdateProgress(test::updateAt42Percent(), true);
            ASSERT_TRUE(waitUntil([&] { return !rig.c()->copyGameNameText().isEmpty(); }));
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.size.name) + (withCards ? " with cards" : ""));
            ASSERT_NO_FATAL_FAILURE(show(c.size));
            // A featured game's slide, with its credit in the corner.
            auto* living = find("lockBackdrop")->property("model").value<LivingBackdropState*>();
            ASSERT_TRUE(living);
            living->setCounter(1);
            ASSERT_TRUE(waitUntil([&] { return find("creditChip") != nullptr; }));
            spinFor(1000);
            QQuickItem* card = find("lock-card");
            ASSERT_TRUE(card);
            EXPECT_GE(card->mapRectToScene(card->boundingRect()).width(),
                      test::kLegibleShare * 440 - 0.5);
            for (const test::SmallText& small : test::findSmallTexts(window))
                ADD_FAILURE() << small.describe().toStdString();
            for (const test::Cover& cover : test::findCovers(window))
                ADD_FAILURE() << cover.describe().toStdString();
            if (withCards && c.cardsShown) {
                EXPECT_TRUE(shown("transferCard"));
                EXPECT_TRUE(shown("updateCard"));
            }
            // The new slide's credit fades in once its picture is decoded.
            if (c.size.width >= 1280) EXPECT_TRUE(waitUntil([&] { return shown("creditChip"); }));
            const bool pictured = std::string(c.size.name) == "1920x1080" ||
                                  std::string(c.size.name) == "1280x720" ||
                                  std::string(c.size.name) == "1000x500";
            if (pictured) grab(withCards ? "cards" : "clear");
            // The other two ways in, the taller phone panel among them, are read as well.
            if (!withCards) {
                for (const int tab : {1, 2}) {
                    SCOPED_TRACE(tab == 1 ? "code tab" : "phone tab");
                    ASSERT_NO_FATAL_FAILURE(clickTab(tab));
                    spinFor(400);
                    for (const test::SmallText& small : test::findSmallTexts(window))
                        ADD_FAILURE() << small.describe().toStdString();
                    for (const test::Cover& cover : test::findCovers(window))
                        ADD_FAILURE() << cover.describe().toStdString();
                    if (pictured) grab(tab == 1 ? "code" : "phone");
                }
                ASSERT_NO_FATAL_FAILURE(clickTab(0));
            }
        }
    }
}

// The light theme at the three window sizes: each way in, the code step, a banner, and the
// cards with the weather and a notice, every text standing out from what lies behind it.
TEST_F(LockScreenTest, TheLightThemeAtEverySize) {
    ASSERT_TRUE(rig.start());
    test::FakeCloud source;
    ASSERT_TRUE(source.listen());
    test::answerNever(source);
    HubConfig config;
    config.wx = test::sunnyTehran(rig.clock.now());
    rig.c()->onConfig(config);
    // The backdrop holds one slide and its scene stands still on the rig's clock.
    const auto holdBackdrop = [&](int slide) {
        auto* living = find("lockBackdrop")->property("model").value<LivingBackdropState*>();
        ASSERT_TRUE(living);
        living->useClock(rig.clock);
        living->setCounter(slide);
        spinFor(1200);
    };
    // Until the card stops moving: a banner that comes or goes lays the column out anew.
    const auto settle = [&] {
        QRectF last;
        int still = 0;
        for (int i = 0; i < 60 && still < 3; ++i) {
            spinFor(100);
            const QRectF now = find("lock-card")->mapRectToScene(find("lock-card")->boundingRect());
            still = now == last ? still + 1 : 0;
            last = now;
        }
    };
    const auto readable = [&](const char* what) {
        SCOPED_TRACE(what);
        settle();
        for (const test::LowContrast& low : test::findLowContrast(window))
            ADD_FAILURE() << low.describe().toStdString();
        grab(QStringLiteral("light-%1").arg(QLatin1String(what)));
    };
    for (const Size size : {kWide, Size{"mid", 1280, 720}, kNarrow}) {
        SCOPED_TRACE(size.name);
        ASSERT_NO_FATAL_FAILURE(show(size, ThemeId::hubLight));
        ASSERT_NO_FATAL_FAILURE(holdBackdrop(0));
        readable("password");
        ASSERT_NO_FATAL_FAILURE(clickTab(1));
        readable("sms-number");
        test::typeText(window, "09123456789");
        click(find("lock-send"));
        ASSERT_TRUE(waitUntil([&] { return shown("lock-otp"); }, 10000));
        spinFor(300);
        readable("sms-code");
        click(find("edit-phone"));
        spinFor(300);
        ASSERT_NO_FATAL_FAILURE(clickTab(2));
        readable("phone");
        ASSERT_NO_FATAL_FAILURE(clickTab(0));

        state({{"mode", "active"}, {"rem", 0}, {"dev", "PC-07"}});
        ASSERT_TRUE(waitUntil([&] { return shown("lock-reason"); }));
        readable("time-up");
        state({{"mode", "locked"}, {"dev", "PC-07"}});
        ASSERT_TRUE(waitUntil([&] { return !shown("lock-reason"); }));
    }

    rig.c()->runCopyJob(test::copyOfQuillQuest(source.port(), rig.clock.now()));
    rig.c()->setUpdateProgress(test::updateAt42Percent(), true);
    ASSERT_TRUE(waitUntil([&] { return !rig.c()->copyGameNameText().isEmpty(); }));
    for (const Size size : {kWide, Size{"mid", 1280, 720}, kNarrow}) {
        SCOPED_TRACE(size.name);
        rig.c()->showMessage("زمان شما رو به پایان است");
        ASSERT_NO_FATAL_FAILURE(show(size, ThemeId::hubLight));
        // A featured game's slide, with its credit in the corner.
        ASSERT_NO_FATAL_FAILURE(holdBackdrop(1));
        EXPECT_TRUE(shown("updateCard"));
        EXPECT_TRUE(shown("lock-toast"));
        readable("cards-toast");
    }
}

// The greeting reads on every slide the backdrop can bring, each held still on the rig's clock:
// every scene and every featured game (the picture, or the scene that stands in when it fails),
// at both sizes that show it, in the light theme, whose paler backdrops need its shadow most.
TEST_F(LockScreenTest, TheLightGreetingReadsOnEverySlide) {
    ASSERT_TRUE(rig.start());
    for (const Size size : {kWide, Size{"mid", 1280, 720}}) {
        SCOPED_TRACE(size.name);
        ASSERT_NO_FATAL_FAILURE(show(size, ThemeId::hubLight));
        auto* living = find("lockBackdrop")->property("model").value<LivingBackdropState*>();
        ASSERT_TRUE(living);
        living->useClock(rig.clock);
        const int art = living->library() ? living->library()->slideCount() : 0;
        const int rounds = std::max({kSceneCount, int(living->featured().size()), art});
        QStringList seen;
        for (int n = 0; n < 3 * rounds; ++n) {
            living->setCounter(n);
            const QString key = living->current().key;
            if (seen.contains(key)) continue;
            seen << key;
            spinFor(1200);
            SCOPED_TRACE(key.toStdString());
            for (const test::LowContrast& low : test::findLowContrast(window, find("greeting")))
                ADD_FAILURE() << low.describe().toStdString();
            grab(QStringLiteral("greeting-%1-light").arg(key));
        }
        EXPECT_GE(seen.size(), kSceneCount + living->featured().size())
            << seen.join(' ').toStdString();
    }
}

}  // namespace
}  // namespace quillarene
