/*
 * Checks the watch that logs a line when its 500 ms heartbeat arrives too late. Each check takes
 * the monotonic time since the previous one, subtracts the 500 ms that were due and logs the rest
 * from 2000 ms upwards. The wall clock supplies only the timestamp, which is why the test clock
 * keeps the two apart. The lines also carry the current view and the process-wide lite flag, and
 * failures in fetching the view or writing the file must not escape.
 */
#include "core/runtime/stall_watch.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

#include "core/runtime/perf_mode.h"
#include "support/fake_clock.h"
#include "support/test_files.h"

namespace quillarene {
namespace {

// A clock whose wall time and monotonic time the test sets apart; its timers are a fake
// clock's, driven by advance().
class SplitClock final : public Clock {
public:
    QDateTime now() const override { return wall; }
    qint64 monotonicMs() const override { return monotonic; }
    std::unique_ptr<Timer> createTimer() override { return timers.createTimer(); }

    // A tick after a gap of ms on both clocks.
    void pass(qint64 ms) {
        wall = wall.addMSecs(ms);
        monotonic += ms;
    }

    // The wall time, the monotonic time and the timers' own clock move independently: pass()
    // changes the first two and fires nothing, while timers.advance() fires ticks.
    QDateTime wall = QDateTime(QDate(2025, 3, 1), QTime(18, 42, 4, 412));
    qint64 monotonic = 1000;
    test::FakeClock timers;
};

class StallWatchTest : public ::testing::Test {
protected:
    // The lite flag is printed in each log line, so a value left by another test would change the
    // expected text.
    void SetUp() override { AgentPerf::overrideForTests(false); }
    void TearDown() override { AgentPerf::overrideForTests(false); }
    QString log() const { return dir.filePath("stalls.log"); }
    QByteArray logged() const { return test::readBytes(log()); }

    QTemporaryDir dir;
    SplitClock clock;
    QString view = "locked";
    // Declared last because members are built in order and destroyed in reverse: the watch uses
    // dir and clock when it is built and reads view later on.
    StallWatch watch{dir.filePath("stalls.log"), [this] { return view; }, clock};
};

// Lateness is the gap minus 500 ms. A gap of 2499 gives 1999 and is dropped, 2500 gives 2000 and
// is logged, and an hour's gap is reported in full without a cap.
TEST_F(StallWatchTest, LinesByLateness) {
    struct Case {
        qint64 gapMs;
        const char* line;  // nullptr: nothing logged
    };
    const std::vector<Case> cases = {
        {500, nullptr},
        {2400, nullptr},  // 1.9 s late
        {2499, nullptr},
        {2500, "2025-03-01T18:42:06.912 stall 2000ms view=locked lite=false\n"},
        {2900, "2025-03-01T18:42:07.312 stall 2400ms view=locked lite=false\n"},
        {3230, "2025-03-01T18:42:07.642 stall 2730ms view=locked lite=false\n"},
        {3'600'500, "2025-03-01T19:42:04.912 stall 3600000ms view=locked lite=false\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gapMs);
        QFile::remove(log());
        // Only the wall time is rewound, so that the stamps start from the same moment in each
        // case. The monotonic time keeps running forward, as a real one does.
        clock.wall = QDateTime(QDate(2025, 3, 1), QTime(18, 42, 4, 412));
        watch.start();
        clock.pass(c.gapMs);
        watch.check();
        if (c.line)
            EXPECT_EQ(logged(), c.line);
        else
            EXPECT_FALSE(QFile::exists(log()));
    }
}

TEST_F(StallWatchTest, AWallClockCorrectionIsNoStall) {
    watch.start();
    // The PC's time is set forward three hours between two punctual ticks, then back.
    clock.wall = clock.wall.addSecs(3 * 3600);
    clock.monotonic += 500;
    watch.check();
    // Three hours forward and five back leave the wall clock two hours early, at 16:42:04.412; the
    // 3000 ms passed below give the stamp 16:42:07.412.
    clock.wall = clock.wall.addSecs(-5 * 3600);
    clock.monotonic += 500;
    watch.check();
    EXPECT_FALSE(QFile::exists(log()));
    // A real stall still counts after that, stamped with the corrected wall time.
    clock.pass(3000);
    watch.check();
    EXPECT_EQ(logged(), "2025-03-01T16:42:07.412 stall 2500ms view=locked lite=false\n");
}

TEST_F(StallWatchTest, EachStallAppendsOneLineWithTheViewAndLiteFlagOfItsTime) {
    watch.start();
    clock.pass(2600);
    watch.check();
    clock.pass(500);
    // This punctual check logs nothing but moves the reference on, so the next gap is measured
    // from here: 4500 - 500 gives 4000 ms, not 4500.
    watch.check();  // on time again
    view = "active";
    AgentPerf::setLite(true);
    clock.pass(4500);
    watch.check();
    // An empty view name is logged as a question mark, the same as a getter that throws.
    view = "";
    clock.pass(2500);
    watch.check();
    EXPECT_EQ(logged(),
              "2025-03-01T18:42:07.012 stall 2100ms view=locked lite=false\n"
              "2025-03-01T18:42:12.012 stall 4000ms view=active lite=true\n"
              "2025-03-01T18:42:14.512 stall 2000ms view=? lite=true\n");
}

TEST_F(StallWatchTest, AFailingViewGetterWritesAQuestionMark) {
    StallWatch failing(
        log(), []() -> QString { throw std::runtime_error("no controller"); }, clock);
    failing.start();
    clock.pass(3000);
    failing.check();
    EXPECT_EQ(logged(), "2025-03-01T18:42:07.412 stall 2500ms view=? lite=false\n");
}

TEST_F(StallWatchTest, StartRunsA500MsHeartbeatOnce) {
    watch.start();
    watch.start();
    // The second start must not add another timer, or each interval would be checked twice.
    EXPECT_EQ(clock.timers.activeTimers(), 1);
    // Punctual ticks log nothing.
    for (int i = 0; i < 10; ++i) {
        // The time has to move before the timers fire, because the tick reads it to work out how
        // late it is.
        clock.pass(500);
        clock.timers.advance(500);
    }
    EXPECT_FALSE(QFile::exists(log()));
    // A tick after a blocked stretch logs it.
    clock.pass(2900);
    // The timers' clock moves by a single interval, so one tick sees the whole 2900 ms gap and
    // reports 2400.
    clock.timers.advance(500);
    EXPECT_EQ(logged(), "2025-03-01T18:42:12.312 stall 2400ms view=locked lite=false\n");
}

// The size is tested before the line is added, and only a file above 102,400 bytes is replaced.
// One of exactly that size therefore still grows, here by 60 bytes to 102,460.
TEST_F(StallWatchTest, TheLogStartsOverPast102400Bytes) {
    const QByteArray line = "2025-03-01T18:42:07.312 stall 2400ms view=locked lite=false\n";
    struct Case {
        qsizetype size;
        bool kept;
    };
    for (const Case& c : {Case{102'400, true}, Case{102'401, false}, Case{0, true}}) {
        SCOPED_TRACE(c.size);
        const QByteArray old(c.size, 'x');
        ASSERT_TRUE(test::writeBytes(log(), old));
        watch.append(QString::fromUtf8(line));
        EXPECT_EQ(logged(), c.kept ? old + line : line);
    }
    // Persian or not, the line is UTF-8.
    QFile::remove(log());
    watch.append(QStringLiteral("نما\n"));
    EXPECT_EQ(logged(), QStringLiteral("نما\n").toUtf8());
}

TEST_F(StallWatchTest, AnUnwritableLogLosesTheLineQuietly) {
    StallWatch lost(
        "/proc/nonexistent-folder/stalls.log", [] { return QString("home"); }, clock);
    lost.start();
    clock.pass(5000);
    lost.check();
    EXPECT_FALSE(QFile::exists("/proc/nonexistent-folder/stalls.log"));
}

}  // namespace
}  // namespace quillarene
