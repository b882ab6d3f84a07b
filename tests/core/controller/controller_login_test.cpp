// Customer login through the cloud and the hub, and top-up requests, against a fake cloud and
// a fake hub on loopback.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTemporaryDir>

#include "core/cloud/api.h"
#include "core/cloud/endpoints.h"
#include "core/controller/controller.h"
#include "core/controller/controller_deps.h"
#include "core/network/telemetry_extra.h"
#include "core/pc/system_stats.h"
#include "core/platform/device_settings.h"
#include "core/steam/agent_services.h"
#include "game_share/library/app_launcher.h"
#include "game_share/library/game_library.h"
#include "lan/agent_link.h"
#include "lan/frame.h"
#include "lan/models.h"
#include "lan/topup.h"
#include "lan/update_progress.h"
#include "support/fake_clock.h"
#include "support/fake_cloud.h"
#include "support/fake_hub.h"
#include "support/wait.h"

namespace quillarene {
namespace {

using test::CloudAnswer;
using test::waitUntil;

// Both the code and the password login hand out this pair by default, so "acc-1" is what tests
// look for later in the authorization header and in accessToken().
const QByteArray kTokens = R"({"accessToken":"acc-1","refreshToken":"ref-1"})";

// Each test drives a real AgentController between the two fakes. A test keeps its controller in a
// local variable, so it is destroyed before the store, device settings and API client that it uses
// through plain pointers.
class ControllerLoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both servers must be listening before their addresses are used: baseUrl() two lines down
        // and hub.port() in make(). A failed ASSERT here also keeps the test body from running.
        ASSERT_TRUE(hub.listen());
        ASSERT_TRUE(cloud.listen());
        Endpoints::setApiBase(cloud.baseUrl());
        // The fake hub answers a login frame only if it carries a request number, and echoes that
        // number so the answer can be matched. hubAccepts is read when the frame arrives, so a
        // test can flip it between two logins of the same controller.
        hub.onFrame = [this](const Frame& f) {
            if (f.y() == "login" && f.r()) {
                QJsonObject answer{{"ok", hubAccepts}};
                if (!hubAccepts) answer.insert("message", "اعتبار کافی نیست");
                hub.sendSigned("loginResult", answer, *f.r());
            }
        };
        cloud.answer("POST", "/auth/otp/verify", CloudAnswer::json(200, kTokens));
        cloud.answer("POST", "/auth/login", CloudAnswer::json(200, kTokens));
        // By default the customer already has a national ID, so a login goes straight on to the
        // hub ticket. A test that wants the extra step replaces this answer.
        cloud.answer("GET", "/users/me/national-id", CloudAnswer::json(200, R"({"has":true})"));
        cloud.answer("POST", "/hub/customer-ticket", CloudAnswer::json(200, R"({"ticket":"t-1"})"));
    }
    // The API base is set through a static call and outlives the fixture. Replacing it here keeps
    // a later test from calling the port of a fake that is gone.
    void TearDown() override { Endpoints::setApiBase(QString()); }

    // Returns a controller that is started, connected and showing a locked PC. The checks inside
    // are EXPECT, not ASSERT, because an ASSERT cannot return from a function with a return value;
    // after a failure the test therefore runs on.
    std::unique_ptr<AgentController> make(bool withGamenet = true, Clock* clock = nullptr) {
        AgentConfig c(QStringLiteral("cd").repeated(16), "PC-2");
        c.hubHost = "127.0.0.1";
        c.hubPort = hub.port();
        c.agentId = "a1";
        c.secretHex = hexOf(secret);
        c.admin = AdminConfig{"boss", "00", "ab", 1};
        if (withGamenet) c.gamenetId = "g-7";
        bool saved = false;
        // The save answers through a callback that writes to a local, so the wait must end before
        // this function does. It also puts the configuration in the store before the controller
        // starts on it.
        store.save(c, [&](bool, const QString&) { saved = true; });
        EXPECT_TRUE(waitUntil([&] { return saved; }));
        ControllerDeps deps;
        deps.store = &store;
        deps.deviceSettings = &devices;
        deps.api = &api;
        // Without a clock argument the default in ControllerDeps stays in force, and time-outs
        // then run in real time.
        if (clock) deps.clock = clock;
        deps.dataDir = [this] { return dir.path(); };
        auto controller = std::make_unique<AgentController>(deps);
        bool started = false;
        controller->start([&](std::optional<QString>) { started = true; });
        // On a fake clock, work that is due runs only when the clock is advanced, so each pass
        // advances it by zero. With a null clock the cast gives null and the pass just checks the
        // flag.
        EXPECT_TRUE(waitUntil([&] {
            if (auto* fake = dynamic_cast<test::FakeClock*>(clock)) fake->advance(0);
            return started;
        }));
        // The hub speaks only after the controller's hello has arrived. The controller is awaited
        // as online after this first state, so tests can rely on the link from here on.
        EXPECT_TRUE(waitUntil([&] { return !hub.framesOf("hello").isEmpty(); }, 10000));
        hub.sendSigned("state", {{"mode", "locked"}});
        EXPECT_TRUE(waitUntil([&] { return controller->isOnline(); }, 10000));
        return controller;
    }
    // Waits up to 10 s for a callback to fill the slot. On a time-out it records a failure and
    // returns a default value instead of reading an empty optional. That default can look like a
    // real result (false, or no error text), so the recorded failure is what tells them apart.
    template <typename T>
    static T await(std::optional<T>& slot) {
        EXPECT_TRUE(waitUntil([&] { return slot.has_value(); }, 10000));
        return slot.value_or(T{});
    }

    // The hub takes these 16 bytes raw and make() stores them as hex; both sides must hold the
    // same secret for signed frames to be accepted. It is declared above the hub because the hub's
    // initialiser reads it.
    QByteArray secret = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    test::FakeHub hub{QStringLiteral("a1"), secret};
    test::FakeCloud cloud;
    ApiClient api;
    QTemporaryDir dir;
    // Built from dir, so dir has to stay declared above it.
    ConfigStore store{dir.filePath("agent.json")};
    MemoryDeviceSettings devices;
    bool hubAccepts = true;
};

TEST_F(ControllerLoginTest, CodeRoadWithTheNationalIdStepOpensTheSession) {
    cloud.answer("GET", "/users/me/national-id", CloudAnswer::json(200, R"({"has":false})"));
    cloud.answer("PUT", "/users/me/national-id", CloudAnswer::json(200, "{}"));
    auto c = make();
    std::optional<bool> ok;
    // The callback's true means that the login got past the cloud's code check, not that a session
    // is open: the national ID is still pending when it arrives. busy() is already true when the
    // call returns, before any answer.
    c->loginWithOtp("09121234567", "12345", [&](bool r) { ok = r; });
    EXPECT_TRUE(c->busy());
    EXPECT_TRUE(await(ok));
    EXPECT_TRUE(c->nationalIdPending());
    EXPECT_FALSE(c->busy());
    EXPECT_EQ(cloud.requestsTo("POST", "/auth/otp/verify").first().body,
              R"({"phone":"09121234567","code":"12345"})");

    // The outer optional says whether the callback has run. The inner one is its result: a text
    // for an error, nullopt for success.
    std::optional<std::optional<QString>> result;
    // The check digit is wrong. Weighting the first nine digits by 10 down to 2 gives 210, which
    // leaves 1 when divided by 11, so the last digit would have to be 1, not 0. For the valid
    // number below the sum is 212, the remainder 3, and 11 - 3 = 8 matches its last digit.
    c->submitNationalId("۱۲۳۴۵۶۷۸۹۰", [&](std::optional<QString> r) { result = r; });
    EXPECT_EQ(await(result), "کد ملی معتبر نیست؛ ۱۰ رقم را درست وارد کن");
    result.reset();
    c->submitNationalId("۰۰۸۴۵۷۵۹۴۸", [&](std::optional<QString> r) { result = r; });  // valid
    EXPECT_EQ(await(result), std::nullopt);
    EXPECT_FALSE(c->nationalIdPending());
    // A single PUT shows that the invalid number was stopped before the cloud. The body holds
    // Latin digits although the customer typed Persian ones.
    const auto put = cloud.requestsTo("PUT", "/users/me/national-id");
    ASSERT_EQ(put.size(), 1);
    EXPECT_EQ(put.first().header("authorization"), "Bearer acc-1");
    EXPECT_TRUE(put.first().body.contains("0084575948"));

    // The hub got the cloud's ticket in a signed login frame; its state opens the session.
    ASSERT_EQ(hub.framesOf("login").size(), 1);
    EXPECT_EQ(hub.framesOf("login").first().d().value("ticket"), "t-1");
    EXPECT_EQ(hub.badFrames(), 0);
    hub.sendSigned("state", {{"mode", "active"}, {"rem", 3600}});
    ASSERT_TRUE(waitUntil([&] { return c->view() == AgentView::Home; }, 10000));
    EXPECT_EQ(c->auth()->accessToken(), "acc-1");
}

// One controller goes through all the cases, so each starts from the answers the case before it
// left behind and their order matters.
TEST_F(ControllerLoginTest, FailuresGiveTheirTextsAndForgetTheTokens) {
    auto c = make();
    struct Case {
        const char* name;
        std::function<void()> script;
        QString error;
    };
    // The first case passes the cloud and fails at the hub, whose own message is shown unchanged.
    // The last one restores the password answer, since the second left it at 403, and then
    // withholds the ticket. hubAccepts is still false there, so the different text also shows that
    // the failure came before the hub was asked.
    const std::vector<Case> cases = {
        {"hub refuses", [this] { hubAccepts = false; }, "اعتبار کافی نیست"},
        {"cafe not allowed",
         [this] { cloud.answer("POST", "/auth/login", CloudAnswer::json(403, "{}")); },
         "این گیم‌نت فعلاً ورود با حساب کوییلارین را "
         "ندارد؛ "
         "به "
         "صندوق "
         "مراجعه "
         "کنید"},
        {"no ticket",
         [this] {
             cloud.answer("POST", "/auth/login", CloudAnswer::json(200, kTokens));
             cloud.answer("POST", "/hub/customer-ticket", CloudAnswer::json(200, "{}"));
         },
         "ورود تأیید نشد؛ دوباره امتحان کن"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        k.script();
        std::optional<bool> ok;
        c->loginWithPassword("me@example.com", "pw", [&](bool r) { ok = r; });
        EXPECT_FALSE(await(ok));
        EXPECT_EQ(c->error(), k.error);
        // In the first and last case the cloud had already issued tokens when the login failed, so
        // this checks that they are dropped again.
        EXPECT_FALSE(c->auth()->accessToken());
        EXPECT_FALSE(c->busy());
    }
}

TEST_F(ControllerLoginTest, WithoutACafeIdNothingIsAskedOfTheCloud) {
    // The configuration is complete except for gamenetId.
    auto c = make(false);
    std::optional<bool> ok;
    c->loginWithOtp("09121234567", "12345", [&](bool r) { ok = r; });
    EXPECT_FALSE(await(ok));
    EXPECT_EQ(c->error(),
              "این کامپیوتر هنوز تنظیمات گیم‌نت را از Hub "
              "نگرفته؛ "
              "چند "
              "لحظه "
              "دیگر "
              "دوباره "
              "امتحان "
              "کن");
    // The list covers the whole test, including the start of the controller, because each test
    // gets a new fake cloud.
    EXPECT_TRUE(cloud.requests().isEmpty());
}

TEST_F(ControllerLoginTest, ASecondCodeRequestWhileOneRunsIsRefused) {
    CloudAnswer held = CloudAnswer::json(200, "{}");
    // A held answer keeps its request open until releaseHeld(), which makes the overlap of the two
    // calls certain instead of a matter of timing.
    held.hold = true;
    cloud.answer("POST", "/auth/otp/request", held);
    auto c = make();
    std::optional<std::optional<QString>> first, second;
    c->requestOtp("09121234567", [&](std::optional<QString> r) { first = r; });
    c->requestOtp("09121234567", [&](std::optional<QString> r) { second = r; });
    EXPECT_TRUE(await(second).has_value());
    // The first request must have reached the cloud before the release, or there would be nothing
    // to release and its callback would not come.
    ASSERT_TRUE(waitUntil([&] { return cloud.heldCount() == 1; }));
    cloud.releaseHeld();
    EXPECT_EQ(await(first), std::nullopt);
    EXPECT_EQ(cloud.count("POST", "/auth/otp/request"), 1);
}

TEST_F(ControllerLoginTest, PhoneRoadRenewsOn404AndLogsInOnApproval) {
    cloud.answer(
        "POST", "/auth/device/start",
        CloudAnswer::json(200, R"({"code":"ABCD1234","pollToken":"p1","expiresInSec":60})"));
    // One-time answers are used up in order before the standing one. The first poll says pending,
    // the second 404, and the polls after that say approved.
    cloud.answerOnce("POST", "/auth/device/poll",
                     CloudAnswer::json(200, R"({"status":"pending"})"));
    cloud.answerOnce("POST", "/auth/device/poll", CloudAnswer::json(404, "{}"));
    cloud.answer("POST", "/auth/device/poll",
                 CloudAnswer::json(200, R"({"status":"approved","accessToken":"acc-1",)"
                                        R"("refreshToken":"ref-1"})"));
    auto c = make();
    c->startPhoneLogin();
    ASSERT_TRUE(waitUntil([&] { return c->phoneLogin().has_value(); }, 10000));
    // The code is shown in groups of four, while the link below carries it without the dash.
    EXPECT_EQ(c->phoneLoginCode(), "ABCD-1234");
    EXPECT_TRUE(c->phoneLoginUrl().endsWith("/pc-login?code=ABCD1234"));
    // The label names the PC as the hub knows it (empty here) and the cafe.
    EXPECT_TRUE(cloud.requestsTo("POST", "/auth/device/start").first().body.contains(" · "));
    // The polls run on the real clock in this test, hence the longer limit.
    ASSERT_TRUE(waitUntil([&] { return hub.framesOf("login").size() == 1; }, 15000));
    EXPECT_EQ(cloud.count("POST", "/auth/device/start"), 2);  // the 404 fetched a new code
    EXPECT_FALSE(c->phoneLogin());
}

// A device-code answer that lands after the phone login was cancelled, or cancelled and started
// again, belongs to nobody: it must not bring back a code for the tab the customer left.
TEST_F(ControllerLoginTest, LateDeviceCodeAnswersAreDropped) {
    auto c = make();
    // Counts the code answers the cloud has sent out, not the requests it received. The count runs
    // on over both turns of the loop, so a turn compares it with a target taken at its start.
    auto codesDelivered = [&] {
        int n = 0;
        for (const auto& d : cloud.deliveries()) n += d.path == "/auth/device/start";
        return n;
    };
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "restarted" : "cancelled");
        CloudAnswer late =
            CloudAnswer::json(200, R"({"code":"OLD11111","pollToken":"p-old","expiresInSec":60})");
        late.hold = true;
        // The first start gets the held old code; a second start falls through to the standing
        // answer with the new one.
        cloud.answerOnce("POST", "/auth/device/start", late);
        cloud.answer(
            "POST", "/auth/device/start",
            CloudAnswer::json(200, R"({"code":"NEW22222","pollToken":"p-new","expiresInSec":60})"));
        cloud.answer("POST", "/auth/device/poll",
                     CloudAnswer::json(200, R"({"status":"pending"})"));
        // After a plain cancel only the held answer is still to come; after a restart the new
        // code's answer counts too. The targets are therefore 0 + 1 = 1 in the first turn and 1 +
        // 2 = 3 in the second.
        const int delivered = codesDelivered() + (restart ? 2 : 1);
        c->startPhoneLogin();
        // Cancelling before the request is out would not produce a late answer at all.
        ASSERT_TRUE(waitUntil([&] { return cloud.heldCount() == 1; }, 10000));
        c->cancelPhoneLogin();
        if (restart) {
            c->startPhoneLogin();
            ASSERT_TRUE(waitUntil([&] { return c->phoneLogin().has_value(); }, 10000));
            EXPECT_EQ(c->phoneLoginCode(), "NEW2-2222");
        }
        cloud.releaseHeld();
        ASSERT_TRUE(waitUntil([&] { return codesDelivered() == delivered; }, 10000));
        if (restart) {
            // An answer sent by the cloud may be handled a little later, so the code is watched
            // for a full second. The wait is expected to time out.
            EXPECT_FALSE(waitUntil([&] { return c->phoneLoginCode() != "NEW2-2222"; }, 1000));
            EXPECT_TRUE(c->phoneLoginUrl().endsWith("/pc-login?code=NEW22222"));
        } else {
            EXPECT_FALSE(waitUntil([&] { return c->phoneLogin().has_value(); }, 1000));
            // The dropped answer must not surface as an error either.
            EXPECT_FALSE(c->phoneLoginError());
        }
        // Ends the running phone login so that the next turn starts with none.
        c->cancelPhoneLogin();
    }
}

// Tapping retry again while the first code is on its way asks the cloud once.
TEST_F(ControllerLoginTest, ASecondRetryWhileTheFirstCodeIsOnItsWayAsksOnce) {
    CloudAnswer held =
        CloudAnswer::json(200, R"({"code":"ABCD1234","pollToken":"p1","expiresInSec":60})");
    held.hold = true;
    cloud.answer("POST", "/auth/device/start", held);
    cloud.answer("POST", "/auth/device/poll", CloudAnswer::json(200, R"({"status":"pending"})"));
    auto c = make();
    c->startPhoneLogin();
    ASSERT_TRUE(waitUntil([&] { return cloud.heldCount() == 1; }, 10000));
    // Unlike a cancel followed by a start, this call leaves the first request valid: its answer is
    // still taken after the release.
    c->startPhoneLogin();
    EXPECT_FALSE(waitUntil([&] { return cloud.count("POST", "/auth/device/start") > 1; }, 500));
    cloud.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return c->phoneLogin().has_value(); }, 10000));
    EXPECT_EQ(c->phoneLoginCode(), "ABCD-1234");
}

// The customer approves on the phone just as they leave the tab: the late approval signs
// nobody in at a PC whose lock screen has moved on.
TEST_F(ControllerLoginTest, AnApprovalAfterThePhoneLoginWasCancelledSignsNobodyIn) {
    cloud.answer(
        "POST", "/auth/device/start",
        CloudAnswer::json(200, R"({"code":"ABCD1234","pollToken":"p1","expiresInSec":60})"));
    CloudAnswer approved = CloudAnswer::json(
        200, R"({"status":"approved","accessToken":"acc-1","refreshToken":"ref-1"})");
    approved.hold = true;
    cloud.answer("POST", "/auth/device/poll", approved);
    auto c = make();
    c->startPhoneLogin();
    // Here the poll is held, not the code request, so the customer already has a code when the
    // login is cancelled.
    ASSERT_TRUE(waitUntil([&] { return cloud.heldCount() == 1; }, 15000));
    c->cancelPhoneLogin();
    cloud.releaseHeld();
    // The approval must have left the cloud before the checks below, otherwise they would pass
    // simply because nothing had happened yet.
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const auto& d : cloud.deliveries())
                if (d.path == "/auth/device/poll") return true;
            return false;
        },
        10000));
    EXPECT_FALSE(waitUntil([&] { return cloud.count("GET", "/users/me/national-id") > 0; }, 1000));
    EXPECT_TRUE(hub.framesOf("login").isEmpty());
    EXPECT_FALSE(c->busy());
}

TEST_F(ControllerLoginTest, TopupRequestsAreCheckedSentAndCancelled) {
    auto c = make();
    c->requestTopup(50000, "card");  // no session: nothing
    EXPECT_FALSE(c->topup());
    hub.sendSigned("state", {{"mode", "active"}, {"rem", 3600}, {"bal", 1000}});
    ASSERT_TRUE(waitUntil([&] { return c->view() == AgentView::Home; }, 10000));

    // 9950 lies just under the 10000 used further down and 2000050 just over 2000000. 100025 is
    // between them but, unlike the other two, is no multiple of 50. The refusal is there when the
    // call returns, with the amount set to 0.
    for (qint64 amount : {9950, 2000050, 100025}) {
        c->requestTopup(amount, "cashier");
        EXPECT_EQ(c->topup()->stage, "failed");
        EXPECT_EQ(c->topup()->label, "مبلغ معتبر نیست");
        EXPECT_EQ(c->topup()->amount, 0);
    }
    // An unknown way to pay does not reach via.
    c->requestTopup(20000, "bitcoin");
    EXPECT_EQ(c->topup()->via, "cashier");

    c->requestTopup(10000, "online");
    EXPECT_EQ(c->topup()->stage, "confirming");
    // Until the hub answers, the request goes by an id made on this PC. The hub's command further
    // down replaces it with "h-9".
    const QString localId = c->topup()->id;
    EXPECT_TRUE(localId.startsWith("local"));
    c->requestTopup(2000000, "card");  // one pending request at a time
    EXPECT_EQ(c->topup()->id, localId);
    ASSERT_TRUE(waitUntil([&] { return hub.framesOf("event").size() > 0; }, 10000));

    hub.sendSigned("command", {{"kind", "topup"},
                               {"id", "h-9"},
                               {"stage", "waiting-payment"},
                               {"amount", 10000},
                               {"via", "online"},
                               {"url", "https://pay.example/x"}});
    ASSERT_TRUE(waitUntil([&] { return c->topup()->id == "h-9"; }, 10000));
    // Cancelling takes effect at once, without waiting for the hub. The cancelled request stays
    // visible until it is dismissed.
    c->cancelTopup();
    EXPECT_EQ(c->topup()->stage, "cancelled");
    EXPECT_EQ(c->topup()->label, "شارژ لغو شد");
    c->dismissTopup();
    EXPECT_FALSE(c->topup());
}

// Time-outs on a fake clock (the network stays real).
TEST_F(ControllerLoginTest, PhoneCodesExpireAtMostFiveTimesAndTopupsTimeOut) {
    cloud.answer("POST", "/auth/device/start",
                 CloudAnswer::json(200, R"({"code":"ABCD1234","pollToken":"p1"})"));
    cloud.answer("POST", "/auth/device/poll", CloudAnswer::json(200, R"({"status":"pending"})"));
    test::FakeClock clock(QDateTime::currentDateTime());
    auto c = make(true, &clock);
    c->startPhoneLogin();
    ASSERT_TRUE(waitUntil([&] { return c->phoneLogin().has_value(); }, 10000));
    // Polls answer over the real network: let each one land before the next tick.
    auto tickUntil = [&](const std::function<bool()>& done) {
        // At most 40 steps of 2 s, which is 80 s on the fake clock. That is less than a code's 180
        // s, so one call cannot run through a second expiry.
        for (int k = 0; k < 40 && !done(); ++k) {
            clock.advance(2000);
            test::spinFor(30);
        }
        return done();
    };
    // Without expiresInSec a code lives 180 s; each expiry fetches a new one, the fifth ends it.
    for (int i = 1; i <= 4; ++i) {
        // Stops 2 s short of the expiry, so the first tick afterwards brings the code to 178 + 2 =
        // 180 s.
        clock.advance(178'000);
        test::spinFor(30);
        ASSERT_TRUE(tickUntil([&] { return cloud.count("POST", "/auth/device/start") == i + 1; }));
        ASSERT_TRUE(waitUntil([&] { return c->phoneLogin().has_value(); }, 10000));
    }
    clock.advance(178'000);
    test::spinFor(30);
    ASSERT_TRUE(tickUntil([&] { return c->phoneLoginError().has_value(); }));
    EXPECT_EQ(*c->phoneLoginError(), "کد منقضی شد؛ دوباره روی «با گوشی» بزن");
    // The first code plus four renewals; the fifth expiry sets the error without asking again.
    EXPECT_EQ(cloud.count("POST", "/auth/device/start"), 5);
    EXPECT_FALSE(c->phoneLogin());

    // A top-up request does nothing without a session, so one is opened first.
    hub.sendSigned("state", {{"mode", "active"}, {"rem", 3600}});
    ASSERT_TRUE(waitUntil([&] { return c->view() == AgentView::Home; }, 10000));
    c->requestTopup(50000, "cashier");
    // The limit is exactly 12 s: at 11,999 ms the request still waits, and one more millisecond
    // fails it.
    clock.advance(11'999);
    EXPECT_EQ(c->topup()->stage, "confirming");
    clock.advance(1);
    EXPECT_EQ(c->topup()->stage, "failed");
    EXPECT_EQ(c->topup()->label,
              "Hub پاسخ نداد؛ از صندوقدار بخواهید برنامهٔ Hub را "
              "به‌روز "
              "کند");

    // A request cancelled before any answer stays cancelled when its 12 s run out.
    c->requestTopup(50000, "cashier");
    c->cancelTopup();
    clock.advance(12'000);
    EXPECT_EQ(c->topup()->stage, "cancelled");
}

// A code that expires while the cloud is slow is renewed once, not once per poll tick: the
// renewals would otherwise use up the five codes in a few seconds.
TEST_F(ControllerLoginTest, AnExpiredCodeIsRenewedOnceWhileItsRequestRuns) {
    // Only the first code comes at once. The renewal meets the held answer.
    cloud.answerOnce("POST", "/auth/device/start",
                     CloudAnswer::json(200, R"({"code":"ABCD1234","pollToken":"p1"})"));
    CloudAnswer slow = CloudAnswer::json(200, R"({"code":"WXYZ9876","pollToken":"p2"})");
    slow.hold = true;
    cloud.answer("POST", "/auth/device/start", slow);
    cloud.answer("POST", "/auth/device/poll", CloudAnswer::json(200, R"({"status":"pending"})"));
    test::FakeClock clock(QDateTime::currentDateTime());
    auto c = make(true, &clock);
    c->startPhoneLogin();
    ASSERT_TRUE(waitUntil([&] { return c->phoneLogin().has_value(); }, 10000));
    clock.advance(178'000);
    test::spinFor(30);
    // Polls answer over the real network: let each land before the next tick.
    for (int k = 0; k < 40 && cloud.heldCount() == 0; ++k) {
        clock.advance(2000);
        test::spinFor(30);
    }
    ASSERT_EQ(cloud.heldCount(), 1);
    // Ten ticks add 20 s with the old code expired and the renewal unanswered. One request per
    // tick would raise the count far above the 2 expected below.
    for (int k = 0; k < 10; ++k) {
        clock.advance(2000);
        test::spinFor(20);
    }
    EXPECT_EQ(cloud.count("POST", "/auth/device/start"), 2);
    cloud.releaseHeld();
    // The slow answer is still taken, since this login was not cancelled.
    ASSERT_TRUE(waitUntil([&] { return c->phoneLoginCode() == "WXYZ-9876"; }, 10000));
    EXPECT_FALSE(c->phoneLoginError());
}

}  // namespace
}  // namespace quillarene
