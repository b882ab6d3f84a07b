/*
 * Drives an API client with real HTTP requests to a fake cloud on this machine and checks both
 * directions: the method, headers and body that go out, and what an answer turns into. A call ends
 * with a value, with an API error that has a message and perhaps a status, or with a format error.
 * The last tests put CustomerAuth in front of the client; it supplies the access token, renews it
 * after a 401 and repeats the call. The API base and the music relay are shared by the whole
 * process, so the fixture resets both after a test.
 */
#include "core/cloud/api.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <climits>
#include <memory>

#include "core/cloud/endpoints.h"
#include "core/cloud/music_proxy.h"
#include "support/fake_clock.h"
#include "support/fake_cloud.h"
#include "support/process_memory.h"
#include "support/wait.h"

namespace quillarene {

using test::CloudAnswer;
using test::FakeCloud;
using test::waitUntil;

namespace {

// Comparing parsed objects ignores the order of members, as QJsonObject keeps its keys sorted;
// where the order counts, a test compares the raw bytes. Text that is no object gives an empty
// one.
QJsonObject objectOf(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }

CloudAnswer status(int code, const QByteArray& body = {}) { return CloudAnswer::json(code, body); }

}  // namespace

// The cloud is declared before the client, so the client is destroyed while the server it talks to
// still exists.
class ApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(cloud.listen());
        Endpoints::setApiBase(cloud.baseUrl());
    }
    // musicJamendoKey() changes the relay as a side effect, so the relay is cleared here along
    // with the base and no test inherits it.
    void TearDown() override {
        Endpoints::setApiBase(QString());
        configureMusicProxy(std::nullopt, std::nullopt);
    }

    // Starts a call with a callback and waits (bounded) for its result.
    template <typename T, typename Start>
    ApiResult<T> run(Start start) {
        // The slot is shared with the callback and not kept on the stack: after a time-out run()
        // returns, and an answer that comes later still writes to live memory. The optional starts
        // empty, which tells "not answered yet" from an answer of whatever kind.
        auto out = std::make_shared<std::optional<ApiResult<T>>>();
        start(ApiCallback<T>([out](ApiResult<T> r) { out->emplace(std::move(r)); }));
        EXPECT_TRUE(waitUntil([out] { return out->has_value(); }, 5000));
        // The EXPECT has already failed the test here. Returning a failure keeps the empty
        // optional from being dereferenced below.
        if (!out->has_value()) return ApiFormatError{QStringLiteral("no answer")};
        return **out;
    }

    // No body, no token, and nullptr as the context, so the callback has no owner whose end would
    // cancel it.
    ApiResult<ApiJson> get(const QString& path) {
        return run<ApiJson>([&](auto cb) {
            api.request(QStringLiteral("GET"), path, std::nullopt, std::nullopt, std::nullopt,
                        nullptr, cb);
        });
    }

    FakeCloud cloud;
    ApiClient api;
};

// The scripted answer is keyed by /x?y=1, so an ok result also shows that the query was sent. The
// raw body shows that the object goes out as compact JSON.
TEST_F(ApiTest, SendsHeadersTokenAndJsonBody) {
    cloud.answer("POST", "/x?y=1", status(200, "{}"));
    const auto r = run<ApiJson>([&](auto cb) {
        api.request(QStringLiteral("POST"), QStringLiteral("/x?y=1"), QJsonObject{{"a", 1}},
                    std::nullopt, QStringLiteral("tok"), nullptr, cb);
    });
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(cloud.requests().size(), 1);
    const auto& sent = cloud.requests().first();
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("Accept"), "application/json");
    EXPECT_EQ(sent.header("Authorization"), "Bearer tok");
    EXPECT_EQ(sent.body, R"({"a":1})");
}

// GET and DELETE go out without a body although the call hands them one. LINK, which is none of
// the five usual methods, is sent as POST and keeps its body.
TEST_F(ApiTest, MethodsAreSentAsTheCloudExpects) {
    struct Row {
        const char* method;
        const char* sentAs;
        bool withBody;
    };
    const Row rows[] = {{"GET", "GET", false},    {"PUT", "PUT", true},
                        {"PATCH", "PATCH", true}, {"DELETE", "DELETE", false},
                        {"POST", "POST", true},   {"LINK", "POST", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.method);
        cloud.answer(row.sentAs, "/m", status(204));
        // Rows share the path /m, so the count before the call is what shows that this row sent
        // one request of its own.
        const int before = cloud.requests().size();
        const auto r = run<ApiJson>([&](auto cb) {
            api.request(QString::fromLatin1(row.method), QStringLiteral("/m"),
                        QJsonObject{{"k", "v"}}, std::nullopt, std::nullopt, nullptr, cb);
        });
        ASSERT_TRUE(r.ok());
        ASSERT_EQ(cloud.requests().size(), before + 1);
        const auto& sent = cloud.requests().last();
        EXPECT_EQ(sent.method, row.sentAs);
        EXPECT_EQ(sent.body, row.withBody ? QByteArray(R"({"k":"v"})") : QByteArray());
        EXPECT_TRUE(sent.header("Authorization").isEmpty());
    }
}

// With these success statuses an empty or unparsable body is no error but gives nullopt. That
// differs from the JSON text null, which is a value, QJsonValue::Null. A bare value such as 42 is
// accepted as well as an object, and "[1] [2]" is refused as a whole because more text follows the
// first value.
TEST_F(ApiTest, SuccessfulAnswersAreDecoded) {
    struct Row {
        int status;
        QByteArray body;
        ApiJson expected;
    };
    const Row rows[] = {
        {200, R"({"a":1})", QJsonValue(QJsonObject{{"a", 1}})},
        {204, "", std::nullopt},
        {200, "", std::nullopt},
        {200, "not json", std::nullopt},
        {200, "[1] [2]", std::nullopt},
        {200, "42", QJsonValue(42)},
        {201, R"("متن")", QJsonValue(QStringLiteral("متن"))},
        {200, "null", QJsonValue(QJsonValue::Null)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body.toStdString());
        cloud.answer("GET", "/ok", status(row.status, row.body));
        const auto r = get(QStringLiteral("/ok"));
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.value(), row.expected);
    }
}

// The text comes from the body's message member: a list is joined with the Persian comma, and a
// number or boolean is written out. A missing or null message, an unreadable body or a body that
// is no object gives the generic text. For 429 the client's own text wins even though the body has
// a message.
TEST_F(ApiTest, FailedStatusesGiveTheirPersianText) {
    struct Row {
        int status;
        QByteArray body;
        QString message;
    };
    const Row rows[] = {
        {400, R"({"message":["یک","دو"]})", QStringLiteral("یک، دو")},
        {400, R"({"message":42})", QStringLiteral("42")},
        {404, R"({"message":true})", QStringLiteral("true")},
        {422, R"({"message":"شماره درست نیست"})", QStringLiteral("شماره درست نیست")},
        {400, R"({"message":null})", texts::apiGenericError},
        {500, "<html>oops</html>", texts::apiGenericError},
        {503, "", texts::apiGenericError},
        {401, "{}", texts::apiGenericError},
        {409, R"(["message"])", texts::apiGenericError},
        {429, R"({"message":"x"})", texts::apiTooManyRequests},
        {302, "", texts::apiGenericError},  // a redirect without a target
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.status);
        cloud.answer("GET", "/fail", status(row.status, row.body));
        const auto r = get(QStringLiteral("/fail"));
        ASSERT_TRUE(r.isApiError());
        EXPECT_EQ(r.error().message, row.message);
        // The status is kept beside the text, so a caller can tell 401 from 500 although both
        // carry the generic text.
        EXPECT_EQ(r.error().status, row.status);
    }
}

// /hang sends nothing, while /drip sends a little every 40 ms and so keeps starting an idle limit
// of 300 ms afresh. Both must end with the time-out text and without a status, well inside the 5
// seconds that run() waits.
TEST_F(ApiTest, SilentOrTricklingServerGivesTheTimeOutText) {
    api.setTimeouts({300, 300, 300});
    CloudAnswer hang;
    hang.hang = true;
    CloudAnswer drip;  // never idle, never done: only a total deadline ends it
    drip.dripMs = 40;
    cloud.answer("GET", "/hang", hang);
    cloud.answer("GET", "/drip", drip);
    for (const char* path : {"/hang", "/drip"}) {
        SCOPED_TRACE(path);
        const auto r = get(QString::fromLatin1(path));
        ASSERT_TRUE(r.isApiError());
        EXPECT_EQ(r.error().message, texts::apiTimeout);
        EXPECT_FALSE(r.error().status.has_value());
    }
}

// With one millisecond of its limit left a call must still be open, and the last millisecond ends
// it. Time spent on earlier rows does not matter, because a limit counts from the start of its own
// call.
TEST_F(ApiTest, EachCallHasItsDeadlineOnTheClock) {
    // Declared before the client, so it outlives the client that holds a pointer to it.
    test::FakeClock clock;
    ApiClient timed(nullptr, &clock);
    // The handler gives the same silent answer whatever is asked, so the endpoints need not be
    // scripted one by one.
    cloud.handler = [](const test::CloudRequest&) {
        CloudAnswer silent;
        silent.hang = true;
        return std::optional<CloudAnswer>(silent);
    };
    using Answered = std::function<void()>;
    // The calls report different result types. Wrapping each callback in a plain done() lets one
    // table hold them all, at the price of not seeing the result.
    struct Row {
        const char* name;
        qint64 ms;
        std::function<void(ApiClient&, Answered)> start;
    };
    const Row rows[] = {
        {"requestOtp", 20000,
         [](ApiClient& a, Answered done) {
             a.requestOtp("0912", nullptr, [done](auto) { done(); });
         }},
        {"customerTicket", 20000,
         [](ApiClient& a, Answered done) {
             a.customerTicket("t", "g", nullptr, [done](auto) { done(); });
         }},
        {"devicePoll", 12000,
         [](ApiClient& a, Answered done) {
             a.devicePoll("c", "p", nullptr, [done](auto) { done(); });
         }},
        {"hasNationalId", 8000,
         [](ApiClient& a, Answered done) {
             a.hasNationalId("t", nullptr, [done](auto) { done(); });
         }},
        {"steamSessionKey", 8000,
         [](ApiClient& a, Answered done) {
             a.steamSessionKey("t", nullptr, [done](auto) { done(); });
         }},
        {"steamVaultGet", 8000,
         [](ApiClient& a, Answered done) {
             a.steamVaultGet("t", nullptr, [done](auto) { done(); });
         }},
        {"gameDetail", 12000,
         [](ApiClient& a, Answered done) { a.gameDetail("g", nullptr, [done](auto) { done(); }); }},
        {"musicJamendoKey", 8000,
         [](ApiClient& a, Answered done) { a.musicJamendoKey(nullptr, [done](auto) { done(); }); }},
        {"fetchImage", 12000,
         [this](ApiClient& a, Answered done) {
             a.fetchImage(cloud.baseUrl() + "/i.png", nullptr, [done](auto) { done(); });
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto before = cloud.requests().size();
        bool answered = false;
        row.start(timed, [&answered] { answered = true; });
        // The request has to be out before the clock moves. The count also shows that the row sent
        // one request.
        ASSERT_TRUE(waitUntil([&] { return cloud.requests().size() == before + 1; }));
        clock.advance(row.ms - 1);
        // Gives a time-out that fired too early real time to be delivered, so the check below can
        // catch it.
        test::spinFor(20);
        EXPECT_FALSE(answered);
        clock.advance(1);
        EXPECT_TRUE(waitUntil([&] { return answered; }));
    }
    // What a timed-out call reports.
    bool timedOut = false;
    // The rows above show when a call ends but ignore its result. This one looks at it: after
    // 20000 ms a bare request() has ended with the time-out text.
    timed.request(QStringLiteral("GET"), QStringLiteral("/t"), std::nullopt, std::nullopt,
                  std::nullopt, nullptr, [&timedOut](ApiResult<ApiJson> r) {
                      timedOut = r.isApiError() && r.error().message == texts::apiTimeout;
                  });
    ASSERT_TRUE(waitUntil([&] { return cloud.count("GET", "/t") == 1; }));
    clock.advance(20000);
    EXPECT_TRUE(waitUntil([&] { return timedOut; }));
}

// Two causes share one text: a port where nobody listens, and an address that the client will not
// use at all.
TEST_F(ApiTest, NoConnectionGivesTheConnectionText) {
    QTcpServer closed;
    // Port 0 lets the system pick a free port. Closing the server then leaves a port number on
    // which a connection is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString refused = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    // Plain HTTP is refused for anything but this machine.
    for (const QString& base : {refused, QStringLiteral("http://api.example.com")}) {
        SCOPED_TRACE(base.toStdString());
        Endpoints::setApiBase(base);
        const auto r = get(QStringLiteral("/x"));
        ASSERT_TRUE(r.isApiError());
        EXPECT_EQ(r.error().message, texts::apiNoConnection);
        EXPECT_FALSE(r.error().status.has_value());
    }
    // The base no longer points at the fake cloud, so a request arriving there would mean that the
    // client kept an old address.
    EXPECT_TRUE(cloud.requests().isEmpty());
}

// A redirect to another origin (here another port of this machine) is not followed, so the
// bearer token never reaches it; one on the cloud's own origin still is.
TEST_F(ApiTest, RedirectsLeaveTheCloudsOriginNever) {
    FakeCloud elsewhere;
    ASSERT_TRUE(elsewhere.listen());
    // The other origin would answer 200, so a redirect that was followed would show up as a
    // success. Both methods are scripted because a client that follows a 303 turns a POST into a
    // GET.
    elsewhere.answer("GET", "/me", status(200, R"({"stolen":true})"));
    elsewhere.answer("POST", "/me", status(200, R"({"stolen":true})"));
    for (const int code : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(code);
        CloudAnswer moved = status(code);
        moved.headers = {{"Location", elsewhere.baseUrl().toUtf8() + "/me"}};
        cloud.answer("GET", "/me", moved);
        cloud.answer("POST", "/me", moved);
        for (const char* method : {"GET", "POST"}) {
            const auto r = run<ApiJson>([&](auto cb) {
                api.request(QString::fromLatin1(method), QStringLiteral("/me"), QJsonObject{},
                            std::nullopt, QStringLiteral("secret-token"), nullptr, cb);
            });
            ASSERT_TRUE(r.isApiError()) << method;
            EXPECT_EQ(r.error().message, texts::apiGenericError) << method;
            // The redirect itself becomes the failure, so its own status is what the caller gets.
            EXPECT_EQ(r.error().status, code) << method;
        }
    }
    EXPECT_TRUE(elsewhere.requests().isEmpty());

    // The target has the same scheme, host and port as the first address, so the redirect is
    // followed, and the Authorization header goes along with it.
    CloudAnswer moved = status(307);
    moved.headers = {{"Location", cloud.baseUrl().toUtf8() + "/me/v2"}};
    cloud.answer("GET", "/me", moved);
    cloud.answer("GET", "/me/v2", status(200, R"({"id":7})"));
    const auto r = run<ApiJson>([&](auto cb) {
        api.request(QStringLiteral("GET"), QStringLiteral("/me"), std::nullopt, std::nullopt,
                    QStringLiteral("secret-token"), nullptr, cb);
    });
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(cloud.count("GET", "/me/v2"), 1);
    EXPECT_EQ(cloud.requestsTo("GET", "/me/v2").first().header("Authorization"),
              "Bearer secret-token");
}

// The ceiling is inclusive: 8 * 1024 * 1024 = 8388608 bytes pass and one more is refused. With a
// Content-Length the size is known before the body comes; without one it shows only as the bytes
// are counted. So both ways are tried on both sides of the ceiling.
TEST_F(ApiTest, AnswersOverEightMebibytesAreRefusedAsTheyStream) {
    constexpr qint64 kCeiling = 8 * 1024 * 1024;
    struct Row {
        const char* name;
        qint64 bytes;
        bool announced;  // with a Content-Length
        bool accepted;
    };
    const Row rows[] = {
        {"exactly 8 MiB", kCeiling, true, true},
        {"one byte over", kCeiling + 1, true, false},
        {"exactly 8 MiB, no length", kCeiling, false, true},
        {"one byte over, no length", kCeiling + 1, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CloudAnswer big;
        big.streamBytes = row.bytes;
        big.noLength = !row.announced;
        cloud.answer("GET", "/big", big);
        const ApiResult<ApiJson> r = get("/big");
        if (row.accepted) {
            ASSERT_TRUE(r.ok());
            ASSERT_TRUE(r.value());
            // The streamed body is one JSON string whose two quotes are not part of the value:
            // 8388608 bytes give 8388606 characters.
            EXPECT_EQ(r.value()->toString().size(), row.bytes - 2);
        } else {
            ASSERT_TRUE(r.isApiError());
            // To the caller a refused size looks like a lost connection: the connection text and
            // no status, although the server had begun to answer.
            EXPECT_EQ(r.error().message, texts::apiNoConnection);
            EXPECT_FALSE(r.error().status);
        }
    }
}

// 64 MiB are offered without a length, and the peak memory of the process may grow by less than 16
// MiB. That rules out a client which collects the whole answer first and judges its size
// afterwards.
TEST_F(ApiTest, AMuchLargerAnswerIsRefusedWithoutBeingHeld) {
    // The peak is a running maximum for the whole process. Without the reset, a peak left by
    // earlier tests, such as those with 8 MiB answers, would be mixed into the growth measured
    // here.
    if (!test::resetPeakMemory()) GTEST_SKIP() << "cannot reset the peak resident size here";
    // On Linux VmRSS is the resident size now and VmHWM its peak, both in KiB, so the difference
    // below is the growth during the call.
    const qint64 before = test::processMemoryKiB("VmRSS");
    CloudAnswer huge;
    huge.streamBytes = 64ll << 20;
    huge.noLength = true;
    cloud.answer("GET", "/huge", huge);
    const ApiResult<ApiJson> r = get("/huge");
    ASSERT_TRUE(r.isApiError());
    EXPECT_EQ(r.error().message, texts::apiNoConnection);
    const qint64 peakGrowth = test::processMemoryKiB("VmHWM") - before;
    EXPECT_LT(peakGrowth, 16 * 1024) << "KiB";
    // Refused part-way: most of it was never sent.
    ASSERT_TRUE(waitUntil([&] { return !cloud.deliveries().isEmpty(); }));
    // Counted on the server's side. Bytes already handed to socket buffers count as sent, so the
    // bound is half of the 64 MiB and not the client's ceiling.
    EXPECT_LT(cloud.deliveries().last().sentBytes, 32ll << 20);
}

// The JSON around the two bytes is well formed, and still the answer is a format error. Text that
// decodes but does not parse, such as "not json" in the table of successful answers, is ok with
// nullopt; broken encoding is not.
TEST_F(ApiTest, AnswerThatIsNotUtf8IsAFormatError) {
    cloud.answer("GET", "/bytes", status(200, QByteArray("{\"a\":\"\xff\xfe\"}")));
    EXPECT_TRUE(get(QStringLiteral("/bytes")).isFormatError());
}

// The context stands for the object on whose behalf a call is made. Once it is gone the callback
// must not run, since it may refer to things that went with it.
TEST_F(ApiTest, DestroyedContextDropsTheCallback) {
    cloud.answer("GET", "/late", [] {
        CloudAnswer a = status(200, "{}");
        a.hold = true;
        return a;
    }());
    auto context = std::make_unique<QObject>();
    bool called = false;
    api.request(QStringLiteral("GET"), QStringLiteral("/late"), std::nullopt, std::nullopt,
                std::nullopt, context.get(), [&called](ApiResult<ApiJson>) { called = true; });
    // Makes sure the call is under way when its context goes, so that the answer comes after the
    // destruction and not before.
    ASSERT_TRUE(waitUntil([&] { return cloud.heldCount() == 1; }));
    context.reset();
    cloud.releaseHeld();
    // A later call on the same client still answers, so the first one has been handled.
    cloud.answer("GET", "/next", status(200, "{}"));
    EXPECT_TRUE(get(QStringLiteral("/next")).ok());
    test::spinFor(50);
    EXPECT_FALSE(called);
}

// Three ways to get tokens share one answer shape, so one table covers them. The bodies are
// compared as objects here; their byte order has its own test further down.
TEST_F(ApiTest, TokenEndpointsSendTheirKeysAndReadThePair) {
    struct Row {
        const char* path;
        QJsonObject body;
        std::function<void(ApiClient&, ApiCallback<TokenPair>)> start;
    };
    const Row rows[] = {
        {"/auth/otp/verify",
         {{"phone", "09120000000"}, {"code", "1234"}},
         [](ApiClient& a, auto cb) { a.verifyOtp("09120000000", "1234", nullptr, cb); }},
        {"/auth/login",
         {{"email", "a@b.ir"}, {"password", "pw"}},
         [](ApiClient& a, auto cb) { a.login("a@b.ir", "pw", nullptr, cb); }},
        {"/auth/refresh",
         {{"refreshToken", "r0"}},
         [](ApiClient& a, auto cb) { a.refresh("r0", nullptr, cb); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        cloud.answer("POST", row.path, status(200, R"({"accessToken":"a1","refreshToken":"r1"})"));
        const auto r = run<TokenPair>([&](auto cb) { row.start(api, cb); });
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.value().accessToken, "a1");
        EXPECT_EQ(r.value().refreshToken, "r1");
        EXPECT_EQ(objectOf(cloud.requestsTo("POST", row.path).last().body), row.body);
    }
    // Both tokens must be strings: a number as refreshToken makes the whole answer a format error
    // and not a pair with one half.
    cloud.answer("POST", "/auth/login", status(200, R"({"accessToken":"a1","refreshToken":5})"));
    EXPECT_TRUE(run<TokenPair>([&](auto cb) { api.login("a", "b", nullptr, cb); }).isFormatError());
}

// These calls succeed by the status alone: the body "whatever" is no JSON, and the result is still
// ok. Asking for a one-time code works without a token, while the other four calls send theirs.
TEST_F(ApiTest, CallsWithoutAnAnswerSendWhatTheCloudReads) {
    struct Row {
        const char* method;
        const char* path;
        QByteArray body;
        QByteArray authorization;
        std::function<void(ApiClient&, ApiCallback<ApiNone>)> start;
    };
    // The vault bytes travel as base64, so 00 01 02 become AAEC. QByteArray gets the length 3
    // because the first byte is zero and would otherwise end the text at once.
    const Row rows[] = {
        {"POST", "/auth/otp/request", R"({"phone":"0912"})", "",
         [](ApiClient& a, auto cb) { a.requestOtp("0912", nullptr, cb); }},
        {"PUT", "/users/me/national-id", R"({"nationalId":"0012345679"})", "Bearer t",
         [](ApiClient& a, auto cb) { a.setNationalId("t", "0012345679", nullptr, cb); }},
        {"PUT", "/users/me/steam-vault", R"({"blob":"AAEC"})", "Bearer t",
         [](ApiClient& a, auto cb) { a.steamVaultPut("t", QByteArray("\0\1\2", 3), nullptr, cb); }},
        {"DELETE", "/users/me/steam-vault", "", "Bearer t",
         [](ApiClient& a, auto cb) { a.steamVaultDelete("t", nullptr, cb); }},
        {"DELETE", "/users/me/steam-session-key", "", "Bearer t",
         [](ApiClient& a, auto cb) { a.revokeSteamSessionKey("t", nullptr, cb); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        cloud.answer(row.method, row.path, status(200, "whatever"));
        ASSERT_TRUE(run<ApiNone>([&](auto cb) { row.start(api, cb); }).ok());
        const auto sent = cloud.requestsTo(row.method, row.path).last();
        EXPECT_EQ(sent.body, row.body);
        EXPECT_EQ(sent.header("Authorization"), row.authorization);
        // A refusal reaches the caller.
        cloud.answer(row.method, row.path, status(403, R"({"message":"نه"})"));
        // The same call again, now refused: having no value to return must not hide the status
        // from the caller.
        const auto refused = run<ApiNone>([&](auto cb) { row.start(api, cb); });
        ASSERT_TRUE(refused.isApiError());
        EXPECT_EQ(refused.error().status, 403);
    }
}

// The lifetime may be missing or null and is then 180 seconds. A fraction is cut, 90.7 to 90, and
// a number beyond int goes to the nearer end of its range. 4294967296 is 2 to the power of 32 and
// its low 32 bits are zero, so a conversion that wraps would give a code that expires at once.
TEST_F(ApiTest, DeviceStartReadsTheCodeAndItsLifetime) {
    struct Row {
        QByteArray answer;
        int lifetime;
    };
    const Row rows[] = {
        {R"({"code":"AB12CD34","pollToken":"p"})", 180},
        {R"({"code":"AB12CD34","pollToken":"p","expiresInSec":null})", 180},
        {R"({"code":"AB12CD34","pollToken":"p","expiresInSec":90.7})", 90},
        {R"({"code":"AB12CD34","pollToken":"p","expiresInSec":300})", 300},
        // Past int's range: the longest and the shortest lifetime it holds.
        {R"({"code":"AB12CD34","pollToken":"p","expiresInSec":1e300})", INT_MAX},
        {R"({"code":"AB12CD34","pollToken":"p","expiresInSec":4294967296})", INT_MAX},
        {R"({"code":"AB12CD34","pollToken":"p","expiresInSec":-1e300})", INT_MIN}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer.toStdString());
        cloud.answer("POST", "/auth/device/start", status(200, row.answer));
        const auto r =
            run<DeviceCode>([&](auto cb) { api.deviceStart("PC-3 · Cafe", nullptr, cb); });
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.value().code, "AB12CD34");
        EXPECT_EQ(r.value().pollToken, "p");
        EXPECT_EQ(r.value().expiresInSec, row.lifetime);
        // A code that lives on is not taken for one that has expired.
        const QDateTime at(QDate(2025, 3, 1), QTime(18, 0));
        // expiresAt is the start plus the lifetime, so it lies after the start exactly when the
        // lifetime is positive. INT_MIN is the one row where it does not.
        EXPECT_EQ(PhoneLogin::fromDeviceCode(r.value(), at, "https://w.test").expiresAt > at,
                  row.lifetime > 0);
    }
    EXPECT_EQ(objectOf(cloud.requests().last().body), QJsonObject({{"label", "PC-3 · Cafe"}}));
    // Unlike the lifetime, the code has no default: a number in its place is a format error.
    cloud.answer("POST", "/auth/device/start", status(200, R"({"code":1,"pollToken":"p"})"));
    EXPECT_TRUE(
        run<DeviceCode>([&](auto cb) { api.deviceStart("x", nullptr, cb); }).isFormatError());
}

// Anything short of an approval is a success without tokens, even an array or an empty body. So a
// poll that comes before the customer has approved is no error for the caller.
TEST_F(ApiTest, DevicePollGivesTokensOnlyWhenApproved) {
    struct Row {
        QByteArray answer;
        bool tokens;
    };
    const Row rows[] = {
        {R"({"status":"approved","accessToken":"a","refreshToken":"r"})", true},
        {R"({"status":"pending"})", false},
        {R"([])", false},
        {"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer.toStdString());
        cloud.answer("POST", "/auth/device/poll", status(200, row.answer));
        const auto r = run<std::optional<TokenPair>>(
            [&](auto cb) { api.devicePoll("AB12CD34", "p", nullptr, cb); });
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.value().has_value(), row.tokens);
    }
    EXPECT_EQ(objectOf(cloud.requests().last().body),
              QJsonObject({{"code", "AB12CD34"}, {"pollToken", "p"}}));
}

// A number is written out, so 77 becomes "77", and a missing ticket becomes an empty text, still
// with ok(). A caller that needs a ticket therefore has to look at the text as well as at ok().
TEST_F(ApiTest, CustomerTicketIsTheTextOfTicket) {
    struct Row {
        QByteArray answer;
        QString ticket;
    };
    const Row rows[] = {{R"({"ticket":"t-1"})", "t-1"}, {R"({"ticket":77})", "77"}, {"{}", ""}};
    for (const Row& row : rows) {
        cloud.answer("POST", "/hub/customer-ticket", status(200, row.answer));
        const auto r =
            run<QString>([&](auto cb) { api.customerTicket("tok", "g-9", nullptr, cb); });
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.value(), row.ticket);
    }
    const auto sent = cloud.requests().last();
    EXPECT_EQ(sent.header("Authorization"), "Bearer tok");
    EXPECT_EQ(objectOf(sent.body), QJsonObject({{"gamenetId", "g-9"}}));
}

// The optional holds three outcomes: true for a boolean true, false for an object with something
// else or nothing under has, and nullopt for "not known" when the answer is no object or the
// status is a failure. "yes" is a string and so counts as false.
TEST_F(ApiTest, HasNationalIdNeverFailsWithACloudRefusal) {
    struct Row {
        int status;
        QByteArray answer;
        std::optional<bool> has;
    };
    const Row rows[] = {
        {200, R"({"has":true})", true}, {200, R"({"has":"yes"})", false}, {200, "{}", false},
        {200, "[true]", std::nullopt},  {401, "{}", std::nullopt},        {500, "", std::nullopt}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer.toStdString());
        cloud.answer("GET", "/users/me/national-id", status(row.status, row.answer));
        const auto r =
            run<std::optional<bool>>([&](auto cb) { api.hasNationalId("t", nullptr, cb); });
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.value(), row.has);
    }
}

// The size is judged after decoding: 31 and 33 bytes are refused just like text that is no base64.
// Those rows give ok() without a key, and so does an id that is no string. A 404 stays an error
// here, unlike in steamVaultGet().
TEST_F(ApiTest, SteamSessionKeyNeedsExactly32Bytes) {
    const QByteArray key32(32, 'k');
    struct Row {
        QByteArray answer;
        bool found;
    };
    // The raw literals stop just after the quote that opens the key's value; the base64 text
    // follows, and the last piece closes the quote and the object.
    const Row rows[] = {
        {R"({"id":"v1","key":")" + key32.toBase64() + "\"}", true},
        {R"({"id":"v1","key":")" + QByteArray(31, 'k').toBase64() + "\"}", false},
        {R"({"id":"v1","key":")" + QByteArray(33, 'k').toBase64() + "\"}", false},
        {R"({"id":"v1","key":"!!not base64!!"})", false},
        {R"({"id":7,"key":")" + key32.toBase64() + "\"}", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer.toStdString());
        cloud.answer("GET", "/users/me/steam-session-key", status(200, row.answer));
        const auto r = run<std::optional<SteamSessionKey>>(
            [&](auto cb) { api.steamSessionKey("t", nullptr, cb); });
        ASSERT_TRUE(r.ok());
        ASSERT_EQ(r.value().has_value(), row.found);
        if (row.found) {
            EXPECT_EQ(r.value()->id, "v1");
            EXPECT_EQ(r.value()->key, key32);
        }
    }
    cloud.answer("GET", "/users/me/steam-session-key", status(404, "{}"));
    EXPECT_TRUE(run<std::optional<SteamSessionKey>>([&](auto cb) {
                    api.steamSessionKey("t", nullptr, cb);
                }).isApiError());
}

// A 404 means that no vault is stored, which is an ordinary result, and a blob that is no string
// or no base64 counts as nothing too. The 500 must come through as an error, or a caller could
// take a vault it failed to read for one that does not exist.
TEST_F(ApiTest, SteamVaultGetTreats404AsNothing) {
    struct Row {
        int status;
        QByteArray answer;
        bool raises;
        std::optional<QByteArray> blob;
    };
    const Row rows[] = {{200, R"({"blob":"AAEC"})", false, QByteArray("\0\1\2", 3)},
                        {200, R"({"blob":"#"})", false, std::nullopt},
                        {200, R"({"blob":1})", false, std::nullopt},
                        {404, R"({"message":"none"})", false, std::nullopt},
                        {500, "", true, std::nullopt}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.status);
        cloud.answer("GET", "/users/me/steam-vault", status(row.status, row.answer));
        const auto r =
            run<std::optional<QByteArray>>([&](auto cb) { api.steamVaultGet("t", nullptr, cb); });
        if (row.raises) {
            ASSERT_TRUE(r.isApiError());
            EXPECT_EQ(r.error().status, row.status);
            continue;
        }
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.value(), row.blob);
    }
}

// The slug is encoded as a single path segment: the blank becomes %20 and the slash %2F. A bare
// slash would split "half life/2" into two segments and ask for another path.
TEST_F(ApiTest, GameDetailEncodesTheSlugAndTreats404AsNothing) {
    const QString path = QStringLiteral("/games/half%20life%2F2");
    cloud.answer("GET", path, status(200, R"({"title":"Half-Life 2"})"));
    // Repeats the same call for each answer scripted below. An array with status 200 and a 404
    // both mean "no detail", while a 500 is an error.
    auto detail = [&] {
        return run<std::optional<QJsonObject>>(
            [&](auto cb) { api.gameDetail(QStringLiteral("half life/2"), nullptr, cb); });
    };
    auto r = detail();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), QJsonObject({{"title", "Half-Life 2"}}));
    cloud.answer("GET", path, status(200, "[]"));
    EXPECT_EQ(detail().value(), std::nullopt);
    cloud.answer("GET", path, status(404, "{}"));
    r = detail();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), std::nullopt);
    cloud.answer("GET", path, status(500, "{}"));
    EXPECT_TRUE(detail().isApiError());
}

// The bytes on the wire, member by member in the cloud's order (a sorted object would send
// "code" before "phone").
TEST_F(ApiTest, EveryBodyKeepsTheMemberOrderTheCloudReads) {
    // Takes a result of whatever type and ignores it. The answer {} is no use to some of these
    // calls, for instance login(), which needs two tokens, but here only the request is looked at.
    const auto none = [](auto) {};
    struct Row {
        const char* method;
        const char* path;
        QByteArray body;
        std::function<void(ApiClient&)> start;
    };
    // matchLauncherGames() takes the names first and still sends steamAppIds first, so the order
    // on the wire does not follow the arguments. Sorted keys would put names in front as well.
    const Row rows[] = {
        {"POST", "/auth/otp/request", R"({"phone":"09120000000"})",
         [&](ApiClient& a) { a.requestOtp("09120000000", nullptr, none); }},
        {"POST", "/auth/otp/verify", R"({"phone":"09120000000","code":"12345"})",
         [&](ApiClient& a) { a.verifyOtp("09120000000", "12345", nullptr, none); }},
        {"POST", "/auth/login", R"({"email":"a@b.ir","password":"pw"})",
         [&](ApiClient& a) { a.login("a@b.ir", "pw", nullptr, none); }},
        {"POST", "/auth/refresh", R"({"refreshToken":"r0"})",
         [&](ApiClient& a) { a.refresh("r0", nullptr, none); }},
        {"POST", "/auth/device/start", R"({"label":"PC-3"})",
         [&](ApiClient& a) { a.deviceStart("PC-3", nullptr, none); }},
        {"POST", "/auth/device/poll", R"({"code":"AB12CD34","pollToken":"p"})",
         [&](ApiClient& a) { a.devicePoll("AB12CD34", "p", nullptr, none); }},
        {"POST", "/hub/customer-ticket", R"({"gamenetId":"g-9"})",
         [&](ApiClient& a) { a.customerTicket("t", "g-9", nullptr, none); }},
        {"PUT", "/users/me/national-id", R"({"nationalId":"0012345679"})",
         [&](ApiClient& a) { a.setNationalId("t", "0012345679", nullptr, none); }},
        {"PUT", "/users/me/steam-vault", R"({"blob":"AAEC"})",
         [&](ApiClient& a) { a.steamVaultPut("t", QByteArray("\0\1\2", 3), nullptr, none); }},
        {"POST", "/games/launcher-match", R"({"steamAppIds":[570],"names":["Dota 2"]})",
         [&](ApiClient& a) { a.matchLauncherGames({"Dota 2"}, {570}, nullptr, none); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        cloud.answer(row.method, row.path, status(200, "{}"));
        row.start(api);
        // row.start() merely begins the call, so the request has to be awaited before it can be
        // read.
        ASSERT_TRUE(waitUntil([&] { return !cloud.requestsTo(row.method, row.path).isEmpty(); }));
        EXPECT_EQ(cloud.requestsTo(row.method, row.path).last().body, row.body);
    }
}

// Elements that are no objects are skipped: 3 and "x" go, while the object with an empty title
// stays, as titles are not judged at this level. That is why two of the three matches remain.
TEST_F(ApiTest, CatalogueListsKeepTheirObjects) {
    cloud.answer("POST", "/games/launcher-match",
                 status(200, R"([{"title":"Dota 2"},3,{"title":""}])"));
    const auto matched = run<QList<QJsonObject>>([&](auto cb) {
        api.matchLauncherGames({QStringLiteral("Dota 2")}, {570, 730}, nullptr, cb);
    });
    ASSERT_TRUE(matched.ok());
    EXPECT_EQ(matched.value().size(), 2);
    // The ids come first, as the cloud reads them.
    EXPECT_EQ(cloud.requests().last().body, R"({"steamAppIds":[570,730],"names":["Dota 2"]})");

    cloud.answer("GET", "/games/paged?pageSize=24&sort=rating",
                 status(200, R"({"items":[{"title":"A"},"x"]})"));
    const auto featured = run<QList<QJsonObject>>([&](auto cb) { api.featuredGames(nullptr, cb); });
    ASSERT_TRUE(featured.ok());
    EXPECT_EQ(featured.value(), QList<QJsonObject>({QJsonObject{{"title", "A"}}}));
    // The featured list has to sit in items. A bare array is a format error and not an empty list,
    // so a caller can tell a wrong answer from a cloud without featured games.
    cloud.answer("GET", "/games/paged?pageSize=24&sort=rating", status(200, "[]"));
    EXPECT_TRUE(
        run<QList<QJsonObject>>([&](auto cb) { api.featuredGames(nullptr, cb); }).isFormatError());

    // A wallpaper needs a url that is not empty: of the four elements the first alone has one, and
    // the result holds the bare addresses as the cloud gave them.
    cloud.answer("GET", "/default-profile-images?kind=AGENT_WALLPAPER",
                 status(200, R"([{"url":"/uploads/a.jpg"},{"url":""},{"x":1},"s"])"));
    const auto walls = run<QStringList>([&](auto cb) { api.wallpapers(nullptr, cb); });
    ASSERT_TRUE(walls.ok());
    EXPECT_EQ(walls.value(), QStringList({QStringLiteral("/uploads/a.jpg")}));
}

// musicJamendoKey() does two things with one answer: it returns the trimmed client id and sets the
// relay for the whole process. The slash at the end of the base is dropped on the way.
TEST_F(ApiTest, MusicConfigSetsOrClearsTheRelay) {
    cloud.answer(
        "GET", "/talk/music-config",
        status(200, R"({"jamendoClientId":"  abc ","musicProxyBase":"https://relay.example/",)"
                    R"("musicProxyKey":"k1"})"));
    auto r = run<std::optional<QString>>([&](auto cb) { api.musicJamendoKey(nullptr, cb); });
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), QStringLiteral("abc"));
    ASSERT_TRUE(musicProxy().has_value());
    EXPECT_EQ(musicProxy()->base, "https://relay.example");
    EXPECT_EQ(musicProxy()->key, "k1");

    // A blank id counts as none. The answer has no relay members either, and that clears the relay
    // set a moment ago; the call itself is still ok.
    cloud.answer("GET", "/talk/music-config", status(200, R"({"jamendoClientId":"   "})"));
    r = run<std::optional<QString>>([&](auto cb) { api.musicJamendoKey(nullptr, cb); });
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), std::nullopt);
    EXPECT_FALSE(musicProxy().has_value());

    // A refusal leaves the relay as it was.
    configureMusicProxy(QStringLiteral("https://relay.example"), QStringLiteral("k2"));
    // A successful answer without a relay clears it, but a failed one says nothing about it, so a
    // passing fault at the cloud must not switch the relay off.
    cloud.answer("GET", "/talk/music-config", status(500, ""));
    EXPECT_TRUE(run<std::optional<QString>>([&](auto cb) {
                    api.musicJamendoKey(nullptr, cb);
                }).isApiError());
    EXPECT_TRUE(musicProxy().has_value());
}

// The relay needs both an https base and a key that is not blank after trimming. If either is
// missing, there is no relay at all and not one with half its settings.
TEST(ApiMusicProxy, NeedsAnHttpsBaseAndAKey) {
    struct Row {
        std::optional<QString> base;
        std::optional<QString> key;
        std::optional<QString> expectedBase;
    };
    const Row rows[] = {{" https://r.example/ ", " k ", "https://r.example"},
                        {"https://r.example", "k", "https://r.example"},
                        {"http://r.example", "k", std::nullopt},
                        {"https://r.example", "  ", std::nullopt},
                        {std::nullopt, "k", std::nullopt},
                        {"https://r.example", std::nullopt, std::nullopt}};
    for (const Row& row : rows) {
        // Sets an old relay first, so that a refused row shows the setting being cleared and not
        // just left unset.
        configureMusicProxy(QStringLiteral("https://old.example"), QStringLiteral("old"));
        configureMusicProxy(row.base, row.key);
        const auto proxy = musicProxy();
        ASSERT_EQ(proxy.has_value(), row.expectedBase.has_value());
        if (proxy) {
            EXPECT_EQ(proxy->base, *row.expectedBase);
            EXPECT_EQ(proxy->key, "k");
        }
    }
    // There is no fixture here to reset the shared setting, so the test does it itself.
    configureMusicProxy(std::nullopt, std::nullopt);
}

// An image is kept when the status is 200, the body has between 1 and kMaxImageBytes bytes, and
// the type, if one is given, is an image type in lower case. 203 is refused although it is a
// success status. A refusal gives nullopt and no reason.
TEST_F(ApiTest, FetchImageKeepsOnlyPlausibleImages) {
    struct Row {
        const char* name;
        int status;
        qsizetype size;
        std::optional<QByteArray> type;
        bool kept;
    };
    const Row rows[] = {
        {"png", 200, 100, QByteArray("image/png"), true},
        {"no type", 200, 100, std::nullopt, true},
        {"empty type", 200, 100, QByteArray(""), true},
        {"largest", 200, ApiClient::kMaxImageBytes, QByteArray("image/jpeg"), true},
        {"203", 203, 100, QByteArray("image/png"), false},
        {"empty body", 200, 0, QByteArray("image/png"), false},
        {"too large", 200, ApiClient::kMaxImageBytes + 1, QByteArray("image/png"), false},
        {"html", 200, 100, QByteArray("text/html"), false},
        {"capital type", 200, 100, QByteArray("Image/png"), false},
        {"404", 404, 100, QByteArray("image/png"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CloudAnswer a = status(row.status, QByteArray(row.size, 'p'));
        a.contentType = row.type;
        cloud.answer("GET", "/logo.png", a);
        const auto bytes = run<std::optional<QByteArray>>([&](auto cb) {
            // fetchImage() hands over a bare optional and not an ApiResult, so the inner callback
            // wraps it for run(). bytes.ok() then says just that the callback came; whether there
            // is an image is told by the optional inside.
            api.fetchImage(cloud.baseUrl() + "/logo.png", nullptr,
                           [cb](std::optional<QByteArray> b) { cb(std::move(b)); });
        });
        ASSERT_TRUE(bytes.ok());
        EXPECT_EQ(bytes.value().has_value(), row.kept);
        if (row.kept) {
            EXPECT_EQ(bytes.value()->size(), row.size);
        }
        // No API headers go with an image download.
        EXPECT_TRUE(cloud.requests().last().header("Accept") != "application/json");
    }
    // Shortened after the table, so the row with the largest image runs under the client's own
    // limits. A server that stays silent then gives nullopt, like the refused rows.
    api.setTimeouts({300, 300, 300});
    CloudAnswer hang;
    hang.hang = true;
    cloud.answer("GET", "/slow.png", hang);
    const auto none = run<std::optional<QByteArray>>([&](auto cb) {
        api.fetchImage(cloud.baseUrl() + "/slow.png", nullptr,
                       [cb](std::optional<QByteArray> b) { cb(std::move(b)); });
    });
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none.value().has_value());
}

// A code of eight characters is shown as four and four with a dash; the other lengths here, 0, 6,
// 7 and 9, are shown as they are. The dash is for display alone: the address below carries
// AB12CD34 without it.
TEST(ApiPhoneLogin, DisplaysEightCharacterCodesInTwoHalves) {
    const std::pair<QString, QString> rows[] = {{"AB12CD34", "AB12-CD34"},  {"AB12CD3", "AB12CD3"},
                                                {"AB12CD345", "AB12CD345"}, {"", ""},
                                                {"7K2M9QXT", "7K2M-9QXT"},  {"7K2M9Q", "7K2M9Q"}};
    for (const auto& [code, shown] : rows) {
        PhoneLogin login;
        login.code = code;
        EXPECT_EQ(login.display(), shown);
    }
    const QDateTime at(QDate(2025, 3, 1), QTime(18, 0));
    // The three values are the code, the poll token and the lifetime in seconds, so the login
    // started at 18:00 expires at 18:01:30.
    const PhoneLogin made = PhoneLogin::fromDeviceCode({"AB12CD34", "p", 90}, at,
                                                       QStringLiteral("https://web.example"));
    EXPECT_EQ(made.expiresAt, at.addSecs(90));
    EXPECT_EQ(made.url, "https://web.example/pc-login?code=AB12CD34");
    EXPECT_EQ(made.pollToken, "p");
}

// Token-bearing calls through the customer's tokens.
class ApiAuthTest : public ApiTest {
protected:
    // The base SetUp() goes first, because the cloud must be listening before it is used. The
    // client starts with old and r1 and a refresh hands out new and r2, so a token seen in a
    // request tells whether it was sent before or after the renewal.
    void SetUp() override {
        ApiTest::SetUp();
        auth.setTokens({QStringLiteral("old"), QStringLiteral("r1")});
        cloud.answer("POST", "/auth/refresh",
                     status(200, R"({"accessToken":"new","refreshToken":"r2"})"));
    }
    ApiResult<ApiNone> deleteVault() {
        return run<ApiNone>([&](auto cb) { startDeleteVault(cb); });
    }
    // withAuth() runs the inner function with the stored access token, and once more with the new
    // one after a renewal. The function therefore has to use the token it is given; one captured
    // beforehand would send the refused token again.
    void startDeleteVault(ApiCallback<ApiNone> cb) {
        auth.withAuth<ApiNone>(
            [this](const QString& token, ApiCallback<ApiNone> done) {
                api.steamVaultDelete(token, nullptr, done);
            },
            nullptr, cb);
    }
    // A second call with a path of its own, so that two calls can overlap and still be counted
    // apart.
    void startRevoke(ApiCallback<ApiNone> cb) {
        auth.withAuth<ApiNone>(
            [this](const QString& token, ApiCallback<ApiNone> done) {
                api.revokeSteamSessionKey(token, nullptr, done);
            },
            nullptr, cb);
    }
    // The new access token is accepted, any other refused with 401.
    void acceptOnlyNewToken() {
        // Returning nullopt leaves a request to the scripted answers, so a test can still choose
        // how the refresh goes while this handler judges the other calls.
        cloud.handler = [](const test::CloudRequest& r) -> std::optional<CloudAnswer> {
            if (r.path == "/auth/refresh") return std::nullopt;
            if (r.header("Authorization") == "Bearer new") return status(204);
            return status(401, R"({"message":"توکن نامعتبر"})");
        };
    }
    // The list keeps the order of arrival, so a retry shows up as old followed by new.
    QStringList tokensSentTo(const QString& path) const {
        QStringList tokens;
        for (const auto& r : cloud.requestsTo("DELETE", path))
            tokens << QString::fromUtf8(r.header("Authorization"));
        return tokens;
    }

    // Belongs to the derived class and is destroyed before the members of the base, so the client
    // it points to outlives it.
    CustomerAuth auth{&api};
};

// The whole path: the call with old gets 401, r1 is traded for new and r2, and the call is
// repeated with new. The caller sees just the second answer. Both new tokens are stored, since the
// next renewal will need r2.
TEST_F(ApiAuthTest, A401RefreshesOnceAndRetriesWithTheNewToken) {
    acceptOnlyNewToken();
    ASSERT_TRUE(deleteVault().ok());
    EXPECT_EQ(tokensSentTo("/users/me/steam-vault"), QStringList({"Bearer old", "Bearer new"}));
    ASSERT_EQ(cloud.count("POST", "/auth/refresh"), 1);
    EXPECT_EQ(objectOf(cloud.requestsTo("POST", "/auth/refresh").first().body),
              QJsonObject({{"refreshToken", "r1"}}));
    EXPECT_EQ(auth.accessToken(), QStringLiteral("new"));
    EXPECT_EQ(auth.refreshToken(), QStringLiteral("r2"));
}

// The caller gets the failure of the refresh, 400 with its text, and not the 401 that led to it.
// Without a new token there is nothing to repeat the call with, so it went out once, and the old
// access token stays.
TEST_F(ApiAuthTest, AFailingRefreshPassesItsFailureOn) {
    acceptOnlyNewToken();
    cloud.answer("POST", "/auth/refresh", status(400, R"({"message":"نشست تمام شد"})"));
    const auto r = deleteVault();
    ASSERT_TRUE(r.isApiError());
    EXPECT_EQ(r.error().message, QStringLiteral("نشست تمام شد"));
    EXPECT_EQ(r.error().status, 400);
    EXPECT_EQ(auth.accessToken(), QStringLiteral("old"));
    EXPECT_EQ(cloud.count("DELETE", "/users/me/steam-vault"), 1);
}

// The script refuses the vault call whatever token it carries, while the refresh succeeds. One
// renewal for a call is the bound that keeps a lasting 401 from going round in circles: two tries,
// one refresh.
TEST_F(ApiAuthTest, ASecond401IsFinal) {
    cloud.answer("DELETE", "/users/me/steam-vault", status(401, R"({"message":"دوباره"})"));
    const auto r = deleteVault();
    ASSERT_TRUE(r.isApiError());
    EXPECT_EQ(r.error().status, 401);
    EXPECT_EQ(cloud.count("POST", "/auth/refresh"), 1);
    EXPECT_EQ(cloud.count("DELETE", "/users/me/steam-vault"), 2);
}

// With no refresh token to trade in, the 401 goes straight to the caller, its text included, and
// the refresh endpoint is not asked.
TEST_F(ApiAuthTest, WithoutARefreshTokenTheFirst401Stands) {
    auth.setTokens({QStringLiteral("old"), QString()});
    acceptOnlyNewToken();
    const auto r = deleteVault();
    ASSERT_TRUE(r.isApiError());
    EXPECT_EQ(r.error().message, QStringLiteral("توکن نامعتبر"));
    EXPECT_EQ(cloud.count("POST", "/auth/refresh"), 0);
}

// This failure is made on this side: no server was asked, so there is no status, and the text asks
// for a sign-in.
TEST_F(ApiAuthTest, WithoutAnAccessTokenSignInIsRequired) {
    auth.clear();
    const auto r = deleteVault();
    ASSERT_TRUE(r.isApiError());
    EXPECT_EQ(r.error().message, texts::apiLoginRequired);
    EXPECT_FALSE(r.error().status.has_value());
    EXPECT_TRUE(cloud.requests().isEmpty());
}

// Two calls get their 401 while a single renewal is under way. The second joins it and does not
// start another, and both are then repeated with new.
TEST_F(ApiAuthTest, Concurrent401sShareOneRefresh) {
    acceptOnlyNewToken();
    CloudAnswer slowRefresh = status(200, R"({"accessToken":"new","refreshToken":"r2"})");
    // Held, so that the renewal cannot finish before the second 401 arrives; otherwise the two
    // calls would not overlap at all.
    slowRefresh.hold = true;
    cloud.answer("POST", "/auth/refresh", slowRefresh);
    std::optional<ApiResult<ApiNone>> first, second;
    startDeleteVault([&](ApiResult<ApiNone> r) { first.emplace(r); });
    startRevoke([&](ApiResult<ApiNone> r) { second.emplace(r); });
    // The held answer is the refresh, as the refusals are not held. It shows that one 401 has been
    // handled, and the counts show that both deletes were sent once.
    ASSERT_TRUE(waitUntil([&] {
        return cloud.heldCount() == 1 && cloud.count("DELETE", "/users/me/steam-vault") == 1 &&
               cloud.count("DELETE", "/users/me/steam-session-key") == 1;
    }));
    test::spinFor(100);  // lets the second 401 reach the client while the refresh is held
    cloud.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return first && second; }));
    EXPECT_TRUE(first->ok());
    EXPECT_TRUE(second->ok());
    EXPECT_EQ(cloud.count("POST", "/auth/refresh"), 1);
    EXPECT_EQ(tokensSentTo("/users/me/steam-session-key"),
              QStringList({"Bearer old", "Bearer new"}));
}

TEST_F(ApiAuthTest, A401AfterTheRenewalRetriesWithoutAnotherRefresh) {
    // The vault call's first answer waits until the other call has renewed the tokens.
    cloud.handler = [](const test::CloudRequest& r) -> std::optional<CloudAnswer> {
        if (r.path == "/auth/refresh") return std::nullopt;
        if (r.header("Authorization") == "Bearer new") return status(204);
        CloudAnswer refused = status(401, "{}");
        // Requests with new have been answered above, so this holds back the vault call's first
        // try alone. The other call gets its 401 at once and carries out the renewal.
        refused.hold = r.path == "/users/me/steam-vault";
        return refused;
    };
    std::optional<ApiResult<ApiNone>> first, second;
    startDeleteVault([&](ApiResult<ApiNone> r) { first.emplace(r); });
    ASSERT_TRUE(waitUntil([&] { return cloud.heldCount() == 1; }));
    startRevoke([&](ApiResult<ApiNone> r) { second.emplace(r); });
    // Once the second call has ended, new is stored. Only then may the held 401 go out, since it
    // has to arrive after the renewal.
    ASSERT_TRUE(waitUntil([&] { return second.has_value(); }));
    EXPECT_TRUE(second->ok());
    cloud.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return first.has_value(); }));
    EXPECT_TRUE(first->ok());
    // The late 401 belongs to a request sent with old, while new was already there. The call is
    // simply repeated with new, so the count stays at the one refresh that the other call made.
    EXPECT_EQ(cloud.count("POST", "/auth/refresh"), 1);
    EXPECT_EQ(tokensSentTo("/users/me/steam-vault"), QStringList({"Bearer old", "Bearer new"}));
}

}  // namespace quillarene
