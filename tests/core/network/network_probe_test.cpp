// The network probe over a scripted view of the PC's network: rates, baselines, bursts.
#include "core/network/network_probe.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <deque>
#include <mutex>

#include "support/fake_clock.h"
#include "support/wait.h"

namespace quillarene {
namespace {

using test::FakeClock;
using test::waitUntil;

// Counters and gateways in script order; echo bursts answered per host, off the UI thread.
class ScriptedNetSource final : public NetSource {
public:
    // Each call takes one reading from the front, so the script's order is the order of the
    // collects. A nullopt entry scripts one unreadable table, and a used-up script reads as
    // unreadable from then on.
    std::optional<InterfaceCounters> interfaceCounters() override {
        if (counters.empty()) return std::nullopt;
        auto c = counters.front();
        counters.pop_front();
        return c;
    }
    std::optional<QString> defaultGateway() override { return gateway; }
    EchoList pingHost(const QString& host) override {
        // The bursts run on other threads and may overlap, so the shared list and flag are changed
        // under the lock.
        std::lock_guard lock(mutex);
        pinged << host;
        // Falls to false at the first call on the UI thread and can't rise again, so one wrong
        // burst is enough to fail the check.
        offUiThread = offUiThread && QThread::currentThread() != qApp->thread();
        if (host == throwingHost) throw std::runtime_error("icmp");
        // A host without a script gets four empty echoes, which count as four sent and four lost.
        return echoes.value(host, EchoList(4));
    }

    std::deque<std::optional<InterfaceCounters>> counters;
    std::optional<QString> gateway;
    QHash<QString, EchoList> echoes;
    QString throwingHost;
    std::mutex mutex;
    QStringList pinged;
    bool offUiThread = true;
};

class NetworkProbeTest : public ::testing::Test {
protected:
    // Makes the asynchronous collect blocking by waiting up to 5 s for its callback. A callback
    // with nullopt looks the same as no callback here, so the helper suits only collects that
    // deliver a map.
    std::optional<QJsonObject> collect() {
        std::optional<QJsonObject> out;
        probe.collect(&context, [&](std::optional<QJsonObject> m) { out = m; });
        EXPECT_TRUE(waitUntil([&] { return out.has_value(); }, 5000));
        return out;
    }

    // Members are built in this order, and the probe takes the clock and the source, so both must
    // stand before it.
    FakeClock clock;
    std::shared_ptr<ScriptedNetSource> source = std::make_shared<ScriptedNetSource>();
    NetworkProbe probe{QStringLiteral("api.example.test"), clock, source};
    QObject context;
};

TEST_F(NetworkProbeTest, TheFirstCollectHasNoRatesTheSecondHas) {
    // Both readings use key 4, so they can be subtracted: (9000 - 1000) bytes over 2 s is 4000 for
    // rx, (4100 - 100) over 2 s is 2000 for tx.
    source->counters = {InterfaceCounters{{4, {1000, 100}}}, InterfaceCounters{{4, {9000, 4100}}}};
    const auto first = collect();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->contains("rx"));
    EXPECT_FALSE(first->contains("tx"));
    clock.advance(2000);
    const auto second = collect();
    EXPECT_EQ(second->value("rx").toInteger(), 4000);
    EXPECT_EQ(second->value("tx").toInteger(), 2000);
}

TEST(NetworkProbeClock, AWallClockCorrectionMovesNoRate) {
    // The rate must come from elapsed time, not wall time. With the shift of -2500 the wall clock
    // moves only 500 ms, which would turn 6000 bytes into 12000 per second instead of 2000; the
    // hour backwards would make the interval negative.
    for (const qint64 shiftMs : {-3600 * 1000LL, 3600 * 1000LL, -2500LL}) {
        SCOPED_TRACE(shiftMs);
        FakeClock clock;
        auto source = std::make_shared<ScriptedNetSource>();
        NetworkProbe probe(QStringLiteral("h"), clock, source);
        source->counters = {InterfaceCounters{{4, {0, 0}}}, InterfaceCounters{{4, {6000, 3000}}}};
        std::optional<QJsonObject> first, second;
        probe.collect(nullptr, [&](std::optional<QJsonObject> m) { first = m; });
        ASSERT_TRUE(waitUntil([&] { return first.has_value(); }, 5000));
        clock.advance(3000);
        clock.shiftWall(shiftMs);
        probe.collect(nullptr, [&](std::optional<QJsonObject> m) { second = m; });
        ASSERT_TRUE(waitUntil([&] { return second.has_value(); }, 5000));
        EXPECT_EQ(second->value("rx").toInteger(), 2000);
        EXPECT_EQ(second->value("tx").toInteger(), 1000);
    }
}

TEST_F(NetworkProbeTest, AnUnreadableTableLeavesOutRatesAndKeepsTheBaseline) {
    // The failed reading must not touch the stored counters or their time: 10000 bytes over 2000
    // ms is 5000. Counted from the failed collect it would be 10000.
    source->counters = {InterfaceCounters{{4, {0, 0}}}, std::nullopt,
                        InterfaceCounters{{4, {10000, 5000}}}};
    collect();
    clock.advance(1000);
    const auto missing = collect();
    EXPECT_FALSE(missing->contains("rx"));
    EXPECT_TRUE(missing->contains("net"));
    clock.advance(1000);
    // Measured over both seconds.
    EXPECT_EQ(collect()->value("rx").toInteger(), 5000);
}

TEST_F(NetworkProbeTest, BothBurstsRunOffTheUiThreadAndAreSummarised) {
    source->gateway = QStringLiteral("192.168.1.1");
    source->echoes.insert("192.168.1.1", EchoList{1, 2, 3, 2});
    source->echoes.insert("api.example.test", EchoList{40, std::nullopt, 44, 42});
    const auto m = collect();
    EXPECT_EQ(m->value("gw").toObject(), (QJsonObject{{"ms", 2}, {"sent", 4}, {"lost", 0}}));
    // The lost echo counts in "lost" but not in "ms": 40, 44 and 42 give 42, while a zero in its
    // place would pull the mean down to 31.5.
    EXPECT_EQ(m->value("net").toObject(), (QJsonObject{{"ms", 42}, {"sent", 4}, {"lost", 1}}));
    EXPECT_TRUE(source->offUiThread);
    // The two bursts can start in either order, so the list is sorted before it is compared.
    source->pinged.sort();
    EXPECT_EQ(source->pinged, (QStringList{"192.168.1.1", "api.example.test"}));
}

TEST_F(NetworkProbeTest, WithoutAGatewayOnlyTheHostIsPinged) {
    const auto m = collect();
    // No gateway means no "gw" key at all, whereas a host that never answers keeps its "net" entry
    // with a null "ms".
    EXPECT_FALSE(m->contains("gw"));
    EXPECT_EQ(m->value("net").toObject(),
              (QJsonObject{{"ms", QJsonValue()}, {"sent", 4}, {"lost", 4}}));
    EXPECT_EQ(source->pinged, QStringList{"api.example.test"});
}

TEST_F(NetworkProbeTest, AFailingBurstLeavesOutBothPingsButKeepsTheRates) {
    source->gateway = QStringLiteral("10.0.0.1");
    // Only the gateway's burst throws, yet the host's result is dropped with it. The counters are
    // read apart from the bursts, so 100 bytes over 1 s still give a rate.
    source->throwingHost = QStringLiteral("10.0.0.1");
    source->counters = {InterfaceCounters{{4, {0, 0}}}, InterfaceCounters{{4, {100, 100}}}};
    collect();
    clock.advance(1000);
    const auto m = collect();
    EXPECT_EQ(m->value("rx").toInteger(), 100);
    EXPECT_FALSE(m->contains("gw"));
    EXPECT_FALSE(m->contains("net"));
}

TEST_F(NetworkProbeTest, NothingArrivesAfterTheCallerIsGone) {
    auto caller = std::make_unique<QObject>();
    bool called = false;
    probe.collect(caller.get(), [&](std::optional<QJsonObject>) { called = true; });
    // The caller dies before this thread has handled events again, so the result is still on its
    // way.
    caller.reset();
    std::optional<QJsonObject> later;
    // A second collect serves as a barrier: once it has answered and the remaining events are
    // handled, a wrongly kept first callback would have had its chance to run.
    probe.collect(&context, [&](std::optional<QJsonObject> m) { later = m; });
    ASSERT_TRUE(waitUntil([&] { return later.has_value(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace quillarene
