/*
 * Drives a LoopController through its enabled switch and the lite mode override, checking when it
 * runs and that its value holds while off.
 */
#include <gtest/gtest.h>

#include "core/runtime/perf_mode.h"
#include "support/wait.h"
#include "ui/effects/loop.h"

namespace quillarene {
namespace {

TEST(LoopController, SwitchedOffStopsWhereItStandsAndOnMovesAgain) {
    // Fixes the mode first, so that the switch alone decides whether the loop runs.
    AgentPerf::overrideForTests(false);
    LoopController flow;
    flow.setDuration(2400);
    flow.setEnabled(false);
    flow.start();
    EXPECT_FALSE(flow.running()) << "made switched off, it never starts";
    EXPECT_EQ(flow.value(), 0.0);

    // No second start is needed: the earlier one is remembered while switched off.
    flow.setEnabled(true);
    EXPECT_TRUE(flow.running());
    // Waits for a value above zero, so that a stop can be told from a reset.
    ASSERT_TRUE(test::waitUntil([&] { return flow.value() > 0.02; }, 2000));
    flow.setEnabled(false);
    EXPECT_FALSE(flow.running());
    const double stopped = flow.value();
    EXPECT_GT(stopped, 0.0);
    test::spinFor(120);
    EXPECT_EQ(flow.value(), stopped);

    // Lite mode switched off again leaves a switched-off loop still.
    AgentPerf::overrideForTests(true);
    AgentPerf::overrideForTests(false);
    EXPECT_FALSE(flow.running());
    flow.setEnabled(true);
    EXPECT_TRUE(flow.running());
}

}  // namespace
}  // namespace quillarene
