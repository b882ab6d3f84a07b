/*
 * Drives the scene clock and the loop controller by advancing a fake clock by hand, so periods,
 * idle pauses and day fractions come out exact without real waiting. Lite mode and the idle state
 * are process-wide: tests switch the first through an override and set it back to false, and reach
 * the second through an IdleGate on the same fake clock.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/idle_gate.h"
#include "core/perf_mode.h"
#include "support/fake_clock.h"
#include "ui/loop.h"
#include "ui/scene_clock.h"

namespace quillarene {
namespace {

TEST(SceneClock, TicksAtTheRateChosenWhenMadeAndCountsInDays) {
    test::FakeClock clock;
    AgentPerf::overrideForTests(false);
    SceneClock full(clock);
    AgentPerf::overrideForTests(true);
    SceneClock lite(clock);
    AgentPerf::overrideForTests(false);
    EXPECT_EQ(full.periodMs(), 42);
    EXPECT_EQ(lite.periodMs(), 67);
    EXPECT_EQ(full.periodMs(), 42) << "switching lite mode later keeps the period";

    QSignalSpy ticks(&full, &SceneClock::ticked);
    clock.advance(420);
    EXPECT_EQ(ticks.count(), 10);
    // Brings the total to 43,200,000 ms, the 420 already spent included: 43,200 s, half of an
    // 86,400 s day, hence 0.5.
    clock.advance(43'200'000 - 420);
    EXPECT_DOUBLE_EQ(full.seconds(), 43'200.0);
    EXPECT_DOUBLE_EQ(full.value(), 0.5);
}

TEST(SceneClock, StaysSilentWhileIdleButTimeRunsOn) {
    test::FakeClock clock;
    SceneClock scenes(clock);
    QSignalSpy ticks(&scenes, &SceneClock::ticked);
    {
        // Scoped so that the gate is gone before the closing count of active timers, which expects
        // zero.
        IdleGate gate(clock);
        clock.advance(185'000);
        ASSERT_TRUE(IdleState::instance().idle());
        ticks.clear();
        clock.advance(10'000);
        EXPECT_EQ(ticks.count(), 0);
        gate.recordInput();
        clock.advance(42);
        EXPECT_EQ(ticks.count(), 1);
        // 185,000 + 10,000 + 42 ms: the silent stretch still counts.
        EXPECT_NEAR(scenes.seconds(), 195.042, 1e-9) << "the first tick paints the current time";
    }
    scenes.dispose();
    ticks.clear();
    clock.advance(1000);
    EXPECT_EQ(ticks.count(), 0);
    EXPECT_EQ(clock.activeTimers(), 0);
}

TEST(LoopController, RestsInLiteModeAndPausesWhileIdle) {
    test::FakeClock clock;
    AgentPerf::overrideForTests(true);
    LoopController resting;
    resting.setDuration(5000);
    resting.start();
    EXPECT_FALSE(resting.running());
    EXPECT_EQ(resting.value(), 0.0);
    // Lite mode must be off before the second loop starts, or it would rest too.
    AgentPerf::overrideForTests(false);

    LoopController glow;
    glow.setDuration(5000);
    glow.setReverse(true);
    glow.start();
    EXPECT_TRUE(glow.running());
    IdleGate gate(clock);
    clock.advance(185'000);
    EXPECT_FALSE(glow.running()) << "paused while idle";
    gate.recordInput();
    EXPECT_TRUE(glow.running());
}

}  // namespace
}  // namespace quillarene
