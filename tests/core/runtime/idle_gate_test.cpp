/*
 * Drives the idle gate with a fake clock and synthetic events, and checks how lite mode treats
 * endless animations. The gate publishes its state through the shared IdleState, turns idle only
 * on a periodic check and wakes at once on real input. Both IdleState and the lite flag are shared
 * across the process, so a gate has to clear its mark when destroyed and the loop test resets lite
 * mode before and after.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QVariantAnimation>

#include "core/runtime/idle_gate.h"
#include "core/runtime/perf_mode.h"
#include "support/fake_clock.h"

namespace quillarene {
namespace {

// Receives keys, to show that the gate sees them without taking them.
class KeySink : public QObject {
public:
    int keys = 0;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::KeyPress) ++keys;
        return QObject::event(e);
    }
};

// sendEvent delivers at once instead of queueing, so the effect on the gate can be checked right
// after this returns, without an event loop.
void pressKey(QObject* to) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(to, &press);
}

TEST(IdleGate, TurnsIdleOnTheFirstCheckAfterTheIdleTime) {
    test::FakeClock clock;
    IdleGate gate(clock);
    clock.advance(179'000);
    EXPECT_FALSE(gate.idle());
    KeySink sink;
    pressKey(&sink);  // input at 179 s: the count starts again
    clock.advance(180'000);
    EXPECT_FALSE(gate.idle()) << "179 s + 180 s: the last check came 178 s after the input";
    // At 359 s the key lies 180 s back, yet the last check ran at 357 s and saw only 178 s. Five
    // more seconds bring a further check, which turns the gate idle.
    clock.advance(5'000);
    EXPECT_TRUE(gate.idle());
    EXPECT_TRUE(IdleState::instance().idle());
}

TEST(IdleGate, AKeyWakesTheGateAndStillReachesItsHandler) {
    test::FakeClock clock;
    IdleGate gate(clock);
    clock.advance(185'000);
    ASSERT_TRUE(gate.idle());
    // Created after the gate has turned idle, so the spy counts only the change back to awake.
    QSignalSpy woke(&IdleState::instance(), &IdleState::idleChanged);
    KeySink sink;
    pressKey(&sink);
    EXPECT_FALSE(gate.idle());
    EXPECT_FALSE(IdleState::instance().idle());
    EXPECT_EQ(woke.count(), 1);
    EXPECT_EQ(sink.keys, 1);
}

TEST(IdleGate, HoverFromContentMovingUnderARestingPointerIsNoInput) {
    test::FakeClock clock;
    IdleGate gate(clock);
    QObject item;
    clock.advance(100'000);
    QHoverEvent hover(QEvent::HoverMove, QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(&item, &hover);
    // The total is now 185 s. Had the hover at 100 s counted as input, only 85 s would have passed
    // and the gate would still be awake.
    clock.advance(85'000);
    EXPECT_TRUE(gate.idle());
    // The same hover must not wake a gate that is already idle either, while the real mouse move
    // below does.
    QCoreApplication::sendEvent(&item, &hover);
    EXPECT_TRUE(gate.idle());
    QMouseEvent move(QEvent::MouseMove, QPointF(12, 10), QPointF(12, 10), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&item, &move);
    EXPECT_FALSE(gate.idle());
}

TEST(IdleGate, DestroyingAnIdleGateClearsTheFlag) {
    test::FakeClock clock;
    {
        IdleGate gate(clock);
        clock.advance(185'000);
        ASSERT_TRUE(IdleState::instance().idle());
    }
    EXPECT_FALSE(IdleState::instance().idle());
    // No timer may stay behind, since it would go on checking for a gate that is gone.
    EXPECT_EQ(clock.activeTimers(), 0);
}

TEST(AgentPerfLoop, StartsEndlessControllersAndLiteModeStopsThem) {
    AgentPerf::overrideForTests(false);
    QVariantAnimation there;
    there.setDuration(1000);
    QVariantAnimation back;
    back.setDuration(1000);
    EXPECT_EQ(AgentPerf::loop(&there), &there);
    // With the second argument the animation runs forward and back within one repetition: the
    // duration doubles to 2000 ms, the value reaches 1.0 halfway and returns to 0.0 at the end.
    AgentPerf::loop(&back, true);
    EXPECT_EQ(there.state(), QAbstractAnimation::Running);
    EXPECT_EQ(there.loopCount(), -1);
    EXPECT_EQ(back.duration(), 2000) << "there and back, one duration each way";
    EXPECT_EQ(back.keyValueAt(0.5).toDouble(), 1.0);
    EXPECT_EQ(back.endValue().toDouble(), 0.0);
    {
        QVariantAnimation gone;
        // This animation dies at the end of the block while still looping, so the count afterwards
        // must be two, not three.
        AgentPerf::loop(&gone);
    }
    EXPECT_EQ(AgentPerf::liveLoops(), 2) << "only weak references are kept";

    QSignalSpy lite(&AgentPerf::flags(), &AgentPerfFlags::liteChanged);
    AgentPerf::setLite(true);
    EXPECT_EQ(lite.count(), 1);
    EXPECT_EQ(there.state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(back.state(), QAbstractAnimation::Stopped);
    // Lite mode empties the list as well as stopping the animations, and a loop requested later is
    // handed back without being started.
    EXPECT_EQ(AgentPerf::liveLoops(), 0);

    QVariantAnimation later;
    AgentPerf::loop(&later);
    EXPECT_EQ(later.state(), QAbstractAnimation::Stopped) << "lite mode leaves it at rest";
    AgentPerf::overrideForTests(false);
}

}  // namespace
}  // namespace quillarene
