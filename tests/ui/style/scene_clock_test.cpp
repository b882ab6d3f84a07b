/*
 * Drives SceneClock, and the loop, clock face and Steam glyph that can be paced by it, with a fake
 * clock, so a tick comes only when a test advances the time. What a paced item would show moves
 * separately, through a time source the test sets or through Qt's own animation timer. That gap
 * lets the tests prove that nothing is shown between ticks and that the current value appears on
 * the next one. Lite mode and the idle state are shared by the whole process, so a test that turns
 * either on has to leave it off for those that follow.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/runtime/idle_gate.h"
#include "core/runtime/perf_mode.h"
#include "support/fake_clock.h"
#include "support/wait.h"
#include "ui/cards/clock_face.h"
#include "ui/controls/steam_glyph.h"
#include "ui/effects/loop.h"
#include "ui/style/scene_clock.h"

namespace quillarene {
namespace {

TEST(SceneClock, TicksAtTheRateChosenWhenMadeAndCountsInDays) {
    test::FakeClock clock;
    // The override must be in place before the constructor runs, as the period is fixed there: 42
    // ms is about 24 ticks a second, 67 ms about 15.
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
    // Brings the total to exactly 12 hours: 43,200 s of the day's 86,400 give 0.5. The total is no
    // multiple of 42 ms, so seconds() has to read the clock; the last tick came at 43,199.982 s.
    clock.advance(43'200'000 - 420);
    EXPECT_DOUBLE_EQ(full.seconds(), 43'200.0);
    EXPECT_DOUBLE_EQ(full.value(), 0.5);
}

TEST(SceneClock, StaysSilentWhileIdleButTimeRunsOn) {
    test::FakeClock clock;
    SceneClock scenes(clock);
    QSignalSpy ticks(&scenes, &SceneClock::ticked);
    {
        IdleGate gate(clock);
        clock.advance(185'000);
        ASSERT_TRUE(IdleState::instance().idle());
        ticks.clear();
        // Taken while idle, when the first clock has already put its tick timer to rest, so a
        // clock made now must add nothing to it.
        const int idleTimers = clock.activeTimers();
        SceneClock late(clock);
        EXPECT_EQ(clock.activeTimers(), idleTimers) << "an idle clock does not even wake";
        QSignalSpy lateTicks(&late, &SceneClock::ticked);
        clock.advance(10'000);
        EXPECT_EQ(ticks.count(), 0);
        gate.recordInput();
        EXPECT_EQ(clock.activeTimers(), idleTimers + 2) << "input wakes both clocks' ticks";
        clock.advance(42);
        // One tick only: those missed in the idle 10 s are not made up.
        EXPECT_EQ(ticks.count(), 1);
        EXPECT_EQ(lateTicks.count(), 1);
        // 185 s until idle, 10 s idle and one period of 0.042 s.
        EXPECT_NEAR(scenes.seconds(), 195.042, 1e-9) << "the first tick paints the current time";
    }
    scenes.dispose();
    ticks.clear();
    clock.advance(1000);
    EXPECT_EQ(ticks.count(), 0);
    // Zero holds only because the gate and the second clock ended with the block above; dispose
    // stops the remaining tick timer.
    EXPECT_EQ(clock.activeTimers(), 0);
}

TEST(LoopController, RestsInLiteModeAndPausesWhileIdle) {
    test::FakeClock clock;
    AgentPerf::overrideForTests(true);
    LoopController resting;
    resting.setDuration(5000);
    // Starting in lite mode is allowed and simply leaves the loop at rest.
    resting.start();
    EXPECT_FALSE(resting.running());
    EXPECT_EQ(resting.value(), 0.0);
    AgentPerf::overrideForTests(false);

    LoopController glow;
    glow.setDuration(5000);
    glow.setReverse(true);
    glow.start();
    EXPECT_TRUE(glow.running());
    // This loop has no pace clock, so it must follow the shared idle state by itself.
    IdleGate gate(clock);
    clock.advance(185'000);
    EXPECT_FALSE(glow.running()) << "paused while idle";
    gate.recordInput();
    EXPECT_TRUE(glow.running());
}

// On a pace clock a loop moves only on that clock's ticks, read off its time, and rests with
// it while idle; in lite mode it stays at 0.
TEST(LoopController, OnAPaceClockMovesOnlyOnItsTicks) {
    test::FakeClock clock;
    AgentPerf::overrideForTests(false);
    SceneClock pace(clock);
    double seconds = 0;
    pace.setTimeSource([&] { return seconds; });

    const struct {
        bool reverse;
        double at;  // seconds on the pace clock
        double value;
    } rows[] = {
        {false, 2.0, 0.25},  {false, 9.0, 0.125}, {true, 2.0, 0.25},
        {true, 13.0, 0.375}, {true, 8.0, 1.0},
    };
    for (const auto& row : rows) {
        // Each row uses up exactly one period, 10 + 32 ms, so the next starts on a tick boundary
        // again. The 8 s loop takes its place from the absolute pace time, not from its start: at
        // 9 s it is 1 s into the second round, 1 / 8 = 0.125, though it started at 2 s. In reverse
        // a full cycle is 16 s, so 13 s is 3 s before the end, 3 / 8 = 0.375.
        SCOPED_TRACE(row.at);
        LoopController loop;
        loop.setDuration(8000);
        loop.setReverse(row.reverse);
        loop.setPace(&pace);
        loop.start();
        EXPECT_TRUE(loop.running());
        QSignalSpy moved(&loop, &LoopController::valueChanged);
        seconds = row.at;
        clock.advance(10);
        EXPECT_EQ(moved.count(), 0) << "no tick yet, no move";
        clock.advance(32);
        EXPECT_DOUBLE_EQ(loop.value(), row.value);
        EXPECT_EQ(moved.count(), 1);
    }

    LoopController ring;
    ring.setDuration(8000);
    ring.setPace(&pace);
    ring.start();
    {
        IdleGate gate(clock, 1000, 100);
        clock.advance(1100);
        ASSERT_TRUE(IdleState::instance().idle());
        EXPECT_FALSE(ring.running());
        const double resting = ring.value();
        // The time source moves on by 3 s and the fake clock by what would be ten ticks, so a loop
        // that still listened would show another value.
        seconds += 3;
        clock.advance(420);
        EXPECT_EQ(ring.value(), resting) << "still while idle";
    }
    // No input was recorded; the gate has merely been destroyed, and that must lift the idle state
    // too.
    clock.advance(42);
    EXPECT_TRUE(ring.running());

    AgentPerf::overrideForTests(true);
    LoopController lite;
    lite.setDuration(8000);
    lite.setPace(&pace);
    lite.start();
    seconds += 1;
    // Two full periods, so the value of 0 is not just a tick that has yet to come.
    clock.advance(84);
    EXPECT_EQ(lite.value(), 0.0);
    EXPECT_FALSE(lite.running());
    AgentPerf::overrideForTests(false);
}

// On a pace clock the digits' flips and the colon's and the bar's glides are shown on its ticks
// only; instant changes (the first time, a new minute's empty bar) land at once.
TEST(ClockFace, OnAPaceClockShowsItsGlidesOnTheTicks) {
    test::FakeClock clock;
    AgentPerf::overrideForTests(false);
    SceneClock pace(clock);
    ClockFace face;
    face.setPace(&pace);
    const QDateTime start(QDate(2026, 11, 18), QTime(9, 5, 6));
    face.setTime(start);
    EXPECT_EQ(face.colonOpacity(), 1.0);
    // Second 6 of 60.
    EXPECT_DOUBLE_EQ(face.bar(), 0.1);

    QSignalSpy colon(&face, &ClockFace::colonOpacityChanged);
    QSignalSpy bar(&face, &ClockFace::barChanged);
    face.setTime(start.addSecs(1));
    test::spinFor(150);  // the glides run on Qt's animation timer
    EXPECT_EQ(colon.count(), 0) << "no tick, nothing shown";
    EXPECT_EQ(bar.count(), 0);
    clock.advance(42);
    // The animation took many steps in those 150 ms, but a tick passes on only the latest, as a
    // single signal.
    EXPECT_EQ(colon.count(), 1);
    EXPECT_EQ(bar.count(), 1);
    EXPECT_LT(face.colonOpacity(), 1.0);
    EXPECT_GT(face.bar(), 0.1);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            // The fake clock has to be advanced inside the wait, or the glides would finish
            // unseen. They land exactly on their targets, so == is fine here.
            clock.advance(42);
            return face.colonOpacity() == 0.25 && face.bar() == 7 / 60.0;
        },
        3000));

    bar.clear();
    face.setTime(QDateTime(start.date(), QTime(9, 6, 0)));
    EXPECT_EQ(face.bar(), 0.0);
    EXPECT_EQ(bar.count(), 1) << "the new minute empties the bar at once";

    // A digit's flip moves on the ticks too, and ends on one.
    CrossSwitch* ones = face.minuteOnes();
    // Only real time passes until the next advance, so the flip can run its whole course while the
    // face still shows it unfinished.
    face.setTime(QDateTime(start.date(), QTime(9, 7, 0)));
    ASSERT_TRUE(ones->switching());
    QSignalSpy flip(ones, &CrossSwitch::progressChanged);
    test::spinFor(150);
    EXPECT_EQ(flip.count(), 0);
    clock.advance(42);
    EXPECT_EQ(flip.count(), 1);
    test::spinFor(900);  // longer than the flip
    EXPECT_TRUE(ones->switching()) << "its end waits for a tick";
    clock.advance(42);
    EXPECT_FALSE(ones->switching());
    EXPECT_EQ(ones->current(), QStringLiteral("۷"));
}

// On a pace clock the Steam glyph's cycle moves on the clock's ticks only, read off its time,
// and rests with the idle PC.
TEST(SteamGlyph, OnAPaceClockMovesOnItsTicksOnly) {
    test::FakeClock clock;
    AgentPerf::overrideForTests(false);
    SceneClock pace(clock);
    double seconds = 10;
    pace.setTimeSource([&] { return seconds; });
    SteamGlyph glyph;
    glyph.setPace(&pace);
    glyph.setStateIndex(int(SteamLinkState::downloading));
    glyph.refresh();
    ASSERT_TRUE(glyph.animating());
    EXPECT_TRUE(glyph.running());
    // The phase counts from the moment the animation starts, here at 10 s, unlike a paced loop,
    // which follows the absolute time.
    EXPECT_EQ(glyph.phase(), 0.0);

    // 0.9 / 1.8 = 0.5; later 2.25 / 1.8 = 1.25, of which the fraction 0.25 remains.
    seconds = 10.9;  // half of the 1.8 s cycle
    test::spinFor(100);
    EXPECT_EQ(glyph.phase(), 0.0) << "no tick, no move";
    clock.advance(42);
    EXPECT_DOUBLE_EQ(glyph.phase(), 0.5);
    seconds = 12.25;  // a cycle and a quarter
    clock.advance(42);
    EXPECT_DOUBLE_EQ(glyph.phase(), 0.25);

    // Sets the shared state directly, without a gate, so it must be cleared by hand below before
    // the test ends.
    IdleState::instance().set(true);
    EXPECT_FALSE(glyph.running());
    seconds = 13;
    clock.advance(42);
    EXPECT_DOUBLE_EQ(glyph.phase(), 0.25) << "the idle clock stays silent";
    IdleState::instance().set(false);
    EXPECT_TRUE(glyph.running());

    // Leaving the animated state resets the phase at once, without waiting for a tick.
    glyph.setStateIndex(int(SteamLinkState::notInstalled));
    EXPECT_FALSE(glyph.running());
    EXPECT_EQ(glyph.phase(), 0.0);
}

}  // namespace
}  // namespace quillarene
