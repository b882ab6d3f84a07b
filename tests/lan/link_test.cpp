/*
 * A real AgentLink talks over loopback to a FakeHub while a FakeClock drives its timers, so delays
 * of many seconds run at once. The hub's welcome carries a challenge, the link answers with a
 * signed hello, and the first valid signed state brings it online; after that pings, logins,
 * configs and commands flow. The fixture records what the link emits in lists that the tests
 * inspect. Network traffic still needs the real event loop, so tests alternate between advancing
 * the clock and waiting for a condition. The hub's counts run on over a whole test, which is why
 * loops compare against a number taken beforehand.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>

#include "lan/agent_link.h"
#include "lan/texts.h"
#include "support/fake_clock.h"
#include "support/fake_hub.h"
#include "support/wait.h"

namespace quillarene {
namespace {

using test::FakeClock;
using test::FakeHub;
using test::waitUntil;

// Both the hub and the link are built from this id and the secret below, so they derive the same
// session key from a challenge.
const QString kAgentId = QStringLiteral("agent-7");
const QByteArray kSecret = QByteArray(32, '\x0f');

// A loopback port nobody listens on.
quint16 closedPort() {
    // Port 0 lets the system choose a free port. It has to be read before close(), because a
    // closed server no longer reports it.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(hub.listen()); }

    // The link is disposed and destroyed while the lists its signal handlers write to still exist.
    // Disposal finishes through a callback, so the event loop has to run until that arrives.
    void TearDown() override {
        if (link) {
            bool done = false;
            link->dispose([&] { done = true; });
            waitUntil([&] { return done; }, 3000);
        }
        // Answers still on their way must reach this fixture, not the next one.
        link.reset();
        QCoreApplication::processEvents();
    }

    // Replaces any earlier link and connects all handlers before start(), so the first
    // `connecting` is recorded too. Without a port the link dials the fake hub. The recorded lists
    // are not cleared here; a test that makes several links does that itself where it matters.
    void makeLink(std::optional<quint16> port = std::nullopt,
                  AgentLinkOptions options = {kAgentId, kSecret, "1.18.2"}) {
        link = std::make_unique<AgentLink>("127.0.0.1", port.value_or(hub.port()), "machine-1",
                                           "PC 7", options, clock);
        QObject::connect(link.get(), &AgentLink::statuses, [this](LinkStatus s) {
            statuses.append(s);
            if (s == LinkStatus::connecting) ++attempts;
        });
        QObject::connect(link.get(), &AgentLink::states,
                         [this](const AgentState& s) { states.append(s); });
        QObject::connect(link.get(), &AgentLink::configs,
                         [this](const HubConfig& c) { configs.append(c); });
        QObject::connect(link.get(), &AgentLink::commands,
                         [this](const QJsonObject& c) { commands.append(c); });
        QObject::connect(link.get(), &AgentLink::fatalReasons,
                         [this](const QString& r) { fatals.append(r); });
    }

    // Counts over all connections of the hub, not just the current one.
    int hellos() const { return int(hub.framesOf("hello").size()); }

    // Starts the link and waits for its hello (the session key exists then).
    void startToHello() {
        // A link the test has already made, perhaps with its own options, is kept. A failed ASSERT
        // in this helper ends the helper, not the test that called it.
        if (!link) makeLink();
        link->start();
        ASSERT_TRUE(waitUntil([&] { return hellos() >= 1; }));
    }

    void startOnline() {
        startToHello();
        // The state has to be signed with the session key, so it can't be sent before the hello
        // has shown that the welcome was handled.
        hub.sendSigned("state", QJsonObject{{"mode", "active"}, {"rem", 600}});
        ASSERT_TRUE(
            waitUntil([&] { return link->status() == LinkStatus::online && !states.isEmpty(); }));
    }

    // Everything the hub sent so far has been handled once the hello that answers a repeated
    // welcome arrives (same challenge, same key).
    void sync() {
        // Used before checking that something did not happen: without it, an empty list could just
        // mean that the frames had not been read yet. It needs welcomeData to be set and a
        // connection that is still open.
        const int before = hellos();
        hub.sendWelcome(*hub.welcomeData);
        ASSERT_TRUE(waitUntil([&] { return hellos() > before; }));
        // Gives signals still queued a chance to reach the recorded lists.
        QCoreApplication::processEvents();
    }

    void waitDisconnected() {
        ASSERT_TRUE(waitUntil([&] { return link->status() == LinkStatus::disconnected; }));
    }

    // Members are destroyed in reverse order, so the clock and the hub outlive the link that uses
    // them.
    FakeClock clock;
    FakeHub hub{kAgentId, kSecret};
    std::unique_ptr<AgentLink> link;
    QList<LinkStatus> statuses;
    // Counts `connecting` signals separately, so it survives a test clearing `statuses`.
    int attempts = 0;
    QList<AgentState> states;
    QList<HubConfig> configs;
    QList<QJsonObject> commands;
    QStringList fatals;
};

TEST_F(LinkTest, HandshakeSignsHelloAndStateBringsItOnline) {
    startToHello();
    EXPECT_EQ(hub.lastPath(), "/agent");
    const Frame hello = hub.framesOf("hello").first();
    EXPECT_EQ(hello.f(), "a");
    // Numbering starts at 1 on each connection, and the hello takes the first number.
    EXPECT_EQ(hello.s(), 1);
    EXPECT_EQ(hello.a(), kAgentId);
    EXPECT_FALSE(hello.r());
    EXPECT_EQ(hello.d(),
              (QJsonObject{{"version", "1.18.2"}, {"machineId", "machine-1"}, {"name", "PC 7"}}));
    // The key comes from the secret, the hub's challenge and the agent id together, so a hello
    // signed for another challenge would not verify.
    EXPECT_TRUE(hello.verify(sessionKey(kSecret, "challenge-1", kAgentId)));
    EXPECT_EQ(hub.badFrames(), 0);
    // Sending the hello is not enough to be online; that takes a valid state from the hub.
    EXPECT_EQ(link->status(), LinkStatus::connecting);

    // A fractional `rem` is cut, not rounded: 59.9 becomes 59.
    hub.sendSigned("state", QJsonObject{{"mode", "active"}, {"cust", "Sara"}, {"rem", 59.9}});
    ASSERT_TRUE(waitUntil([&] { return states.size() == 1; }));
    EXPECT_EQ(link->status(), LinkStatus::online);
    EXPECT_EQ(states[0].customer, "Sara");
    EXPECT_EQ(states[0].remaining, 59);
    // status() can already have changed when the signal has yet to reach the list, so the list
    // gets its own wait.
    ASSERT_TRUE(waitUntil([&] { return statuses.size() == 2; }));
    EXPECT_EQ(statuses, (QList<LinkStatus>{LinkStatus::connecting, LinkStatus::online}));

    // The first state sends a ping at once, then one every 10 s.
    ASSERT_TRUE(waitUntil([&] { return hub.framesOf("ping").size() == 1; }));
    // The ping carries the clock's time in microseconds, hence the factor of 1000 on the
    // millisecond value.
    EXPECT_EQ(hub.framesOf("ping")[0].d().value("t").toVariant().toLongLong(),
              clock.now().toMSecsSinceEpoch() * 1000);
    // A further state while online must not disturb the ping rhythm: 9999 + 1 ms later the second
    // ping is due, and another 10000 ms later the third.
    hub.sendSigned("state", QJsonObject{{"mode", "active"}});
    ASSERT_TRUE(waitUntil([&] { return states.size() == 2; }));
    clock.advance(9999);
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return hub.framesOf("ping").size() == 2; }));
    clock.advance(10000);
    ASSERT_TRUE(waitUntil([&] { return hub.framesOf("ping").size() == 3; }));
    EXPECT_EQ(hub.badFrames(), 0);
}

TEST_F(LinkTest, FramesBeforeTheWelcomeAreIgnored) {
    // With no welcome data the hub stays quiet on connect, which leaves room to send frames ahead
    // of the welcome.
    hub.welcomeData.reset();
    makeLink();
    link->start();
    ASSERT_TRUE(waitUntil([&] { return hub.hasClient(); }));
    // The number is given explicitly as 1 and used again after the handshake. If this early frame
    // had been counted, the later one would be a repeat and would close the connection.
    hub.sendSigned("state", QJsonObject{{"mode", "active"}}, std::nullopt, 1);
    hub.sendText("not a frame");
    hub.welcomeData = QJsonObject{{"challenge", "c2"}};
    hub.sendWelcome(*hub.welcomeData);
    ASSERT_TRUE(waitUntil([&] { return hellos() == 1; }));
    // Handles whatever is still pending before the checks that nothing was reported.
    QCoreApplication::processEvents();
    EXPECT_TRUE(states.isEmpty());
    EXPECT_TRUE(hub.hasClient());
    EXPECT_EQ(link->status(), LinkStatus::connecting);

    hub.sendSigned("state", QJsonObject{{"mode", "active"}}, std::nullopt, 1);
    ASSERT_TRUE(waitUntil([&] { return states.size() == 1; }));
    EXPECT_EQ(link->status(), LinkStatus::online);
}

// Each case breaks one rule for frames from the hub. The link must drop the connection instead of
// skipping the frame, then start over with a new handshake.
TEST_F(LinkTest, BadSignatureOrSequenceClosesAndReconnectsFresh) {
    struct Case {
        const char* name;
        std::function<void(FakeHub&)> send;
    };
    const Case cases[] = {
        {"skips to 2",
         [](FakeHub& h) {
             // The first frame must have number 1, so starting at 2 is a gap.
             h.sendSigned("state", {{"mode", "active"}}, {}, 2);
         }},
        {"repeats 1",
         [](FakeHub& h) {
             // The first of the pair is valid and brings the link online; the second reuses its
             // number.
             h.sendSigned("state", {{"mode", "active"}}, {}, 1);
             h.sendSigned("state", {{"mode", "active"}}, {}, 1);
         }},
        {"bad signature",
         [](FakeHub& h) {
             // Role, number and content are all right here, so the wrong key is the single reason
             // for refusal.
             Frame f =
                 Frame("h", 1, "state", std::nullopt, {{"mode", "active"}}).signedWith("wrong");
             h.sendText(*f.encode());
         }},
        {"unsigned",
         [](FakeHub& h) {
             // A state without a signature is refused, although an unsigned "fatal" is accepted
             // elsewhere in these tests.
             h.sendUnsigned("state", {{"mode", "active"}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hub.welcomeData = QJsonObject{{"challenge", "challenge-1"}};
        link.reset();
        statuses.clear();
        makeLink();
        // Both counts are taken before start(), since the hub carries them over from the cases
        // before.
        const int connections = hub.connections();
        const int helloCount = hellos();
        link->start();
        ASSERT_TRUE(waitUntil([&] { return hellos() == helloCount + 1; }));
        c.send(hub);
        ASSERT_TRUE(waitUntil([&] { return !hub.hasClient(); }));
        waitDisconnected();
        // `states` is not cleared between the cases, so this bound covers the whole loop: just the
        // valid half of "repeats 1" may add an entry.
        EXPECT_LE(states.size(), 1);
        // The retry starts a new handshake with both counters at 0.
        clock.advance(1000);
        ASSERT_TRUE(waitUntil([&] { return hellos() == helloCount + 2; }));
        // One connection for the broken attempt and one for the retry after the first delay of
        // 1000 ms.
        EXPECT_EQ(hub.connections(), connections + 2);
        EXPECT_EQ(hub.framesOf("hello").last().s(), 1);
        link->stop();
        // The hub must have noticed the close before the next round, or hasClient() there could
        // still refer to this connection.
        waitUntil([&] { return !hub.hasClient(); });
    }
}

// A kind the link doesn't know is ignored but still counted. Were it not, the state with number 2
// would look like a gap and close the connection.
TEST_F(LinkTest, UnknownKindStillUsesUpItsNumber) {
    startToHello();
    hub.sendSigned("mystery", QJsonObject{{"x", 1}});          // s = 1
    hub.sendSigned("state", QJsonObject{{"mode", "paused"}});  // s = 2
    ASSERT_TRUE(waitUntil([&] { return states.size() == 1; }));
    EXPECT_EQ(states[0].mode, AgentMode::paused);
    EXPECT_TRUE(hub.hasClient());
}

TEST_F(LinkTest, IgnoresAgentRoleAndGarbageWithoutClosing) {
    startToHello();
    // The signature and the number would be acceptable; the role "a" alone marks it as a frame of
    // the agent's own side. Neither this nor the two malformed texts after it may use up a number.
    const Frame agentFrame =
        Frame("a", 1, "state", std::nullopt, {{"mode", "active"}}).signedWith(hub.key());
    hub.sendText(*agentFrame.encode());
    hub.sendText("{\"f\":\"h\"");
    hub.sendText("[]");
    // Makes sure all three were read before the checks that nothing came of them.
    sync();
    EXPECT_TRUE(states.isEmpty());
    EXPECT_TRUE(hub.hasClient());
    hub.sendSigned("state", QJsonObject{{"mode", "active"}});  // still s = 1
    ASSERT_TRUE(waitUntil([&] { return states.size() == 1; }));
}

TEST_F(LinkTest, WelcomeWithoutUsableChallengeMakesNoKey) {
    // The challenge is missing, empty or null in turn. None of these may yield a session key, so
    // no hello may follow.
    for (const QJsonObject& welcome : {QJsonObject{}, QJsonObject{{"challenge", ""}},
                                       QJsonObject{{"challenge", QJsonValue()}}}) {
        link.reset();
        hub.welcomeData = welcome;
        makeLink();
        const int before = hellos();
        link->start();
        ASSERT_TRUE(waitUntil([&] { return hub.hasClient(); }));
        // A usable welcome afterwards gets the first hello of this connection.
        hub.welcomeData = QJsonObject{{"challenge", "c3"}};
        hub.sendWelcome(*hub.welcomeData);
        // Exactly one more hello than before start(), and it has number 1, so the unusable welcome
        // neither produced a hello nor moved the counter.
        ASSERT_TRUE(waitUntil([&] { return hellos() == before + 1; }));
        EXPECT_EQ(hub.framesOf("hello").last().s(), 1);
        EXPECT_EQ(link->status(), LinkStatus::connecting);
    }
}

TEST_F(LinkTest, SendingBeforeOnline) {
    startToHello();
    // sendEvent() refuses while the link is not online and tells the caller so. send() is less
    // strict: once the session key exists its frame goes out, even before the first state.
    EXPECT_FALSE(link->sendEvent("admin-exit", QJsonObject{{"user", "a"}}));
    link->send("event", QJsonObject{{"kind", "x"}, {"data", QJsonObject{}}});
    ASSERT_TRUE(waitUntil([&] { return hub.framesOf("event").size() == 1; }));
    // The hello took number 1, so 2 shows that the refused event did not use up a number.
    EXPECT_EQ(hub.framesOf("event")[0].s(), 2);
    EXPECT_EQ(hub.badFrames(), 0);

    hub.sendSigned("state", QJsonObject{{"mode", "active"}});
    ASSERT_TRUE(waitUntil([&] { return link->status() == LinkStatus::online; }));
    EXPECT_TRUE(link->sendEvent("inventory", QJsonObject{{"n", 3}}));
    link->logout();
    // The logout was sent after the event on the same connection, so its arrival means that the
    // event is there too.
    ASSERT_TRUE(waitUntil([&] { return hub.framesOf("logout").size() == 1; }));
    const Frame event = hub.framesOf("event").last();
    EXPECT_EQ(event.d(), (QJsonObject{{"kind", "inventory"}, {"data", QJsonObject{{"n", 3}}}}));
    EXPECT_TRUE(hub.framesOf("logout")[0].d().isEmpty());
    EXPECT_EQ(hub.badFrames(), 0);
}

// Without an id or a secret no session key can be derived, so start() leaves the link disconnected
// and doesn't dial.
TEST_F(LinkTest, StartNeedsIdAndSecret) {
    for (const AgentLinkOptions& options : {AgentLinkOptions{std::nullopt, kSecret, "1"},
                                            AgentLinkOptions{kAgentId, std::nullopt, "1"}}) {
        link.reset();
        makeLink(std::nullopt, options);
        link->start();
        EXPECT_EQ(link->status(), LinkStatus::disconnected);
    }
    // Leaves real time for a stray connection to show up before the count is checked.
    test::spinFor(20);
    EXPECT_EQ(hub.connections(), 0);
}

// A refused port makes each attempt fail quickly, so the only clock time that passes is the
// waiting between attempts.
TEST_F(LinkTest, ReconnectDelaysGrowToTenSeconds) {
    makeLink(closedPort());
    link->start();
    ASSERT_TRUE(waitUntil([&] { return link->status() == LinkStatus::disconnected; }));
    int expectedAttempts = 1;
    // The delay doubles from 1 s and is capped at 10 s, where plain doubling would give 16.
    for (int delayS : {1, 2, 4, 8, 10, 10}) {
        // One millisecond short of the delay nothing may happen; the single millisecond after it
        // starts the attempt within advance() itself.
        clock.advance(delayS * 1000 - 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(link->status(), LinkStatus::disconnected) << delayS;
        clock.advance(1);
        ++expectedAttempts;
        EXPECT_EQ(link->status(), LinkStatus::connecting) << delayS;
        ASSERT_TRUE(waitUntil([&] { return link->status() == LinkStatus::disconnected; }));
    }
    // The first attempt plus six retries makes 7. The signals may arrive later than status()
    // changes, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return attempts == expectedAttempts; }));
}

// A valid state puts the retry delay back to 1 s, while a connection that gets no further than the
// hello lets it go on growing. The drops below expect 1, 2 and 1 s for that reason.
TEST_F(LinkTest, ValidStateResetsTheDelay) {
    hub.stateOnHello = true;
    startToHello();
    ASSERT_TRUE(waitUntil([&] { return link->status() == LinkStatus::online; }));
    auto dropAndExpectRetryAfter = [&](int seconds) {
        // Taken before the drop, so that the final wait asks for exactly one new connection.
        const int before = hub.connections();
        hub.closeClient();
        waitDisconnected();
        clock.advance(seconds * 1000 - 1);
        EXPECT_EQ(link->status(), LinkStatus::disconnected);
        clock.advance(1);
        ASSERT_TRUE(waitUntil([&] { return hub.connections() == before + 1 && hub.hasClient(); }));
    };
    // Set before the drop, because it governs how the hub treats the next connection.
    hub.stateOnHello = false;
    dropAndExpectRetryAfter(1);  // the connection never gets a state
    // Makes sure the second connection has got as far as its hello before it is dropped.
    ASSERT_TRUE(waitUntil([&] { return hellos() == 2; }));
    hub.stateOnHello = true;
    dropAndExpectRetryAfter(2);
    ASSERT_TRUE(waitUntil([&] { return link->status() == LinkStatus::online; }));
    dropAndExpectRetryAfter(1);
}

TEST_F(LinkTest, ConnectTimesOutAfterFiveSeconds) {
    // Accepts TCP but never answers the WebSocket upgrade.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    makeLink(silent.serverPort());
    link->start();
    ASSERT_TRUE(waitUntil([&] { return silent.hasPendingConnections(); }));
    // Holding the accepted socket keeps TCP open, so the time-out is what ends the attempt.
    // Declared after the server, it is destroyed before it, which matters because the server is
    // its Qt parent.
    std::unique_ptr<QTcpSocket> peer(silent.nextPendingConnection());
    clock.advance(4999);
    EXPECT_EQ(link->status(), LinkStatus::connecting);
    clock.advance(1);
    EXPECT_EQ(link->status(), LinkStatus::disconnected);
    // A timed-out attempt is followed by the same first delay of 1 s as any other failure.
    clock.advance(1000);
    EXPECT_EQ(link->status(), LinkStatus::connecting);
}

TEST_F(LinkTest, PongMeasuresTheRoundTrip) {
    // The hub answers with the ping's time moved back by 250,000 µs. The fake clock stands still,
    // so the link measures exactly 250 ms.
    hub.pongShiftUs = -250'000;
    startOnline();
    ASSERT_TRUE(waitUntil([&] { return link->hubMs() == 250; }));
    const qint64 nowUs = clock.now().toMSecsSinceEpoch() * 1000;
    hub.pongShiftUs.reset();
    // Pongs that must leave the measured value alone: 61 s old, 1 s in the future, a number sent
    // as text, and 1.5.
    for (const QJsonValue& t : {QJsonValue(nowUs - 61'000'000), QJsonValue(nowUs + 1'000'000),
                                QJsonValue(QString::number(nowUs)), QJsonValue(1.5)})
        hub.sendSigned("pong", QJsonObject{{"t", t}});
    // Without this, the old value of 250 could simply mean that the pongs had not been read yet.
    sync();
    EXPECT_EQ(link->hubMs(), 250);
    // Just inside the 60 s limit. 59,999,400 µs are cut to 59,999 ms, not rounded up to 60,000.
    hub.sendSigned("pong", QJsonObject{{"t", nowUs - 59'999'400}});
    ASSERT_TRUE(waitUntil([&] { return link->hubMs() == 59999; }));
    hub.closeClient();
    waitDisconnected();
    // The measurement belongs to the connection, so it is gone after a drop.
    EXPECT_FALSE(link->hubMs());
}

// An offline login still gets its answer, but not from within login() itself, so callers needn't
// expect their callback to run before the call returns. It doesn't make the link dial either.
TEST_F(LinkTest, LoginOfflineAnswersAtOnceWithoutSending) {
    makeLink();
    std::optional<LoginResult> result;
    link->login("ticket", [&](const LoginResult& r) { result = r; });
    EXPECT_FALSE(result);  // answered from the event loop
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, LoginResult::hubOffline());
    EXPECT_EQ(hub.connections(), 0);
}

TEST_F(LinkTest, LoginsAreMatchedByRequestId) {
    startOnline();
    std::optional<LoginResult> first, second;
    link->login("t1", [&](const LoginResult& r) { first = r; });
    link->login("t2", [&](const LoginResult& r) { second = r; });
    ASSERT_TRUE(waitUntil([&] { return hub.framesOf("login").size() == 2; }));
    const auto logins = hub.framesOf("login");
    EXPECT_EQ(logins[0].r(), "r1");
    EXPECT_EQ(logins[0].d(), QJsonObject({{"ticket", "t1"}}));
    EXPECT_EQ(logins[1].r(), "r2");

    // "r9" belongs to no request, "r2" is answered ahead of "r1", and "r1" then gets a second,
    // contrary answer. The results must follow the ids and not the order of arrival, and the first
    // answer for an id counts.
    hub.sendSigned("loginResult", QJsonObject{{"ok", true}}, QStringLiteral("r9"));
    hub.sendSigned("loginResult", QJsonObject{{"ok", true}}, QStringLiteral("r2"));
    hub.sendSigned("loginResult", QJsonObject{{"ok", false}, {"reason", "no-balance"}},
                   QStringLiteral("r1"));
    hub.sendSigned("loginResult", QJsonObject{{"ok", true}}, QStringLiteral("r1"));
    ASSERT_TRUE(waitUntil([&] { return first && second; }));
    EXPECT_TRUE(second->ok);
    EXPECT_FALSE(first->ok);
    EXPECT_EQ(first->reason, "no-balance");

    // The counter runs on across connections.
    hub.closeClient();
    waitDisconnected();
    // Lets the hub bring the new connection online by itself, since the next login needs that.
    hub.stateOnHello = true;
    clock.advance(1000);
    ASSERT_TRUE(waitUntil([&] { return link->status() == LinkStatus::online; }));
    link->login("t3", [](const LoginResult&) {});
    ASSERT_TRUE(waitUntil([&] { return hub.framesOf("login").size() == 3; }));
    EXPECT_EQ(hub.framesOf("login")[2].r(), "r3");
}

// However a pending login ends without a readable answer, its callback must receive the same
// hubOffline() result.
TEST_F(LinkTest, LoginEndsOfflineOnTimeOutDropOrStop) {
    startOnline();
    struct Case {
        const char* name;
        std::function<void()> after;
    };
    const Case cases[] = {
        {"time-out", [&] { clock.advance(AgentLink::kLoginTimeoutMs); }},
        {"unreadable answer then time-out",
         [&] {
             // A numeric reason can't be read as a LoginResult. The answer is dropped and the
             // request stays open, so the time-out still has to end it.
             hub.sendSigned("loginResult", QJsonObject{{"ok", true}, {"reason", 5}},
                            hub.framesOf("login").last().r());
             // The bad answer must have been handled before the clock moves, or the time-out could
             // come first.
             sync();
             clock.advance(AgentLink::kLoginTimeoutMs - 1);
             QCoreApplication::processEvents();
             clock.advance(1);
         }},
        {"drop", [&] { hub.closeClient(); }},
        {"stop", [&] { link->stop(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that leaves the link online passes it on to the next one. After a drop or a stop
        // a new link is built instead.
        if (link->status() != LinkStatus::online) {
            link.reset();
            states.clear();
            makeLink();
            hub.stateOnHello = true;
            link->start();
            ASSERT_TRUE(waitUntil([&] { return link->status() == LinkStatus::online; }));
        }
        const auto sent = hub.framesOf("login").size();
        std::optional<LoginResult> result;
        link->login("t", [&](const LoginResult& r) { result = r; });
        // The login must have reached the hub before the case acts, since the unreadable answer
        // takes its request id from the last login frame.
        ASSERT_TRUE(waitUntil([&] { return hub.framesOf("login").size() == sent + 1; }));
        c.after();
        // `result` is captured by reference, so the callback has to arrive before this round of
        // the loop ends.
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        EXPECT_EQ(*result, LoginResult::hubOffline());
    }
}

TEST_F(LinkTest, SettingsCommandsAndDroppedMessages) {
    startOnline();
    hub.sendSigned("config",
                   QJsonObject{{"gn", "Arena"}, {"apps", QJsonArray{QJsonObject{{"id", 1}}, 2}}});
    // The whole message is dropped, yet its number counts, otherwise the frames after it would
    // close the connection.
    hub.sendSigned("config", QJsonObject{{"gn", 5}});       // dropped, number used up
    hub.sendSigned("state", QJsonObject{{"rem", "soon"}});  // dropped
    hub.sendSigned("command", QJsonObject{{"kind", "message"}, {"text", "hi"}});
    // The command is the last frame sent, so by the time it arrives the frames before it have been
    // handled and the counts below are final.
    ASSERT_TRUE(waitUntil([&] { return commands.size() == 1; }));
    ASSERT_EQ(configs.size(), 1);
    EXPECT_EQ(configs[0].gn, "Arena");
    // The bare 2 in the list is not an object and is left out; the rest of the config is kept.
    EXPECT_EQ(configs[0].apps->size(), 1);
    EXPECT_EQ(commands[0], (QJsonObject{{"kind", "message"}, {"text", "hi"}}));
    // This is the state from startOnline(); the one with a text `rem` added nothing.
    EXPECT_EQ(states.size(), 1);
    EXPECT_EQ(link->status(), LinkStatus::online);
    EXPECT_TRUE(hub.hasClient());
}

TEST_F(LinkTest, AcceptsHubFramesAsTheHubWritesThem) {
    startToHello();
    // Doubles written with ".0", members in any order, blanks: signed over the canonical text.
    const QString canonical =
        R"({"gn":"Arena","wx":{"at":1740830400000,"c":0,"d":false,"t":21.0}})";
    // The signed text joins role, number, kind, an empty request id and the data with "|". The
    // data has its members sorted and no blanks, and 21.0 keeps its ".0"; written as 21 it would
    // give a different signature.
    const QString sig = hexOf(hmacSha256(hub.key(), "h|1|config||" + canonical));
    // The same content as a hub might write it: members shuffled, blanks added, and an extra "x"
    // that the link has to ignore.
    hub.sendText(
        QStringLiteral(R"({ "g" : ")") + sig +
        R"(", "d": {"wx": {"t": 21.0, "d": false, "c": 0, "at": 1740830400000}, "gn": "Arena"},)"
        R"( "y": "config", "s": 1, "f": "h", "x": [1]})");
    ASSERT_TRUE(waitUntil([&] { return configs.size() == 1; }));
    ASSERT_TRUE(configs[0].wx);
    EXPECT_EQ(configs[0].wx->t, 21.0);
    EXPECT_FALSE(configs[0].wx->d);
    EXPECT_TRUE(hub.hasClient());
}

// The limit applies to the whole message, not to the padding. Filling it up to 1024 bytes below
// the limit leaves room for the frame; padding as large as the limit goes over it with the frame
// added.
TEST_F(LinkTest, AMessageOverFourMebibytesIsRefused) {
    struct Case {
        const char* name;
        qint64 padding;
        bool accepted;
    };
    // The frame around the padding takes well under 1 KiB.
    const Case cases[] = {
        {"just under", AgentLink::kMaxMessageBytes - 1024, true},
        {"over", AgentLink::kMaxMessageBytes, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.reset();
        states.clear();
        makeLink();
        const int connections = hub.connections();
        const int helloCount = hellos();
        link->start();
        ASSERT_TRUE(waitUntil([&] { return hellos() == helloCount + 1; }));
        // "pad" is not a key that a state reads, so it changes the size and nothing else.
        hub.sendSigned("state", QJsonObject{{"mode", "active"}, {"pad", QString(c.padding, u'x')}});
        if (c.accepted) {
            // Megabytes take longer to pass than the usual small frames, so this wait gets 10 s.
            ASSERT_TRUE(waitUntil([&] { return states.size() == 1; }, 10000));
            EXPECT_EQ(link->status(), LinkStatus::online);
            EXPECT_TRUE(hub.hasClient());
        } else {
            // Refused unread: the connection ends and a fresh one follows.
            ASSERT_TRUE(waitUntil([&] { return !hub.hasClient(); }, 10000));
            waitDisconnected();
            EXPECT_TRUE(states.isEmpty());
            clock.advance(1000);
            ASSERT_TRUE(waitUntil([&] { return hellos() == helloCount + 2; }));
            EXPECT_EQ(hub.connections(), connections + 2);
        }
        link->stop();
        waitUntil([&] { return !hub.hasClient(); });
    }
}

TEST_F(LinkTest, AHubSilentForThreePingPeriodsIsDroppedAndRedialled) {
    struct Case {
        const char* name;
        bool online;  // silent after a valid state, else silent from the upgrade on
    };
    // The online case has to go first: startOnline() waits for at least one hello, which in a
    // later round the hub's running count would satisfy straight away.
    for (const Case& c : {Case{"online", true}, Case{"handshake", false}}) {
        SCOPED_TRACE(c.name);
        link.reset();
        statuses.clear();
        // For the handshake case the hub must be silent before the link connects, or it would send
        // its welcome.
        hub.silent = !c.online;
        makeLink();
        const int connections = hub.connections();
        const int helloCount = hellos();
        if (c.online) {
            startOnline();
        } else {
            link->start();
            ASSERT_TRUE(waitUntil([&] { return hub.hasClient(); }));
        }
        const LinkStatus before = link->status();
        hub.silent = true;  // TCP stays open; no frame, no pong, no close
        // Up to the last millisecond the link must keep both its status and the connection,
        // whichever phase the hub went quiet in.
        clock.advance(AgentLink::kSilenceLimitMs - 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(link->status(), before);
        EXPECT_TRUE(hub.hasClient());
        clock.advance(1);
        EXPECT_EQ(link->status(), LinkStatus::disconnected);
        // The silent hub doesn't close anything, so losing the client shows that the link ended
        // the connection.
        ASSERT_TRUE(waitUntil([&] { return !hub.hasClient(); }));
        ASSERT_TRUE(waitUntil([&] { return statuses.endsWith(LinkStatus::disconnected); }));

        hub.silent = false;
        clock.advance(1000);
        // The online case had one hello before the silence and needs a second; the handshake case
        // had none, so its first will do.
        ASSERT_TRUE(waitUntil([&] { return hellos() > helloCount + (c.online ? 1 : 0); }));
        EXPECT_EQ(hub.connections(), connections + 2);
        EXPECT_EQ(hub.framesOf("hello").last().s(), 1);
        link->stop();
        waitUntil([&] { return !hub.hasClient(); });
    }
}

TEST_F(LinkTest, AHubThatAnswersItsPingsStaysOnline) {
    startOnline();
    // Six ping periods are twice the silence limit, so the link would be dropped on the way if the
    // pongs did not restart it.
    for (int step = 1; step <= 6; ++step) {
        // A different shift in each step gives a round trip of 1 ms, then 2 ms and so on, which
        // proves that this step's pong was handled and not an earlier one.
        hub.pongShiftUs = -step * 1000;
        clock.advance(AgentLink::kPingIntervalMs);
        ASSERT_TRUE(waitUntil([&] { return link->hubMs() == step; })) << step;
    }
    EXPECT_EQ(link->status(), LinkStatus::online);
    EXPECT_EQ(hub.connections(), 1);
    EXPECT_EQ(hub.badFrames(), 0);
}

// A "fatal" is accepted unsigned. It is reported with "unknown" where the reason is missing, and
// from then on a lost connection is not dialled again.
TEST_F(LinkTest, FatalStopsReconnecting) {
    startOnline();
    hub.sendUnsigned("fatal", QJsonObject{});
    hub.sendUnsigned("fatal", QJsonObject{{"reason", "revoked"}});
    ASSERT_TRUE(waitUntil([&] { return fatals.size() == 2; }));
    EXPECT_EQ(fatals, (QStringList{"unknown", "revoked"}));
    EXPECT_TRUE(hub.hasClient());  // the hub ends the connection, not the agent
    hub.closeClient();
    waitDisconnected();
    // Far beyond the longest retry delay of 10 s, so a retry still planned would have fired.
    clock.advance(60'000);
    test::spinFor(20);
    EXPECT_EQ(hub.connections(), 1);
    EXPECT_EQ(link->status(), LinkStatus::disconnected);
}

TEST_F(LinkTest, StopClosesAndStaysStopped) {
    startOnline();
    bool stopped = false;
    link->stop([&] { stopped = true; });
    ASSERT_TRUE(waitUntil([&] { return stopped; }));
    EXPECT_EQ(link->status(), LinkStatus::disconnected);
    ASSERT_TRUE(waitUntil([&] { return !hub.hasClient(); }));
    // After stop() a frame is discarded; it is neither sent nor kept for a later connection.
    link->send("event", QJsonObject{});
    clock.advance(60'000);
    test::spinFor(20);
    EXPECT_EQ(hub.connections(), 1);
    EXPECT_TRUE(hub.framesOf("event").isEmpty());
}

// Here there is no connection to close, just a retry timer. stop() must cancel it and still call
// back.
TEST_F(LinkTest, StopDuringReconnectWaitAndDispose) {
    makeLink(closedPort());
    link->start();
    waitDisconnected();
    bool stopped = false;
    link->stop([&] { stopped = true; });
    ASSERT_TRUE(waitUntil([&] { return stopped; }));
    // The retry would have raised this count. It is compared again at the end, so it covers
    // start() after dispose() as well.
    const int before = attempts;
    clock.advance(60'000);
    EXPECT_EQ(link->status(), LinkStatus::disconnected);

    bool disposed = false;
    link->dispose([&] { disposed = true; });
    ASSERT_TRUE(waitUntil([&] { return disposed; }));
    const auto seen = statuses.size();
    link->start();  // a disposed link is silent whatever happens
    test::spinFor(20);
    EXPECT_EQ(statuses.size(), seen);
    EXPECT_EQ(attempts, before);
    // stop() has to be tolerated on a disposed link, and TearDown() then disposes the same link a
    // second time.
    link->stop();
}

}  // namespace
}  // namespace quillarene
