/*
 * Checks how a hub's reply is parsed and how a discovery round sends its request, collects replies
 * for a fixed time and reports them. A fake responder on loopback plays the hub. In the fixture's
 * tests the collecting time comes from a fake clock, so run can wait until the replies have been
 * read before it lets that time end. The last test goes through discoverHubs in real time instead.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include <QCoreApplication>

#include "lan/discovery.h"
#include "support/fake_clock.h"
#include "support/fake_hub_discovery.h"
#include "support/wait.h"

namespace quillarene {
namespace {

using test::FakeClock;
using test::FakeHubResponder;
using test::waitUntil;

TEST(HubReply, Parsing) {
    // Only the first two bars separate fields, so the name may hold more of them and may be empty,
    // but its bar must be there. The port may carry a plus sign, but no space or fraction. Each
    // byte that is not valid UTF-8 becomes one U+FFFD in the name.
    const std::pair<QByteArray, std::optional<DiscoveredHub>> cases[] = {
        {"QUILLARENE-HUB|47321|Arena", DiscoveredHub{"10.0.0.5", 47321, "Arena"}},
        {"QUILLARENE-HUB|47321|Arena|Main hall",
         DiscoveredHub{"10.0.0.5", 47321, "Arena|Main hall"}},
        {"QUILLARENE-HUB|99999|", DiscoveredHub{"10.0.0.5", 99999, ""}},
        {"QUILLARENE-HUB|+80|x", DiscoveredHub{"10.0.0.5", 80, "x"}},
        {"QUILLARENE-HUB|1|\xff\xfe", DiscoveredHub{"10.0.0.5", 1, QString(2, QChar(0xfffd))}},
        {"quillarene-hub|47321|Arena", std::nullopt},
        {" QUILLARENE-HUB|47321|Arena", std::nullopt},
        {"QUILLARENE-HUB|47321", std::nullopt},
        {"QUILLARENE-HUB|port|Arena", std::nullopt},
        {"QUILLARENE-HUB| 47321|Arena", std::nullopt},
        {"QUILLARENE-HUB|47.5|Arena", std::nullopt},
        {"QUILLARENE-HUB|99999999999|Arena", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [datagram, hub] : cases)
        EXPECT_EQ(parseHubReply(datagram, "10.0.0.5"), hub) << datagram.toStdString();
}

class DiscoveryTest : public ::testing::Test {
protected:
    // Runs one round against the responder and returns what it found.
    QList<DiscoveredHub> run(FakeHubResponder& responder, int expectedDatagrams,
                             std::function<void()> whileCollecting = {}) {
        HubDiscovery discovery({QHostAddress(QHostAddress::LocalHost), responder.port()}, clock);
        std::optional<QList<DiscoveredHub>> result;
        QObject::connect(&discovery, &HubDiscovery::finished,
                         [&](const QList<DiscoveredHub>& hubs) { result = hubs; });
        discovery.start();
        // EXPECT is used because ASSERT cannot stand in a function that returns a value; value_or
        // below covers a round that never finished.
        EXPECT_TRUE(waitUntil([&] { return responder.received().size() == 1; }));
        if (whileCollecting) whileCollecting();
        // The replies must be read before the clock moves, or the round could end with some still
        // waiting in the socket.
        EXPECT_TRUE(waitUntil([&] { return discovery.datagramsRead() == expectedDatagrams; }));
        // One millisecond before the end there must be no result yet; the last one brings it.
        clock.advance(HubDiscovery::kCollectMs - 1);
        QCoreApplication::processEvents();
        EXPECT_FALSE(result);
        clock.advance(1);
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(QList<DiscoveredHub>{});
    }

    FakeClock clock;
};

TEST_F(DiscoveryTest, SendsTheDatagramOnceAndCollectsReplies) {
    FakeHubResponder responder;
    ASSERT_TRUE(responder.bind());
    responder.replies = {"QUILLARENE-HUB|47321|Arena|Hall", "quillarene-hub|1|x",
                         "QUILLARENE-HUB|2", "QUILLARENE-HUB|p|x"};
    // Datagrams that do not parse are counted as read too: four arrive and one becomes a hub.
    const auto hubs = run(responder, 4);
    EXPECT_EQ(responder.received(), QList<QByteArray>{"QUILLARENE-HUB-DISCOVER"});
    EXPECT_EQ(hubs, (QList<DiscoveredHub>{{"127.0.0.1", 47321, "Arena|Hall"}}));
}

TEST_F(DiscoveryTest, LaterReplyFromAnAddressReplacesItInPlace) {
    FakeHubResponder first;
    ASSERT_TRUE(first.bind());
    FakeHubResponder second(QHostAddress("127.0.0.2"));
    // Hubs are told apart by address, so the second responder needs one of its own, which not
    // every system offers on loopback.
    if (!second.bind()) GTEST_SKIP() << "127.0.0.2 is not usable here";
    first.replies = {"QUILLARENE-HUB|1000|old"};
    // The four are the automatic "old" reply and the three sent below. The first hub keeps its
    // place in the list although its new reply comes last.
    const auto hubs = run(first, 4, [&] {
        // A second hub answers after the first; then the first answers again.
        ASSERT_TRUE(waitUntil([&] { return !first.lastSender().isNull(); }));
        second.sendTo("QUILLARENE-HUB|2000|other", first.lastSender(), first.lastSenderPort());
        second.sendTo("QUILLARENE-HUB|2001|other2", first.lastSender(), first.lastSenderPort());
        first.sendTo("QUILLARENE-HUB|1001|new", first.lastSender(), first.lastSenderPort());
    });
    EXPECT_EQ(hubs,
              (QList<DiscoveredHub>{{"127.0.0.1", 1001, "new"}, {"127.0.0.2", 2001, "other2"}}));
}

TEST_F(DiscoveryTest, NobodyAnswers) {
    FakeHubResponder silent;
    ASSERT_TRUE(silent.bind());
    // A round without replies still finishes, with an empty list.
    EXPECT_TRUE(run(silent, 0).isEmpty());
}

TEST(DiscoverHubs, RealTimeRoundOnLoopback) {
    FakeHubResponder responder;
    ASSERT_TRUE(responder.bind());
    responder.replies = {"QUILLARENE-HUB|47321|Arena"};
    QObject context;
    std::optional<QList<DiscoveredHub>> result;
    discoverHubs(&context, [&](const QList<DiscoveredHub>& hubs) { result = hubs; },
                 {QHostAddress(QHostAddress::LocalHost), responder.port()});
    // No fake clock shortens this round, so the wait has to outlast the real collecting time.
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 6000));
    EXPECT_EQ(*result, (QList<DiscoveredHub>{{"127.0.0.1", 47321, "Arena"}}));
}

}  // namespace
}  // namespace quillarene
