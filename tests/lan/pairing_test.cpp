/*
 * Drives AgentLink's pairing over a real loopback socket against a FakeHub, while a FakeClock
 * decides when timeouts expire. A test gives pair() a script for answering pair frames; pair()
 * installs it on the hub, creates a link if there is none, and starts the pairing. The link's
 * callback stores its result in outcome, which waitOutcome() polls for. Tests that run several
 * pairings must clear both link and outcome in between, or they would reuse the old link and see
 * the old answer.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include <QCoreApplication>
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

const QString kPairFailed = QString::fromUtf8("جفت\u200cسازی انجام نشد");
const QString kCannotConnect =
    QString::fromUtf8("اتصال به Hub برقرار نشد؛ آدرس و روشن بودن Hub را چک کن");

class PairingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so no test runs against a hub
        // without a port.
        ASSERT_TRUE(hub.listen());
        hub.welcomeData = QJsonObject{};
    }

    // Disposal is asynchronous, so the wait keeps events running until the callback fires. Its
    // result is not checked: a slow disposal does not fail the test by itself.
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

    // Replaces any link already held. Without a port it takes the one the hub is listening on, so
    // hub.listen() must have succeeded first.
    void makeLink(std::optional<quint16> port = std::nullopt) {
        link = std::make_unique<AgentLink>("127.0.0.1", port.value_or(hub.port()), "machine-1",
                                           "PC 7", AgentLinkOptions{}, clock);
    }

    // Pairs and answers each pair frame as the script says.
    void pair(const QString& code, std::function<void(FakeHub&)> onPair) {
        // The script is captured by value because frames arrive after pair() has returned. A null
        // script leaves the pair frame unanswered, though the hub still records it.
        hub.onFrame = [this, onPair](const Frame& f) {
            if (f.y() == QLatin1String("pair") && onPair) onPair(hub);
        };
        // A link made beforehand is kept, which lets a test aim the pairing at another port than
        // the hub's.
        if (!link) makeLink();
        link->pair(code, [this](const PairOutcome& o) { outcome = o; });
    }

    bool waitOutcome() {
        return waitUntil([&] { return outcome.has_value(); });
    }

    FakeClock clock;
    FakeHub hub{QString(), QByteArray()};
    // The link must go before outcome does, because destroying it during a pairing still delivers
    // an answer into outcome. Members are destroyed in reverse order, outcome first, so TearDown
    // resets the link explicitly.
    std::unique_ptr<AgentLink> link;
    std::optional<PairOutcome> outcome;
};

TEST_F(PairingTest, EveryWelcomeGetsTheSameUnsignedPairFrame) {
    // The space and newline around the code are trimmed before sending: the frame below carries
    // "123456".
    pair(" 123456\n", [](FakeHub& h) {
        // Only the first pair frame triggers another welcome. Without the count check each welcome
        // would bring a pair frame and each frame a welcome, without end.
        if (h.framesOf("pair").size() == 1) h.sendWelcome(QJsonObject{{"again", true}});
    });
    ASSERT_TRUE(waitUntil([&] { return hub.framesOf("pair").size() == 2; }));
    EXPECT_EQ(hub.lastPath(), "/agent");
    // Comparing raw text also pins the member order, the sequence number 1 and the empty "g". The
    // second frame must be byte for byte the same, so the sequence number does not advance.
    EXPECT_EQ(
        hub.rawMessages()[0],
        R"({"f":"a","s":1,"y":"pair","d":{"code":"123456","machineId":"machine-1","name":"PC 7"},"g":""})");
    EXPECT_EQ(hub.rawMessages()[1], hub.rawMessages()[0]);
}

TEST_F(PairingTest, PairedSetsTheLinksCredentials) {
    pair("123456", [](FakeHub& h) {
        h.sendUnsigned(
            "paired",
            QJsonObject{{"agentId", "agent-9"}, {"secret", "00FFab"}, {"device", "PC-9"}});
    });
    ASSERT_TRUE(waitOutcome());
    EXPECT_EQ(outcome->agentId, "agent-9");
    EXPECT_EQ(outcome->secret, "00FFab");
    EXPECT_EQ(outcome->device, "PC-9");
    EXPECT_FALSE(outcome->error);
    EXPECT_EQ(link->agentId(), "agent-9");
    // The outcome keeps the hex text as sent, while the link holds the decoded bytes: "00FFab"
    // becomes 00 ff ab. The explicit length 3 is needed because the first byte is zero and would
    // otherwise end the string at once.
    EXPECT_EQ(link->secret(), QByteArray("\x00\xff\xab", 3));
    // The link drops its connection by itself once pairing has succeeded.
    ASSERT_TRUE(waitUntil([&] { return !hub.hasClient(); }));
}

TEST_F(PairingTest, Outcomes) {
    struct Case {
        const char* name;
        std::function<void(FakeHub&)> onPair;
        PairOutcome expected;
    };
    // Expected when the reply has no secret and a null device: still a successful pairing, with
    // device left at its default.
    PairOutcome noDevice;
    noDevice.agentId = "a1";
    noDevice.secret = "";
    const Case cases[] = {
        {"fail without message", [](FakeHub& h) { h.sendUnsigned("pairFail", {}); },
         PairOutcome::failed(kPairFailed)},
        {"fail with null message",
         [](FakeHub& h) {
             h.sendUnsigned("pairFail", {{"message", QJsonValue()}});
         },
         PairOutcome::failed(kPairFailed)},
        {"fail passes the hub's text on",
         [](FakeHub& h) {
             h.sendUnsigned("pairFail", {{"message", "کد اشتباه است"}});
         },
         PairOutcome::failed(QString::fromUtf8("کد اشتباه است"))},
        {"odd secret",
         [](FakeHub& h) {
             // Three hex digits do not make whole bytes, so the reply is turned into a connection
             // failure and no agentId is set.
             h.sendUnsigned("paired", {{"agentId", "a1"}, {"secret", "abc"}});
         },
         PairOutcome::failed(kCannotConnect)},
        {"missing secret and device",
         [](FakeHub& h) {
             h.sendUnsigned("paired", {{"agentId", "a1"}, {"device", QJsonValue()}});
         },
         noDevice},
        {"first answer counts",
         [](FakeHub& h) {
             h.sendUnsigned("pairFail", {{"message", "no"}});
             h.sendUnsigned("paired", {{"agentId", "a1"}, {"secret", "00"}});
         },
         PairOutcome::failed("no")},
        {"hub role only",
         [](FakeHub& h) {
             // This frame carries the agent's own role, "a", so the link ignores it and waits for
             // the hub's. It is sent as raw text to control that role.
             h.sendText(R"({"f":"a","s":1,"y":"pairFail","d":{"message":"mine"},"g":""})");
             h.sendUnsigned("pairFail", {{"message", "hub"}});
         },
         PairOutcome::failed("hub")},
        {"hub closes", [](FakeHub& h) { h.closeClient(); },
         PairOutcome::failed(QString::fromUtf8("اتصال به Hub قطع شد"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The link goes first, since its destruction could still write to outcome; clearing
        // outcome afterwards leaves nothing from the previous case for waitOutcome() to find.
        link.reset();
        outcome.reset();
        pair("123456", c.onPair);
        ASSERT_TRUE(waitOutcome());
        EXPECT_EQ(*outcome, c.expected);
        EXPECT_EQ(link->agentId(), c.expected.agentId);
    }
}

TEST_F(PairingTest, NoAnswerTimesOutAfterTwelveSeconds) {
    // A "paired" with a device that is not text is no answer either.
    pair("123456", [](FakeHub& h) {
        h.sendUnsigned("paired", {{"agentId", "a1"}, {"secret", "00"}, {"device", 7}});
        h.sendUnsigned("hello", {});
    });
    ASSERT_TRUE(waitUntil([&] { return hub.framesOf("pair").size() == 1; }));
    // Real time passes here so that both replies reach the link before the clock moves. Had either
    // counted as an answer, outcome would be set by the check below.
    test::spinFor(20);
    // One millisecond short of the limit nothing may fire; the next advance(1) lands exactly on it
    // and must.
    clock.advance(AgentLink::kPairTimeoutMs - 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(outcome);
    clock.advance(1);
    ASSERT_TRUE(waitOutcome());
    EXPECT_EQ(*outcome, PairOutcome::failed(QString::fromUtf8("Hub جواب نداد")));
    EXPECT_FALSE(link->agentId());
}

TEST_F(PairingTest, UnreachableHub) {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Port 0 lets the system pick a free port. It is read before closing, after which nothing
    // listens there and the connection is refused.
    const quint16 closed = probe.serverPort();
    probe.close();
    makeLink(closed);
    pair("123456", nullptr);
    ASSERT_TRUE(waitOutcome());
    EXPECT_EQ(*outcome, PairOutcome::failed(kCannotConnect));

    // A server that never completes the upgrade: 5 s, then the same answer.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    link.reset();
    outcome.reset();
    makeLink(silent.serverPort());
    pair("123456", nullptr);
    // The TCP connection must have arrived before the clock moves, so that the timeout hits a link
    // waiting for the upgrade.
    ASSERT_TRUE(waitUntil([&] { return silent.hasPendingConnections(); }));
    // Holding the socket keeps the connection open. It is declared after its parent server and so
    // destroyed first; the other way round the server would delete it too.
    std::unique_ptr<QTcpSocket> peer(silent.nextPendingConnection());
    clock.advance(AgentLink::kConnectTimeoutMs);
    ASSERT_TRUE(waitOutcome());
    EXPECT_EQ(*outcome, PairOutcome::failed(kCannotConnect));
}

TEST_F(PairingTest, DisposingTheLinkStillAnswers) {
    pair("123456", nullptr);
    // Waiting for the frame makes sure the pairing is under way, so the reset interrupts a request
    // that is still open.
    ASSERT_TRUE(waitUntil([&] { return hub.framesOf("pair").size() == 1; }));
    link.reset();
    ASSERT_TRUE(waitOutcome());
    EXPECT_TRUE(outcome->error);
}

}  // namespace
}  // namespace quillarene
