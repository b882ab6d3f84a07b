// The lock screen's form over a real controller: the fake cloud and the fake hub on loopback,
// time on the fake clock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTcpServer>

#include "core/cloud/endpoints.h"
#include "core/runtime/idle_gate.h"
#include "features/lock/lock_form.h"
#include "features/lock/lock_texts.h"
#include "support/signin_rig.h"

namespace quillarene {
namespace {

using test::CloudAnswer;
using test::waitUntil;

TEST(NormalizeMobile, WritingsOfOneNumberGiveItAndOthersGiveNothing) {
    // Each accepted spelling must end as this one value: eleven Latin digits starting with 09.
    // 989123456789 loses its 98 and gains a 0, and 9123456789 gains just the 0.
    const std::optional<QString> number = QStringLiteral("09123456789");
    const struct {
        const char* typed;
        std::optional<QString> expected;
    } rows[] = {
        {"09123456789", number},       {"۰۹۱۲۳۴۵۶۷۸۹", number},
        {"٠٩١٢٣٤٥٦٧٨٩", number},       {"+98 912 345 6789", number},
        {"00989123456789", number},    {"989123456789", number},
        {"9123456789", number},        {"0912-345-6789", number},
        {"98912345678", std::nullopt},  // 11 characters: the leading 98 stays
        {"912345678", std::nullopt},   {"08123456789", std::nullopt},
        {"abcdefg", std::nullopt},     {"", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(normalizeMobile(QString::fromUtf8(row.typed)), row.expected);
    }
}

TEST(Greeting, FollowsTheHour) {
    const struct {
        int hour;
        QString text;
        const char* icon;
    } rows[] = {
        {5, texts::greetMorning, "wb_sunny"},     {10, texts::greetMorning, "wb_sunny"},
        {11, texts::greetDay, "light_mode"},      {15, texts::greetDay, "light_mode"},
        {16, texts::greetEvening, "wb_twilight"}, {19, texts::greetEvening, "wb_twilight"},
        {20, texts::greetNight, "bedtime"},       {0, texts::greetNight, "bedtime"},
        {4, texts::greetNight, "bedtime"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.hour);
        EXPECT_EQ(greetingAt(row.hour).text, row.text);
        EXPECT_EQ(greetingAt(row.hour).icon, QLatin1String(row.icon));
    }
}

class LockFormTest : public ::testing::Test {
protected:
    // The rig has to be running before the form gets its controller. If the start fails, the
    // assertion ends the set-up and GoogleTest skips the test body.
    void SetUp() override {
        ASSERT_TRUE(rig.start());
        form = std::make_unique<LockForm>();
        form->setController(rig.c());
    }
    // The form works on the rig's controller, so it goes first, while the rig is still whole.
    void TearDown() override { form.reset(); }

    int requests(const char* method, const char* path) const {
        return rig.cloud.count(QString::fromLatin1(method), QString::fromLatin1(path));
    }
    // Taking the last request needs at least one in the list, so call this only after such a
    // request has reached the cloud.
    QByteArray lastBody(const char* method, const char* path) const {
        return rig.cloud.requestsTo(QString::fromLatin1(method), QString::fromLatin1(path))
            .last()
            .body;
    }
    // Leaves the form at the code step with the countdown started. A failed assertion leaves only
    // this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    void sendCode(const QString& phone) {
        form->selectTab(1);
        form->setPhone(phone);
        form->sendOtp();
        ASSERT_TRUE(waitUntil([&] { return form->codeSent(); }, 10000));
    }
    void second() { rig.clock.advance(1000); }

    // Declared before the form, so it is also destroyed after it if TearDown has not run.
    test::SigninRig rig;
    std::unique_ptr<LockForm> form;
};

TEST_F(LockFormTest, TheCodeRequestSendsTheNormalisedNumberAndCountsTheResendDown) {
    form->selectTab(1);
    // Text that cannot be a mobile number is refused by the form itself, with its own message and
    // without moving to the code step.
    form->setPhone("abc");
    form->sendOtp();
    EXPECT_EQ(form->errorText(), texts::lockBadMobile);
    EXPECT_FALSE(form->codeSent());

    form->setPhone("912 345 6789");
    form->sendOtp();
    EXPECT_EQ(form->localError(), QString());  // a new attempt clears the message first
    ASSERT_TRUE(waitUntil([&] { return form->codeSent(); }, 10000));
    // The typed "912 345 6789" lost its spaces and gained the leading zero. The cloud gets Latin
    // digits, while the screen shows the same number in Persian ones.
    EXPECT_EQ(lastBody("POST", "/auth/otp/request"), R"({"phone":"09123456789"})");
    EXPECT_EQ(form->sentTo(), texts::lockCodeSentTo("۰۹۱۲۳۴۵۶۷۸۹"));
    EXPECT_EQ(form->countdown(), 60);
    EXPECT_EQ(form->resendLabel(), texts::lockResendIn("۶۰"));
    second();
    EXPECT_EQ(form->countdown(), 59);
    // The countdown stood at 59, so 58 more seconds leave 1. This checks the last value that still
    // shows the waiting label.
    rig.clock.advance(58'000);
    EXPECT_EQ(form->countdown(), 1);
    EXPECT_EQ(form->resendLabel(), texts::lockResendIn("۱"));
    second();
    EXPECT_EQ(form->countdown(), 0);
    EXPECT_EQ(form->resendLabel(), texts::lockResendNow);
    // Five seconds past the end show that the countdown stops at zero and does not go below it.
    rig.clock.advance(5000);
    EXPECT_EQ(form->countdown(), 0);
}

TEST_F(LockFormTest, OneTapOnSendWhileItsRequestRunsGivesOneTextMessage) {
    // The answer needs its hold flag set after it is built, so a lambda called on the spot makes
    // it. A held answer waits for releaseHeld, which keeps the request open as long as the test
    // needs.
    rig.cloud.answer("POST", "/auth/otp/request", [] {
        CloudAnswer a = CloudAnswer::json(200, "{}");
        a.hold = true;
        return a;
    }());
    form->selectTab(1);
    form->setPhone("09123456789");
    form->sendOtp();
    // One held answer means that the request has reached the cloud, so the taps that follow surely
    // fall while it is running.
    ASSERT_TRUE(waitUntil([&] { return rig.cloud.heldCount() == 1; }, 10000));
    EXPECT_TRUE(form->sending());
    form->sendOtp();
    form->sendOtp();
    // Gives a wrongly sent second request time to arrive; without the pause the count below could
    // pass too early.
    test::spinFor(100);
    // The controller's "already running" answer never reaches the screen.
    EXPECT_EQ(form->errorText(), QString());
    rig.cloud.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return form->codeSent(); }, 10000));
    EXPECT_EQ(requests("POST", "/auth/otp/request"), 1);
    EXPECT_FALSE(form->sending());
    EXPECT_EQ(form->errorText(), QString());
}

TEST_F(LockFormTest, TheCodeCheckNeedsFiveDigitsAndARefusedCodeEmptiesTheCells) {
    ASSERT_NO_FATAL_FAILURE(sendCode("09123456789"));
    QSignalSpy cleared(form.get(), &LockForm::codeCleared);
    // Four digits are one too few. The form refuses them itself, so the request count must still
    // be zero.
    form->setCode("1234");
    form->verifyOtp();
    EXPECT_EQ(form->errorText(), texts::lockShortCode);
    EXPECT_EQ(requests("POST", "/auth/otp/verify"), 0);

    rig.cloud.answer("POST", "/auth/otp/verify",
                     CloudAnswer::json(401, R"({"message":"کد اشتباه است"})"));
    form->setCode("12345");
    form->verifyOtp();
    // Read before any waiting: the short-code message has to go as soon as the new attempt starts,
    // not when its answer arrives.
    EXPECT_EQ(form->localError(), QString());
    ASSERT_TRUE(waitUntil([&] { return !form->submitting(); }, 10000));
    EXPECT_EQ(form->errorText(), "کد اشتباه است");  // the controller's reason
    EXPECT_EQ(form->code(), QString());
    // The short attempt before did not clear the cells, so the one signal belongs to the refused
    // code.
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_TRUE(form->codeSent());  // the customer types again in the same step
    EXPECT_EQ(lastBody("POST", "/auth/otp/verify"), R"({"phone":"09123456789","code":"12345"})");
}

// Only the cloud's answer to the code itself empties the cells. A code it could not check
// stays, and the confirm button sends the same code again.
TEST_F(LockFormTest, ACodeTheCloudCouldNotCheckStaysForTheSameTryAgain) {
    struct Case {
        const char* name;
        std::optional<CloudAnswer> answer;  // none: nothing listens where the cloud was
        bool emptied;
    };
    CloudAnswer hang;
    // This answer does not come at all, so the request can end only through its own time limit.
    hang.hang = true;
    const Case cases[] = {
        {"wrong code", CloudAnswer::json(401, R"({"message":"کد اشتباه است"})"), true},
        {"bad request", CloudAnswer::json(400, R"({"message":"کد اشتباه است"})"), true},
        {"expired code", CloudAnswer::json(410, R"({"message":"کد منقضی شده"})"), true},
        {"time-out", hang, false},
        {"too many requests", CloudAnswer::json(429, "{}"), false},
        {"server failure", CloudAnswer::json(500, "{}"), false},
        {"server unavailable", CloudAnswer::json(503, R"({"message":"بعداً"})"), false},
        {"no connection", std::nullopt, false},
    };
    // A limit of 400 ms lets the time-out row finish well within the 10000 ms that the test waits
    // for each submit.
    ApiTimeouts quick;
    quick.requestMs = 400;
    rig.api.setTimeouts(quick);
    ASSERT_NO_FATAL_FAILURE(sendCode("09123456789"));
    // The base address is shared by everything that asks Endpoints, so it is kept here and put
    // back after each submit.
    const QString cloudBase = Endpoints::apiBase();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.answer) {
            rig.cloud.answer("POST", "/auth/otp/verify", *c.answer);
        } else {
            // Listening lets the system pick a free loopback port, and closing leaves that port
            // without a listener. A request sent there fails to connect, without guessing a port
            // number.
            QTcpServer gone;
            ASSERT_TRUE(gone.listen(QHostAddress::LocalHost));
            const quint16 port = gone.serverPort();
            gone.close();
            Endpoints::setApiBase(QStringLiteral("http://127.0.0.1:%1").arg(port));
        }
        QSignalSpy cleared(form.get(), &LockForm::codeCleared);
        // The cloud's counts run over the whole test, so each row measures from its own start.
        const int before = requests("POST", "/auth/otp/verify");
        form->setCode("12345");
        form->verifyOtp();
        ASSERT_TRUE(waitUntil([&] { return !form->submitting(); }, 10000));
        // Restored before the second attempt, because that one must reach the fake cloud even in
        // the row without a connection.
        Endpoints::setApiBase(cloudBase);
        EXPECT_FALSE(form->errorText().isEmpty());
        EXPECT_TRUE(form->codeSent());
        EXPECT_EQ(cleared.count(), c.emptied ? 1 : 0);
        EXPECT_EQ(form->code(), c.emptied ? QString() : QStringLiteral("12345"));
        // These rows end with empty cells, so there is no code left to send a second time.
        if (c.emptied) continue;

        // The same code again: sent, not refused for being short.
        rig.cloud.answer("POST", "/auth/otp/verify", CloudAnswer::json(401, "{}"));
        form->verifyOtp();
        // Checked right after the call: a code that had been dropped without notice would be
        // refused on the spot as too short.
        EXPECT_NE(form->errorText(), texts::lockShortCode);
        ASSERT_TRUE(waitUntil([&] { return !form->submitting(); }, 10000));
        // A row with an answer reached the cloud twice. In the row without a connection only the
        // second attempt did, so it adds one.
        EXPECT_EQ(requests("POST", "/auth/otp/verify"), before + (c.answer ? 2 : 1));
        const QJsonObject sent =
            QJsonDocument::fromJson(lastBody("POST", "/auth/otp/verify")).object();
        EXPECT_EQ(sent.value("code").toString(), "12345");
        EXPECT_EQ(sent.value("phone").toString(), "09123456789");
    }
}

TEST_F(LockFormTest, ASecondSubmitWhileTheLoginRunsIsIgnored) {
    // Both ways to sign in run through the same steps; fill types the credentials and submit
    // presses the button.
    struct Road {
        const char* name;
        const char* path;
        std::function<void(LockForm&)> fill;
        std::function<void(LockForm&)> submit;
    };
    const Road roads[] = {
        {"password", "/auth/login",
         [](LockForm& f) {
             f.setIdentifier("a@b.ir");
             f.setPassword("secret");
         },
         [](LockForm& f) { f.submitPassword(); }},
        {"code", "/auth/otp/verify", [](LockForm& f) { f.setCode("12345"); },
         [](LockForm& f) { f.verifyOtp(); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // The code road needs the form at the code step first, while the password road can start
        // straight away.
        if (QLatin1String(road.name) == QLatin1String("code"))
            ASSERT_NO_FATAL_FAILURE(sendCode("09123456789"));
        const int before = requests("POST", road.path);
        CloudAnswer held =
            CloudAnswer::json(200, R"({"accessToken":"acc-1","refreshToken":"ref-1"})");
        // Holding the successful answer keeps the login running while the extra submits come in.
        held.hold = true;
        rig.cloud.answer("POST", road.path, held);
        road.fill(*form);
        road.submit(*form);
        ASSERT_TRUE(waitUntil([&] { return rig.cloud.heldCount() == 1; }, 10000));
        road.submit(*form);  // the Enter key, while the button shows its dots
        road.submit(*form);
        EXPECT_TRUE(form->submitting());
        rig.cloud.releaseHeld();
        ASSERT_TRUE(waitUntil([&] { return !form->submitting(); }, 10000));
        EXPECT_EQ(requests("POST", road.path), before + 1);
        // The form can stop submitting before the controller has finished its work, so the hub's
        // frames are counted only once the controller is idle too.
        ASSERT_TRUE(waitUntil([&] { return !rig.c()->busy(); }, 10000));
        // The hub's frames add up over both roads: one login after the password road and two after
        // the code road, so neither road logged in twice.
        EXPECT_EQ(rig.hub.framesOf("login").size(),
                  QLatin1String(road.name) == QLatin1String("code") ? 2 : 1);
    }
}

TEST_F(LockFormTest, ThePasswordRoadSendsTheIdentifierInItsForm) {
    const struct {
        const char* typed;
        const char* password;
        const char* sent;
    } rows[] = {
        {"  Ali@Example.ir ", "pw", "Ali@Example.ir"},
        {"۰۹۱۲ ۳۴۵ ۶۷۸۹", "pw", "09123456789"},
        {"ali_77", "pw", "ali_77"},
        {"ali_77", "   ", "ali_77"},  // a password of blanks is a password
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        form->setIdentifier(QString::fromUtf8(row.typed));
        form->setPassword(QString::fromUtf8(row.password));
        form->submitPassword();
        ASSERT_TRUE(waitUntil([&] { return !form->submitting(); }, 10000));
        const QJsonObject body = QJsonDocument::fromJson(lastBody("POST", "/auth/login")).object();
        // The field is called email whatever kind of identifier it carries, be it a phone number
        // or a user name.
        EXPECT_EQ(body.value("email").toString(), QString::fromUtf8(row.sent));
        EXPECT_EQ(body.value("password").toString(), QString::fromUtf8(row.password));
        EXPECT_EQ(form->password(), QString());  // taken: the password goes, the identifier stays
        EXPECT_EQ(form->identifier(), QString::fromUtf8(row.typed));
    }
    // Blanks count as missing for the identifier, though the table above accepts them as a
    // password.
    form->setIdentifier("   ");
    form->setPassword("pw");
    form->submitPassword();
    EXPECT_EQ(form->errorText(), texts::lockMissingCredentials);
    form->setIdentifier("ali");
    form->setPassword("");
    form->submitPassword();
    EXPECT_EQ(form->errorText(), texts::lockMissingCredentials);
    // One request for each of the four table rows; the two incomplete attempts were stopped in the
    // form.
    EXPECT_EQ(requests("POST", "/auth/login"), 4);
}

TEST_F(LockFormTest, TabsClearTheErrorsAndOnlyANewVisitOfThePhoneTabAsksForANewCode) {
    // Submitting an empty form is the quickest way to raise a message for the tab switch to clear.
    form->submitPassword();
    EXPECT_EQ(form->errorText(), texts::lockMissingCredentials);
    form->selectTab(2);
    EXPECT_EQ(form->tab(), 2);
    EXPECT_EQ(form->errorText(), QString());
    // Opening the tab starts the request for a device code by itself; no button is pressed.
    ASSERT_TRUE(waitUntil([&] { return !rig.c()->phoneLoginCode().isEmpty(); }, 10000));
    EXPECT_EQ(requests("POST", "/auth/device/start"), 1);

    // A tap on the selected tab keeps the code the customer is approving.
    QSignalSpy tabs(form.get(), &LockForm::tabChanged);
    form->selectTab(2);
    // A second request would need a moment to show up, so the count is read only after a pause.
    test::spinFor(100);
    EXPECT_EQ(tabs.count(), 0);
    EXPECT_EQ(requests("POST", "/auth/device/start"), 1);
    EXPECT_FALSE(rig.c()->phoneLoginCode().isEmpty());

    form->selectTab(0);
    EXPECT_TRUE(rig.c()->phoneLoginCode().isEmpty());  // cancelled
    form->selectTab(2);
    // The count includes the first visit, so 2 means exactly one new request for this one.
    ASSERT_TRUE(waitUntil([&] { return requests("POST", "/auth/device/start") == 2; }, 10000));

    // The controller's error goes with a switch too.
    rig.cloud.answer("POST", "/auth/login",
                     CloudAnswer::json(401, R"({"message":"رمز اشتباه است"})"));
    form->selectTab(0);
    form->setIdentifier("ali");
    form->setPassword("x");
    form->submitPassword();
    ASSERT_TRUE(waitUntil([&] { return form->errorText() == "رمز اشتباه است"; }, 10000));
    form->selectTab(1);
    EXPECT_EQ(form->errorText(), QString());
    // The controller's own message must be gone as well. Hiding it only in the form would let it
    // come back later.
    EXPECT_EQ(rig.c()->errorText(), QString());
    EXPECT_EQ(form->identifier(), "ali");  // typed text survives the switch
}

TEST_F(LockFormTest, EditingThePhoneGoesBackToTheNumberStepWhileTheCountdownRuns) {
    ASSERT_NO_FATAL_FAILURE(sendCode("09123456789"));
    form->setCode("12");
    // Ten of the 60 seconds pass before the step back, so a countdown that survives editPhone
    // stands at 50, while a reset one would show 0 or 60.
    rig.clock.advance(10'000);
    form->editPhone();
    EXPECT_FALSE(form->codeSent());
    EXPECT_EQ(form->code(), QString());
    EXPECT_EQ(form->countdown(), 50);
    form->setPhone("09351112233");
    form->sendOtp();  // usable at once
    // editPhone has set codeSent back to false, so this wait really is for the second number's
    // request and cannot end on the first one.
    ASSERT_TRUE(waitUntil([&] { return form->codeSent(); }, 10000));
    EXPECT_EQ(lastBody("POST", "/auth/otp/request"), R"({"phone":"09351112233"})");
    // The new request starts a full countdown instead of going on from 50.
    EXPECT_EQ(form->countdown(), 60);
}

TEST_F(LockFormTest, AnIdleKioskForgetsThePasswordAndTheTypedCode) {
    ASSERT_NO_FATAL_FAILURE(sendCode("09123456789"));
    form->setCode("123");
    form->setIdentifier("ali");
    form->setPassword("secret");
    QSignalSpy cleared(form.get(), &LockForm::codeCleared);
    // Idleness is looked for at intervals, so the limit can be noticed up to one interval late.
    // Adding that interval makes sure that a check has run after the limit.
    rig.clock.advance(IdleGate::kIdleAfterMs + IdleGate::kCheckEveryMs);
    ASSERT_TRUE(IdleState::instance().idle());
    EXPECT_TRUE(form->idle());
    EXPECT_EQ(form->password(), QString());
    EXPECT_EQ(form->code(), QString());
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_EQ(form->identifier(), "ali");
    // The idle flag belongs to the whole process, not to this form. Left set, it would carry over
    // into the tests that run after this one.
    form.reset();  // the screen's gate goes with it, and the flag with the gate
    EXPECT_FALSE(IdleState::instance().idle());
}

TEST_F(LockFormTest, TheClockAndTheGreetingFollowTheControllersTime) {
    EXPECT_EQ(form->now(), rig.clock.now().toLocalTime());
    // This holds because the rig's clock stands between 5 and 10 o'clock local time; a rig started
    // at another hour needs another text here.
    EXPECT_EQ(form->greeting(), texts::greetMorning);
    EXPECT_FALSE(form->hasWeather());
    QSignalSpy ticks(form.get(), &LockForm::nowChanged);
    rig.clock.advance(3000);
    // An active screen signals once a second, so three seconds on the fake clock give three
    // signals.
    EXPECT_EQ(ticks.count(), 3);
    EXPECT_EQ(form->now(), rig.clock.now().toLocalTime());
}

TEST_F(LockFormTest, AnIdleScreensTimeMovesWithTheMinuteAndShowsItsStart) {
    rig.clock.advance(IdleGate::kIdleAfterMs + IdleGate::kCheckEveryMs);
    ASSERT_TRUE(form->idle());
    const QDateTime real = rig.clock.now().toLocalTime();
    // Built from hour and minute alone, the expected time has zero seconds: 9:41:27 would be shown
    // as 9:41:00.
    EXPECT_EQ(form->now().time(), QTime(real.time().hour(), real.time().minute()));

    QSignalSpy ticks(form.get(), &LockForm::nowChanged);
    // At second 27, for example, 33 seconds are left. The first step of 32 stops at second 59, and
    // the one after it crosses into the new minute.
    const int left = 60 - real.time().second();
    rig.clock.advance((left - 1) * 1000);
    EXPECT_EQ(ticks.count(), 0) << "nothing moves within the minute";
    rig.clock.advance(1000);
    EXPECT_EQ(ticks.count(), 1);
    EXPECT_EQ(form->now().time().second(), 0);
    EXPECT_EQ(form->now().time().minute(), rig.clock.now().toLocalTime().time().minute());

    // Input wakes the screen: the clock shows the seconds again at once.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // The event goes straight to the form, so no window or keyboard focus is needed to count as
    // input.
    QCoreApplication::sendEvent(form.get(), &key);
    ASSERT_FALSE(form->idle());
    EXPECT_EQ(form->now(), rig.clock.now().toLocalTime());
    // The second signal comes from waking up, not from the clock, since no time passed after the
    // first one.
    EXPECT_EQ(ticks.count(), 2);
}

}  // namespace
}  // namespace quillarene
