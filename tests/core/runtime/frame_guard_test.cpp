/*
 * Feeds synthetic frame timings to the guard that watches for slow rendering and checks when it
 * trips and what a trip changes. Frames go from the fake report through the registered callback
 * into the guard, which skips a warm-up, judges fixed windows and trips after two slow windows in
 * a row. A trip detaches the guard and, when it was made by install, switches the process-wide
 * lite mode on, stops running loops, shrinks the image cache and writes a flag file that
 * influences the next start.
 */
#include "core/runtime/frame_guard.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <QVariantAnimation>

#include "core/runtime/perf_mode.h"
#include "support/fake_clock.h"
#include "support/test_files.h"

namespace quillarene {
namespace {

// Stands in for the window's frame report: the test hands the batches in itself.
class FakeFrameReport final : public FrameTimingsReport {
public:
    void registerTimings(Callback callback) override {
        callback_ = std::move(callback);
        ++registrations;
    }
    void unregisterTimings() override {
        callback_ = nullptr;
        ++unregistrations;
    }
    bool registered() const { return bool(callback_); }
    void deliver(const std::vector<FrameTiming>& frames) {
        if (callback_) {
            // The callback may unregister itself while it runs, as the guard does on a trip. That
            // clears callback_, so a copy is called to keep the running function alive until it
            // returns.
            const Callback c = callback_;
            c(frames);
        }
    }

    int registrations = 0;
    int unregistrations = 0;

private:
    Callback callback_;
};

// A frame whose slower stage took ms milliseconds.
FrameTiming frameOf(double ms) {
    FrameTiming t;
    t.buildStartUs = 1'000'000;
    t.buildFinishUs = t.buildStartUs + static_cast<qint64>(ms * 1000);
    t.rasterStartUs = t.buildFinishUs;
    t.rasterFinishUs = t.rasterStartUs + 1000;
    return t;
}

class LiteReset : public ::testing::Test {
protected:
    // Lite mode belongs to the process and setLite(false) does not undo it, so the test override
    // is the way back to a known state.
    void SetUp() override { AgentPerf::overrideForTests(false); }
    void TearDown() override {
        AgentPerf::overrideForTests(false);
        // The cache limits do not follow the override by themselves in these tests; they are
        // applied again so that a trip's smaller limits do not reach the next test.
        AgentPerf::applyImageCacheLimits();
    }
};

TEST(FrameTiming, TheSlowerStageCounts) {
    EXPECT_DOUBLE_EQ((FrameTiming{0, 50'000, 50'000, 70'000}.frameMs()), 50.0);
    // Build takes 10.0 ms and raster 60.5 ms. The 1.9 ms the frame waits between the two stages is
    // not counted, and the stages are not added up.
    EXPECT_DOUBLE_EQ((FrameTiming{100, 10'100, 12'000, 72'500}.frameMs()), 60.5);
    EXPECT_DOUBLE_EQ((FrameTiming{5, 5, 5, 5}.frameMs()), 0.0);
}

// "frame-guard windows": runs of frames in, whether and at which frame the guard trips.
TEST(FrameGuardWindows, Table) {
    struct Run {
        int frames;
        double ms;
    };
    struct Case {
        const char* what;
        std::vector<Run> runs;
        int tripsAtFrame;  // 1-based; 0 for never
        int slowWindowsAtEnd;
    };
    const std::vector<Case> cases = {
        {"warm-up frames never count", {{120, 500}}, 0, 0},
        {"89 slow frames make no window", {{120, 16}, {89, 100}}, 0, 0},
        {"one slow window", {{120, 16}, {90, 100}}, 0, 1},
        {"exactly 45.0 ms is not slow", {{120, 16}, {180, 45.0}}, 0, 0},
        {"just above 45 ms is slow",
         {{120, 16}, {89, 45.0}, {1, 46.0}, {89, 45.0}, {1, 46.0}},
         300,
         2},
        {"slow, fast, slow never trips", {{120, 16}, {90, 60}, {90, 20}, {90, 60}}, 0, 1},
        {"slow, slow trips at the end of the second window",
         {{120, 16}, {180, 60}, {200, 60}},
         300,
         2},
        {"a fast window starts the count again",
         {{120, 16}, {90, 60}, {90, 20}, {90, 60}, {90, 60}},
         480,
         2},
        {"one huge frame can make its window slow",
         {{120, 16}, {89, 16}, {1, 3000}, {89, 16}, {1, 3000}},
         300,
         2},
        {"slow warm-up and fast after", {{120, 900}, {270, 16}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeFrameReport report;
        int trips = 0;
        int frame = 0;
        int trippedAt = 0;
        FrameGuard guard(report, [&] {
            ++trips;
            trippedAt = frame;
        });
        guard.attach();
        for (const Run& run : c.runs)
            for (int i = 0; i < run.frames; ++i) {
                // Counted before delivery, because the guard trips inside deliver and its callback
                // reads this number.
                ++frame;
                report.deliver({frameOf(run.ms)});
            }
        EXPECT_EQ(trippedAt, c.tripsAtFrame);
        // Frames that follow the trip, such as the last 200 of the 380 in one row, must not trip
        // the guard again.
        EXPECT_EQ(trips, c.tripsAtFrame ? 1 : 0);
        EXPECT_EQ(guard.tripped(), c.tripsAtFrame != 0);
        EXPECT_EQ(guard.slowWindows(), c.slowWindowsAtEnd);
        // A tripped guard has let go of the report; an untripped one still listens.
        EXPECT_EQ(report.registered(), c.tripsAtFrame == 0);
        EXPECT_EQ(guard.attached(), c.tripsAtFrame == 0);
    }
}

TEST(FrameGuardWindows, BatchesCountFrameByFrameAndLaterFramesAreIgnored) {
    FakeFrameReport report;
    int trips = 0;
    FrameGuard guard(report, [&] { ++trips; });
    guard.attach();
    guard.attach();  // attaching twice registers once
    EXPECT_EQ(report.registrations, 1);
    std::vector<FrameTiming> batch(120, frameOf(16));
    // With 120 warm-up frames the trip falls on the batch's 300th frame, leaving 70 slow frames in
    // the same batch that must be ignored.
    batch.insert(batch.end(), 250, frameOf(80));  // the trip comes inside this batch
    report.deliver(batch);
    EXPECT_EQ(trips, 1);
    EXPECT_EQ(report.unregistrations, 1);
    guard.addFrame(90);
    for (int i = 0; i < 400; ++i) guard.addFrame(200);
    EXPECT_EQ(trips, 1);
    // The trip has already unregistered the guard, so detaching by hand must not unregister a
    // second time.
    guard.detach();
    EXPECT_EQ(report.unregistrations, 1);
}

// With lite already on there is nothing left for a guard to switch, so none is created and the
// report is never touched.
TEST_F(LiteReset, InstallInLiteModeGivesNoGuard) {
    AgentPerf::setLite(true);
    FakeFrameReport report;
    test::FakeClock clock;
    EXPECT_EQ(FrameGuard::install("/nonexistent/perf-lite.flag", report, clock), nullptr);
    EXPECT_EQ(report.registrations, 0);
    // Nor does a loop start a repetition in lite mode.
    QVariantAnimation animation;
    animation.setDuration(1000);
    EXPECT_EQ(AgentPerf::loop(&animation), &animation);
    EXPECT_EQ(animation.state(), QAbstractAnimation::Stopped);
}

TEST_F(LiteReset, ATripSwitchesLiteOnStopsLoopsShrinksTheCacheAndWritesTheFlag) {
    QTemporaryDir dir;
    const QString flag = dir.filePath("perf-lite.flag");
    // The old content is longer than the new line, so any remainder left by writing without
    // truncation would show in the byte comparison below.
    ASSERT_TRUE(test::writeBytes(flag, "an older and much longer content of the flag file"));
    AgentPerf::applyImageCacheLimits();
    // This is 56 MiB. Checking the full limit first proves that the 24 MiB seen after the trip
    // comes from the trip.
    EXPECT_EQ(AgentPerf::imageCacheMaxBytes(), 58'720'256);

    FakeFrameReport report;
    test::FakeClock clock(QDateTime(QDate(2025, 3, 1), QTime(18, 42, 7, 312)));
    std::unique_ptr<FrameGuard> guard = FrameGuard::install(flag, report, clock);
    ASSERT_TRUE(guard);
    EXPECT_TRUE(report.registered());

    auto kept = std::make_unique<QVariantAnimation>();
    kept->setDuration(1000);
    AgentPerf::loop(kept.get());
    auto gone = std::make_unique<QVariantAnimation>();
    AgentPerf::loop(gone.get(), true);
    // Destroyed before the trip, so stopping the loops has to cope with an animation that no
    // longer exists.
    gone.reset();  // a finished screen's animation
    ASSERT_EQ(kept->state(), QAbstractAnimation::Running);

    std::vector<FrameTiming> frames(120 + 180, frameOf(70));
    report.deliver(frames);

    EXPECT_TRUE(guard->tripped());
    EXPECT_TRUE(AgentPerf::lite());
    EXPECT_EQ(kept->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(AgentPerf::liveLoops(), 0);
    EXPECT_EQ(AgentPerf::imageCacheMaxBytes(), 25'165'824);
    EXPECT_EQ(AgentPerf::imageCacheMaxImages(), 40);
    EXPECT_EQ(test::readBytes(flag), "slow-frames 2025-03-01T18:42:07.312");
    EXPECT_FALSE(report.registered());

    // The next automatic start-up begins in lite mode.
    EXPECT_TRUE(decideLite({std::nullopt, 32768, 16, QFileInfo::exists(flag)}));
    EXPECT_TRUE(decideLite({QString("auto"), 32768, 16, QFileInfo::exists(flag)}));
}

TEST_F(LiteReset, AnUnwritableFlagIsIgnored) {
    test::FakeClock clock;
    // The trip action is called without a guard; failing to write the flag must not keep lite mode
    // from being switched on.
    tripToLite("/proc/nonexistent-folder/perf-lite.flag", clock);
    EXPECT_TRUE(AgentPerf::lite());
}

}  // namespace
}  // namespace quillarene
