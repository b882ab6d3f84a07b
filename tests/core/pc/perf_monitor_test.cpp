// The dashboard's monitor over a scripted sampler and probe, with time moved by hand.
#include "core/pc/perf_monitor.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <deque>

#include "support/fake_clock.h"

namespace quillarene {
namespace {

using test::FakeClock;

// Readings in script order; after the script, nothing.
class ScriptedSampler final : public SystemSampler {
public:
    std::optional<SystemSample> sample() override {
        // Counted before the script is looked at, so ticks that find no reading count as well.
        ++calls;
        if (script.empty()) return std::nullopt;
        auto s = script.front();
        script.pop_front();
        return s;
    }
    std::deque<std::optional<SystemSample>> script;
    int calls = 0;
};

// Holds every collect until the test answers it.
class HeldProbe final : public TelemetryExtra {
public:
    // The context object is ignored on purpose of the tests: an answer can still be delivered
    // after the monitor was stopped or disposed.
    void collect(QObject*, std::function<void(std::optional<QJsonObject>)> done) override {
        pending.push_back(std::move(done));
        ++calls;
    }
    void answer(std::optional<QJsonObject> map) {
        // Leaves the helper when nothing is pending, since front() on an empty deque is undefined.
        ASSERT_FALSE(pending.empty());
        // The callback is taken out of the queue before it runs, so a collect started from inside
        // it finds the queue in order.
        auto done = std::move(pending.front());
        pending.pop_front();
        done(std::move(map));
    }
    std::deque<std::function<void(std::optional<QJsonObject>)>> pending;
    int calls = 0;
};

// Only CPU and RAM vary between readings. The 120.25 lies halfway between two tenths, which the
// rounding check on "diskFree" relies on.
SystemSample reading(std::optional<int> cpu, int ram) {
    return SystemSample{cpu, ram, 16384, 120.25, 476.9, 3600};
}

QJsonObject ping(int ms, int sent, int lost) {
    return QJsonObject{{"ms", ms}, {"sent", sent}, {"lost", lost}};
}

class PerfMonitorTest : public ::testing::Test {
protected:
    PerfMonitorTest() {
        auto s = std::make_unique<ScriptedSampler>();
        auto p = std::make_unique<HeldProbe>();
        // The monitor takes ownership of both fakes; these plain pointers stay valid only as long
        // as it lives.
        sampler = s.get();
        probe = p.get();
        monitor = std::make_unique<PerfMonitor>(std::move(s), std::move(p), clock);
    }

    FakeClock clock;
    ScriptedSampler* sampler;
    HeldProbe* probe;
    std::unique_ptr<PerfMonitor> monitor;
};

TEST_F(PerfMonitorTest, HistoriesKeepTheLastSixty) {
    sampler->script.push_back(reading(std::nullopt, 1));  // a new sampler has no CPU yet
    // CPU rises while RAM falls, so mixed-up histories would show: the last reading is CPU 61 and
    // RAM 100 - 61 = 39.
    for (int i = 1; i <= 61; ++i) sampler->script.push_back(reading(i, 100 - i));
    monitor->start();
    EXPECT_TRUE(monitor->cpuHistory().isEmpty());
    EXPECT_EQ(monitor->ramHistory(), QList<double>{1});
    // start() took the first reading at once, and 61 periods take the other 61. CPU then had 61
    // values and loses one, RAM had 62 and loses two.
    clock.advance(61 * PerfMonitor::kSystemPeriodMs);
    const QList<double> cpu = monitor->cpuHistory();
    ASSERT_EQ(cpu.size(), 60);
    EXPECT_EQ(cpu.front(), 2);  // the first value is gone
    EXPECT_EQ(cpu.back(), 61);
    EXPECT_EQ(monitor->ramHistory().size(), 60);
    EXPECT_EQ(monitor->ramHistory().back(), 39);
    ASSERT_TRUE(monitor->last());
    EXPECT_EQ(monitor->last()->cpu, 61);
    // The property for the dashboard rounds to one decimal, 120.25 to 120.3, with the half going
    // up.
    EXPECT_EQ(monitor->property("last").toMap().value("diskFree").toDouble(), 120.3);
}

TEST_F(PerfMonitorTest, AFailedSampleIsSkippedWithoutANotice) {
    sampler->script = {reading(5, 50), std::nullopt, reading(6, 60)};
    QSignalSpy changed(monitor.get(), &PerfMonitor::changed);
    monitor->start();
    // The probe is never answered in this test, so each notice comes from a sample, the first from
    // start() itself.
    EXPECT_EQ(changed.count(), 1);
    clock.advance(1000);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(monitor->last()->ram, 50);
    clock.advance(1000);
    EXPECT_EQ(changed.count(), 2);
    // The failed second leaves no gap and no zero in the history; the two good values stand side
    // by side.
    EXPECT_EQ(monitor->cpuHistory(), (QList<double>{5, 6}));
}

TEST_F(PerfMonitorTest, ProbeBytesBecomeMegabits) {
    monitor->start();
    ASSERT_EQ(probe->calls, 1);
    // The sampler has no script here and failed samples give no notice, so the spy counts the
    // probe's answers alone.
    QSignalSpy changed(monitor.get(), &PerfMonitor::changed);
    probe->answer(QJsonObject{});  // the first collect has no rates
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(monitor->rxHistory().isEmpty());
    clock.advance(PerfMonitor::kNetPeriodMs);
    probe->answer(QJsonObject{{"rx", 125000}, {"tx", 0}});
    // Bytes per second times 8, divided by a million: 125000 * 8 / 1000000 = 1.0.
    EXPECT_DOUBLE_EQ(monitor->rxMbps(), 1.0);
    EXPECT_DOUBLE_EQ(monitor->txMbps(), 0.0);
    EXPECT_EQ(monitor->rxHistory(), QList<double>{1.0});
    EXPECT_EQ(monitor->txHistory(), QList<double>{0.0});
    EXPECT_DOUBLE_EQ(monitor->property("rxMbps").toDouble(), 1.0);
    // Rates that are not both numbers keep the speeds.
    clock.advance(PerfMonitor::kNetPeriodMs);
    // The pair is taken or refused as a whole. The valid rx alone would have moved the speed to
    // 2.0 and added a second history value.
    probe->answer(QJsonObject{{"rx", 250000}, {"tx", "many"}});
    EXPECT_DOUBLE_EQ(monitor->rxMbps(), 1.0);
    EXPECT_EQ(monitor->rxHistory().size(), 1);
}

TEST_F(PerfMonitorTest, AMissingGatewayKeepsThePreviousResult) {
    monitor->start();
    probe->answer(QJsonObject{{"gw", ping(2, 4, 0)}, {"net", ping(40, 4, 1)}});
    EXPECT_EQ(monitor->gateway(), (PingStat{2, 4, 0}));
    EXPECT_EQ(monitor->internet(), (PingStat{40, 4, 1}));
    clock.advance(PerfMonitor::kNetPeriodMs);
    // Each ping result is updated on its own: the new "net" replaces the old one while the absent
    // "gw" leaves its last value standing.
    probe->answer(QJsonObject{{"net", ping(55, 4, 0)}});
    EXPECT_EQ(monitor->gateway(), (PingStat{2, 4, 0}));
    EXPECT_EQ(monitor->internet(), (PingStat{55, 4, 0}));
    clock.advance(PerfMonitor::kNetPeriodMs);
    probe->answer(std::nullopt);  // a failed collect changes nothing
    EXPECT_EQ(monitor->internet(), (PingStat{55, 4, 0}));
    EXPECT_EQ(monitor->property("gateway").toMap().value("ms").toInt(), 2);
}

TEST_F(PerfMonitorTest, NetworkTicksDoNotOverlap) {
    monitor->start();
    EXPECT_TRUE(monitor->netBusy());
    clock.advance(3 * PerfMonitor::kNetPeriodMs);  // a slow burst: due ticks are skipped
    EXPECT_EQ(probe->calls, 1);
    probe->answer(QJsonObject{});
    EXPECT_FALSE(monitor->netBusy());
    // The skipped ticks aren't made up for: after the answer, one more period brings one more
    // collect.
    clock.advance(PerfMonitor::kNetPeriodMs);
    EXPECT_EQ(probe->calls, 2);
}

TEST_F(PerfMonitorTest, StartTwiceMakesOnePairOfTimersAndStopKeepsTheFigures) {
    // One reading each for the first start, the tick after 1000 ms and the restart. CPU is unknown
    // in the first, so that history begins with 10.
    sampler->script = {reading(std::nullopt, 30), reading(10, 31), reading(20, 32)};
    monitor->start();
    EXPECT_EQ(clock.activeTimers(), 2);
    monitor->start();
    EXPECT_EQ(clock.activeTimers(), 2);
    // The second start() must not take a sample or begin a collect either.
    EXPECT_EQ(sampler->calls, 1);
    EXPECT_EQ(probe->calls, 1);
    clock.advance(1000);
    monitor->stop();
    EXPECT_EQ(clock.activeTimers(), 0);
    EXPECT_FALSE(monitor->started());
    clock.advance(10000);
    EXPECT_EQ(sampler->calls, 2);
    EXPECT_EQ(monitor->cpuHistory(), QList<double>{10});
    // The collect from the first start is still open. It has to be answered before the restart, or
    // the monitor would be busy and skip its network tick.
    probe->answer(QJsonObject{});
    monitor->start();  // again: one tick at once
    EXPECT_EQ(sampler->calls, 3);
    EXPECT_EQ(monitor->cpuHistory(), (QList<double>{10, 20}));
    EXPECT_EQ(probe->calls, 2);
}

TEST_F(PerfMonitorTest, DisposeWhileAwaitingTheProbeLeavesTheFiguresAlone) {
    sampler->script = {reading(1, 10), reading(2, 20)};
    monitor->start();
    QSignalSpy changed(monitor.get(), &PerfMonitor::changed);
    int listened = 0;
    QObject::connect(monitor.get(), &PerfMonitor::changed, [&] { ++listened; });
    monitor->dispose();
    EXPECT_EQ(clock.activeTimers(), 0);
    // The answer comes after dispose() and carries valid figures, so anything stored or announced
    // from it would show in the checks below.
    probe->answer(QJsonObject{{"rx", 125000}, {"tx", 125000}, {"gw", ping(3, 4, 0)}});
    EXPECT_EQ(monitor->rxMbps(), 0.0);
    EXPECT_TRUE(monitor->rxHistory().isEmpty());
    EXPECT_FALSE(monitor->gateway());
    EXPECT_FALSE(monitor->netBusy());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(listened, 0);
    monitor->start();  // a disposed monitor stays stopped
    EXPECT_EQ(clock.activeTimers(), 0);
    // The one call is from the first start(); a reading was still left in the script, so a restart
    // would have raised it.
    EXPECT_EQ(sampler->calls, 1);
}

TEST(PerfMonitorOnLinux, ThisPcsMonitorRunsOnTheInMemoryOnes) {
    FakeClock clock;
    auto monitor = PerfMonitor::forThisPc(false, clock);
    QSignalSpy changed(monitor.get(), &PerfMonitor::changed);
    monitor->start();
    EXPECT_TRUE(monitor->last());
    EXPECT_FALSE(monitor->netBusy());  // the in-memory probe answers at once
    // One notice comes from the first sample and one from the probe's immediate answer.
    EXPECT_EQ(changed.count(), 2);
    monitor->dispose();
}

}  // namespace
}  // namespace quillarene
