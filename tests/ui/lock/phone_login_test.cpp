// The phone login panel and the national-ID overlay in real windows, over a real controller
// that talks to the fake cloud and the fake hub on loopback.
#include <gtest/gtest.h>

#include <QPainter>
#include <QProcess>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "core/cloud/api.h"
#include "core/cloud/endpoints.h"
#include "core/controller/controller.h"
#include "core/controller/controller_deps.h"
#include "core/platform/device_settings.h"
#include "lan/frame.h"
#include "support/fake_cloud.h"
#include "support/fake_hub.h"
#include "support/paired_agent.h"
#include "ui/scene.h"

namespace quillarene {
namespace {

using test::CloudAnswer;
using test::Scene;
using test::waitUntil;

// The panel gets its right-to-left layout from the mirrored Item around it, because
// childrenInherit passes the setting down. The card leaves the panel an equal margin on both
// sides: 24 + 392 + 24 = 440. The objectName is what show() looks up.
const QByteArray kPanelScene = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    width: 520
    height: 600
    color: Theme.background
    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        Rectangle {
            x: 40; y: 30; width: 440; height: 540; radius: 28
            color: Theme.surface
            PhoneLoginPanel {
                objectName: "panel"
                x: 24; y: 24; width: 392
            }
        }
    }
}
)";

// The accent rectangle and the text are declared before the overlay, so they are painted beneath
// it and the grabs show how it covers what is behind.
const QByteArray kOverlayScene = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    width: 1000
    height: 720
    color: Theme.background
    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        Rectangle { x: 200; y: 120; width: 600; height: 480; radius: 30; color: Theme.accent }
        AppText { x: 40; y: 30; text: "قفل"; size: 40; weight: 900 }
        NationalIdOverlay {
            objectName: "overlay"
            anchors.fill: parent
        }
    }
}
)";

class PhoneLoginTest : public ::testing::Test {
protected:
    // Brings the controller all the way online before a test body runs. Both fakes listen first,
    // since their port and base URL go into the configuration below. A failed ASSERT here ends
    // SetUp and the test body is not run.
    void SetUp() override {
        ASSERT_TRUE(hub.listen());
        ASSERT_TRUE(cloud.listen());
        Endpoints::setApiBase(cloud.baseUrl());
        // Answers a login frame at once with a signed success. The r() test comes first because
        // the same statement dereferences it; a login without it gets no answer.
        hub.onFrame = [this](const Frame& f) {
            if (f.y() == "login" && f.r()) hub.sendSigned("loginResult", {{"ok", true}}, *f.r());
        };
        cloud.answer("POST", "/auth/otp/verify",
                     CloudAnswer::json(200, R"({"accessToken":"acc-1","refreshToken":"ref-1"})"));
        cloud.answer("POST", "/hub/customer-ticket", CloudAnswer::json(200, R"({"ticket":"t-1"})"));
        // The standing poll answer keeps a code waiting for as long as a test needs. A test that
        // wants the code to lapse queues a single different answer in front of this one.
        cloud.answer("POST", "/auth/device/poll",
                     CloudAnswer::json(200, R"({"status":"pending"})"));

        // The secret is the one the fake hub was built with, so both ends sign with the same key.
        // The configuration has to be in the store before the controller starts.
        AgentConfig config = test::pairedConfig(QStringLiteral("cd").repeated(16), "PC-2",
                                                hub.port(), hexOf(secret));
        config.gamenetId = "g-7";
        ASSERT_TRUE(test::saveConfig(store, config));
        // The dependencies are raw pointers into this fixture, and the dataDir lambda captures it
        // too, so the fixture's members must outlive the controller.
        ControllerDeps deps;
        deps.store = &store;
        deps.deviceSettings = &devices;
        deps.api = &api;
        deps.dataDir = [this] { return dir.path(); };
        controller = std::make_unique<AgentController>(deps);
        ASSERT_TRUE(test::startController(*controller));
        // The hello shows that the controller has reached the hub. Sending the state before that
        // could leave it with no one to receive it, and the wait for isOnline() would run out.
        ASSERT_TRUE(waitUntil([&] { return !hub.framesOf("hello").isEmpty(); }, 10000));
        hub.sendSigned("state", {{"mode", "locked"}});
        ASSERT_TRUE(waitUntil([&] { return controller->isOnline(); }, 10000));
    }
    void TearDown() override {
        // The screen holds a plain pointer to the controller, so the scene goes first. The API
        // base is set through a static call and would otherwise carry over into the next test.
        scene.reset();
        controller.reset();
        Endpoints::setApiBase(QString());
    }

    // Shows the scene and hands its screen the controller.
    QQuickItem* show(const QByteArray& qml, const char* screen) {
        scene = std::make_unique<Scene>(qml, 100);
        // These are EXPECTs because a fatal assertion cannot be used in a function that returns a
        // value. Callers wrap show() in ASSERT_TRUE instead, which stops the test on a null item.
        EXPECT_TRUE(scene->ok()) << scene->error.toStdString();
        QQuickItem* item = scene->find(QString::fromLatin1(screen));
        EXPECT_TRUE(item);
        // The screen is already built when it gets its controller, so its bindings first run
        // without one. Only the pointer is handed over; the fixture keeps ownership.
        if (item) item->setProperty("controller", QVariant::fromValue(controller.get()));
        return item;
    }
    // An item that does not exist counts as not shown, so waitUntil can poll for it before it is
    // created. isVisible() also takes in hidden parents.
    bool shown(const char* name) const {
        QQuickItem* item = scene->find(QString::fromLatin1(name));
        return item && item->isVisible();
    }
    QString text(const char* name) const {
        QQuickItem* item = scene->find(QString::fromLatin1(name));
        return item ? item->property("text").toString() : QString();
    }
    // Sends a real mouse click to the window at the item's centre, so a disabled or covered button
    // reacts as it would for a user. The ASSERT leaves this helper only, not the calling test.
    void click(const char* name) {
        QQuickItem* item = scene->find(QString::fromLatin1(name));
        ASSERT_TRUE(item);
        QTest::mouseClick(scene->window, Qt::LeftButton, {}, Scene::centre(item));
    }

    // Declaration order matters here: the hub's initialiser reads secret, and the store's reads
    // dir. The controller comes after the store, devices and api it points to, so it is destroyed
    // before them.
    QByteArray secret = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    test::FakeHub hub{QStringLiteral("a1"), secret};
    test::FakeCloud cloud;
    ApiClient api;
    QTemporaryDir dir;
    ConfigStore store{dir.filePath("agent.json")};
    MemoryDeviceSettings devices;
    std::unique_ptr<AgentController> controller;
    std::unique_ptr<Scene> scene;
};

// zbarimg's reading of a picture, or nothing when it found no code.
std::optional<QString> readQr(const QImage& image, const QString& file) {
    image.save(file);
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {"--quiet", "--raw", file});
    // waitForFinished() also returns false when the program could not be started, so a missing
    // tool, a timeout and an unreadable picture all end as nullopt.
    if (!zbar.waitForFinished(20000) || zbar.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

TEST_F(PhoneLoginTest, WhileTheFirstCodeIsAskedForOnlyTheSpinnerShows) {
    CloudAnswer held = CloudAnswer::json(200, R"({"code":"7K2M9QXT","pollToken":"p1"})");
    // A held answer keeps the request open until releaseHeld(), which freezes the panel between
    // asking and receiving. Without it the spinner could be gone before the checks run.
    held.hold = true;
    cloud.answer("POST", "/auth/device/start", held);
    ASSERT_TRUE(show(kPanelScene, "panel"));
    controller->startPhoneLogin();
    ASSERT_TRUE(waitUntil([&] { return cloud.heldCount() == 1; }, 10000));
    scene->settle(300);
    EXPECT_TRUE(shown("phone-spinner"));
    EXPECT_FALSE(shown("phone-qr"));
    EXPECT_FALSE(shown("phone-error"));
    EXPECT_FALSE(shown("phone-code"));
    scene->grab(QStringLiteral("phone-spinner.png"));
    cloud.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return shown("phone-qr"); }, 10000));
    EXPECT_FALSE(shown("phone-spinner"));
}

TEST_F(PhoneLoginTest, AFailedRequestShowsTheErrorAndRetryStartsAgain) {
    // The single answer is used up by the first request and the standing one serves the retry,
    // hence the count of 2 at the end.
    cloud.answerOnce("POST", "/auth/device/start",
                     CloudAnswer::json(503, R"({"message":"سرویس ورود با گوشی در دسترس نیست"})"));
    cloud.answer("POST", "/auth/device/start",
                 CloudAnswer::json(200, R"({"code":"AB12CD34","pollToken":"p1"})"));
    ASSERT_TRUE(show(kPanelScene, "panel"));
    controller->startPhoneLogin();
    ASSERT_TRUE(waitUntil([&] { return shown("phone-error"); }, 10000));
    scene->settle(300);
    EXPECT_EQ(text("phone-error"), controller->phoneLoginErrorText());
    // Without this check, two empty texts would satisfy the comparison above.
    EXPECT_FALSE(controller->phoneLoginErrorText().isEmpty());
    EXPECT_TRUE(shown("phone-retry"));
    EXPECT_FALSE(scene->find("phone-retry")->property("loading").toBool());
    // Never a code beside an error.
    EXPECT_FALSE(shown("phone-qr"));
    EXPECT_FALSE(shown("phone-spinner"));
    scene->grab(QStringLiteral("phone-error.png"));

    click("phone-retry");
    ASSERT_TRUE(waitUntil([&] { return shown("phone-qr"); }, 10000));
    EXPECT_EQ(cloud.count("POST", "/auth/device/start"), 2);
    EXPECT_FALSE(shown("phone-error"));
    EXPECT_FALSE(shown("phone-retry"));
}

TEST_F(PhoneLoginTest, APendingCodeShowsAReadableQrAndTheTypedCode) {
    cloud.answer("POST", "/auth/device/start",
                 CloudAnswer::json(200, R"({"code":"7K2M9QXT","pollToken":"p1"})"));
    ASSERT_TRUE(show(kPanelScene, "panel"));
    controller->startPhoneLogin();
    ASSERT_TRUE(waitUntil([&] { return shown("phone-qr"); }, 10000));
    scene->settle(600);
    EXPECT_FALSE(shown("phone-spinner"));
    EXPECT_FALSE(shown("phone-error"));
    // The eight characters are shown as two groups of four. The leading U+200E is a left-to-right
    // mark that keeps the groups in order within right-to-left text; the URL below carries the
    // code without mark or dash.
    EXPECT_EQ(text("phone-code"), QStringLiteral("\u200E7K2M-9QXT"));
    EXPECT_TRUE(text("phone-code-line").contains(controller->webHost() + "/pc-login"));
    EXPECT_FALSE(controller->webHost().isEmpty());
    QQuickItem* qr = scene->find("phone-qr");
    EXPECT_EQ(qr->width(), 188);
    EXPECT_EQ(qr->height(), 188);
    const QImage shot = scene->grab(QStringLiteral("phone-qr.png"));

    const QString url = controller->phoneLoginUrl();
    EXPECT_EQ(url, Endpoints::webBase() + "/pc-login?code=7K2M9QXT");
    // Skipping leaves the test here, after the layout and URL checks have run, so only the reading
    // back is lost.
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbarimg is missing (package zbar-tools): the QR was not read back";
    // The code on a wide white margin, as a phone's camera would frame it.
    const QRectF at = Scene::sceneRect(qr);
    // Item rectangles are in logical units while the grab is in device pixels. At a ratio of 2 the
    // 188-wide code covers 376 pixels.
    const qreal dpr = shot.devicePixelRatio();
    const QImage code = shot.copy(
        QRect(int(at.x() * dpr), int(at.y() * dpr), int(at.width() * dpr), int(at.height() * dpr)));
    // The extra 80 gives 40 pixels of white on each side: at a ratio of 1, a 188-pixel crop sits
    // in the middle of a 268-pixel picture.
    QImage framed(code.size() + QSize(80, 80), QImage::Format_RGB32);
    framed.fill(Qt::white);
    // The painter is a temporary, so painting has ended by the time the statement does and framed
    // can be read.
    QPainter(&framed).drawImage(40, 40, code);
    const QString file = QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery/phone-qr-crop.png");
    EXPECT_EQ(readQr(framed, file), url);
}

TEST_F(PhoneLoginTest, ARenewedCodeCrossFadesIn) {
    cloud.answerOnce("POST", "/auth/device/start",
                     CloudAnswer::json(200, R"({"code":"AAAA1111","pollToken":"p1"})"));
    cloud.answer("POST", "/auth/device/start",
                 CloudAnswer::json(200, R"({"code":"BBBB2222","pollToken":"p2"})"));
    // One 410 to a poll makes the controller ask for a new code, which gets the BBBB2222 answer.
    // Later polls fall back to "pending" from SetUp, so the second code stays.
    cloud.answerOnce("POST", "/auth/device/poll", CloudAnswer::json(410, "{}"));
    ASSERT_TRUE(show(kPanelScene, "panel"));
    controller->startPhoneLogin();
    ASSERT_TRUE(waitUntil([&] { return shown("phone-qr"); }, 10000));
    QQuickItem* qr = scene->find("phone-qr");
    EXPECT_FALSE(qr->property("fading").toBool());
    EXPECT_EQ(qr->property("duration").toInt(), 380);
    ASSERT_TRUE(waitUntil([&] { return controller->phoneLoginCode() == "BBBB-2222"; }, 15000));
    // Must follow the wait directly: the fade lasts 380, so settling the scene first could miss
    // it.
    EXPECT_TRUE(qr->property("fading").toBool());  // the old code fades out under the new
    ASSERT_TRUE(waitUntil([&] { return !qr->property("fading").toBool(); }, 5000));
    EXPECT_EQ(text("phone-code"), QStringLiteral("\u200EBBBB-2222"));
}

class NationalIdOverlayTest : public PhoneLoginTest {
protected:
    void SetUp() override {
        PhoneLoginTest::SetUp();
        // Having no national ID on record is what parks the sign-in after the code is accepted,
        // and with it makes nationalIdPending() true.
        cloud.answer("GET", "/users/me/national-id", CloudAnswer::json(200, R"({"has":false})"));
        std::optional<bool> ok;
        controller->loginWithOtp("09121234567", "12345", [&](bool r) { ok = r; });
        ASSERT_TRUE(waitUntil([&] { return ok.has_value(); }, 10000));
        ASSERT_TRUE(controller->nationalIdPending());
        ASSERT_TRUE(show(kOverlayScene, "overlay"));
        // The tests send key presses to the window and check the field's focus, so it has to be
        // the active window before they begin.
        scene->window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(scene->window));
        scene->settle(300);
    }
    // The field wraps an inner item that holds the text and the focus; this returns that item, or
    // null when the field is missing.
    QQuickItem* input() const {
        return scene->find("nid-field")
                   ? scene->find("nid-field")->property("input").value<QQuickItem*>()
                   : nullptr;
    }
    void enter() {
        QTest::keyClick(scene->window, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
};

TEST_F(NationalIdOverlayTest, TheFieldTakesOnlyTenDigitsOfAnyScript) {
    ASSERT_TRUE(input());
    EXPECT_TRUE(input()->hasActiveFocus());  // focused on appearance
    EXPECT_TRUE(shown("nid-title"));
    EXPECT_FALSE(shown("nid-error"));
    EXPECT_TRUE(scene->find("nid-cancel")->isEnabled());
    EXPECT_FALSE(scene->find("nid-submit")->property("loading").toBool());
    // Letters, the space and the dash are dropped, leaving five digits in the scripts they were
    // typed in: three Latin, one Persian, one Arabic. The next text adds 75948 to make ten, and
    // its last four digits are refused.
    test::typeText(scene->window, QStringLiteral("0a 0-8۴x٥"));
    EXPECT_EQ(input()->property("text").toString(), QStringLiteral("008۴٥"));
    test::typeText(scene->window, QStringLiteral("759480123"));
    EXPECT_EQ(input()->property("text").toString(), QStringLiteral("008۴٥75948"));
    scene->settle(300);
    scene->grab(QStringLiteral("phone-nid-form.png"));
}

TEST_F(NationalIdOverlayTest, AnInvalidNumberShowsTheErrorAndTheOverlayStays) {
    // Ten digits, so length is not what fails. By the Iranian check-digit rule the first nine,
    // weighted 10 down to 2, sum to 210; 210 mod 11 is 1, which calls for a last digit of 1, not
    // 0.
    test::typeText(scene->window, QStringLiteral("۱۲۳۴۵۶۷۸۹۰"));
    enter();
    ASSERT_TRUE(waitUntil([&] { return shown("nid-error"); }, 5000));
    EXPECT_EQ(text("nid-error"), QStringLiteral("کد ملی معتبر نیست؛ ۱۰ رقم را درست وارد کن"));
    EXPECT_TRUE(controller->nationalIdPending());
    EXPECT_EQ(cloud.count("PUT", "/users/me/national-id"), 0);
    scene->settle(400);
    scene->grab(QStringLiteral("phone-nid-error.png"));
}

TEST_F(NationalIdOverlayTest, WhileTheNumberIsSentTheFormIsBusyAndASecondEnterSendsNothing) {
    CloudAnswer held = CloudAnswer::json(200, "{}");
    held.hold = true;
    cloud.answer("PUT", "/users/me/national-id", held);
    // Here the weighted sum is 212, and 212 mod 11 is 3, so the check digit is 11 - 3 = 8, as
    // typed.
    test::typeText(scene->window, QStringLiteral("۰۰۸۴۵۷۵۹۴۸"));  // valid
    enter();
    ASSERT_TRUE(waitUntil([&] { return cloud.heldCount() == 1; }, 10000));
    QQuickItem* submit = scene->find("nid-submit");
    EXPECT_TRUE(submit->property("loading").toBool());
    EXPECT_FALSE(scene->find("nid-cancel")->isEnabled());
    enter();
    click("nid-submit");
    click("nid-cancel");
    EXPECT_TRUE(controller->nationalIdPending());
    // Besides preparing the grab, this gives a stray second request time to reach the cloud before
    // the count is taken.
    scene->settle(400);
    scene->grab(QStringLiteral("phone-nid-busy.png"));
    EXPECT_EQ(cloud.count("PUT", "/users/me/national-id"), 1);
    // The number was typed in Persian digits but goes out in Latin ones, with its leading zeros
    // kept because it is sent as a string.
    EXPECT_EQ(cloud.requestsTo("PUT", "/users/me/national-id").first().body,
              R"({"nationalId":"0084575948"})");

    // The cloud's answer clears the pending state, and the parked sign-in then goes on to the hub
    // as a login frame, which the handler from SetUp answers.
    cloud.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !controller->nationalIdPending(); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return hub.framesOf("login").size() == 1; }, 10000));
    // The hub's answer ends the sign-in, and the button's loading form with it.
    EXPECT_TRUE(waitUntil([&] { return !submit->property("loading").toBool(); }, 10000));
    // Counted again once the sign-in is over, so a repeated login sent during the last wait would
    // show.
    EXPECT_EQ(hub.framesOf("login").size(), 1);
}

TEST_F(NationalIdOverlayTest, CancelGivesUpTheParkedSignIn) {
    click("nid-cancel");
    // Checked without waiting, so cancelling has to take effect within the click itself.
    EXPECT_FALSE(controller->nationalIdPending());
    EXPECT_EQ(cloud.count("PUT", "/users/me/national-id"), 0);
}

}  // namespace
}  // namespace quillarene
