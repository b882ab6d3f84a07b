/*
 * Feeds fixed moments to ClockFace and DateFace through setTime and reads back their text, switch
 * counts and animated values, with no window involved. A face shows its first moment at once, so
 * the tests that look at transitions call setTime twice: once to set a resting state and again to
 * start the change. Checks placed right after a call see the start of an animation, and waitUntil
 * with a 3000 ms limit sees its end. The idle flag belongs to one shared IdleState, so IdleScope
 * clears it again before the next test runs.
 */
#include <gtest/gtest.h>

#include "core/runtime/idle_gate.h"
#include "support/wait.h"
#include "ui/cards/clock_face.h"
#include "ui/cards/date_face.h"

namespace quillarene {
namespace {

// The zero-width non-joiner is invisible in an editor, so the expected weekday names add it by
// code point between two literals.
constexpr QChar kZwnj(0x200C);

// The shared default day lets a case differ by time of day alone. The midnight case passes the
// following day, so its clock still moves forwards.
QDateTime at(int h, int m, int s, QDate day = QDate(2026, 11, 18)) {
    return QDateTime(day, QTime(h, m, s));
}

// Marks the PC idle for one scope.
struct IdleScope {
    // The destructor writes false, not the earlier value, so an inner scope would end the idle
    // state of an outer one.
    IdleScope() { IdleState::instance().set(true); }
    ~IdleScope() { IdleState::instance().set(false); }
};

// Counts add up from the moment the face is built. The order is hour tens, hour ones, minute tens,
// minute ones.
std::array<int, 4> switchCounts(const ClockFace& face) {
    std::array<int, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) out[i] = face.cells()[i].switches();
    return out;
}

TEST(ClockFace, ShowsTheMomentInPersianDigitsWithColonAndBar) {
    struct Case {
        QDateTime time;
        const char* text;
        double colon;
        double bar;
        double shown;
    };
    // The colon is full on even seconds and 0.25 on odd ones. The bar is seconds / 60, so 30 gives
    // 0.5; at second 0 the value is 0 but the shown width stays at kBarSliver.
    const Case cases[] = {
        {at(9, 5, 7), "۰۹:۰۵", 0.25, 7 / 60.0, 7 / 60.0},
        {at(0, 0, 0), "۰۰:۰۰", 1.0, 0.0, ClockFace::kBarSliver},
        {at(23, 59, 30), "۲۳:۵۹", 1.0, 0.5, 0.5},
        {at(13, 40, 59), "۱۳:۴۰", 0.25, 59 / 60.0, 59 / 60.0},
    };
    for (const Case& c : cases) {
        // A new face per case keeps this a first moment; a reused one would animate from the case
        // before.
        ClockFace face;
        face.setTime(c.time);
        SCOPED_TRACE(c.time.toString().toStdString());
        EXPECT_EQ(face.text(), QString::fromUtf8(c.text));
        EXPECT_DOUBLE_EQ(face.colonOpacity(), c.colon) << "the first moment shows at once";
        EXPECT_DOUBLE_EQ(face.bar(), c.bar);
        EXPECT_DOUBLE_EQ(face.barShown(), c.shown);
        for (const CrossSwitch& cell : face.cells()) EXPECT_FALSE(cell.switching());
    }
}

TEST(ClockFace, FlipsOnlyTheDigitsThatChanged) {
    struct Case {
        QDateTime from;
        QDateTime to;
        std::array<bool, 4> flips;
    };
    // The flips follow from comparing the four digits. From 09:05 to 09:06 only 5 becomes 6, so
    // cell 3 alone flips, while 23:59 to 00:00 changes all four.
    const Case cases[] = {
        {at(9, 59, 59), at(10, 0, 0), {true, true, true, true}},
        {at(10, 0, 0), at(10, 0, 1), {false, false, false, false}},
        {at(9, 5, 59), at(9, 6, 0), {false, false, false, true}},
        {at(9, 59, 0), at(10, 59, 0), {true, true, false, false}},
        {at(23, 59, 59), at(0, 0, 0, QDate(2026, 11, 19)), {true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to.toString().toStdString());
        ClockFace face;
        face.setTime(c.from);
        face.setTime(c.to);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(face.cells()[i].switching(), c.flips[i]) << "cell " << i;
            // The first setTime adds nothing to the count, so a flip from the second one gives
            // exactly 1.
            EXPECT_EQ(face.cells()[i].switches(), c.flips[i] ? 1 : 0) << "cell " << i;
        }
    }
}

TEST(ClockFace, TheNewMinuteEmptiesTheBarAtOnceAndOtherSecondsGlide) {
    ClockFace face;
    face.setTime(at(9, 59, 59));
    face.setTime(at(10, 0, 0));
    EXPECT_DOUBLE_EQ(face.bar(), 0.0) << "no animation at second 0";
    EXPECT_DOUBLE_EQ(face.barShown(), ClockFace::kBarSliver);
    // Second 59 left the colon at 0.25. Its target is now 1.0, but no event loop has run yet, so
    // the start value is still there.
    EXPECT_DOUBLE_EQ(face.colonOpacity(), 0.25) << "the colon brightens over 450 ms";

    face.setTime(at(10, 0, 1));
    EXPECT_LT(face.bar(), 1 / 60.0) << "the bar grows towards 1/60, not at once";
    // Comparing doubles with == works here because a finished animation rests exactly on its
    // target.
    ASSERT_TRUE(test::waitUntil([&] { return face.bar() == 1 / 60.0; }, 3000));
    ASSERT_TRUE(test::waitUntil([&] { return face.colonOpacity() == 0.25; }, 3000));
    // The flip begun at 10:00:00 must be over by now too; the step to 10:00:01 changed no digit
    // and must not have restarted it.
    for (const CrossSwitch& cell : face.cells()) EXPECT_FALSE(cell.switching());
    EXPECT_EQ(face.text(), QStringLiteral("۱۰:۰۰"));
}

TEST(ClockFace, AChangeDuringAFlipReplacesItAndNeverStacks) {
    ClockFace face;
    face.setTime(at(9, 5, 0));
    face.setTime(at(9, 6, 0));
    face.setTime(at(9, 7, 0));  // well inside the 520 ms flip
    const CrossSwitch& ones = face.cells()[3];
    EXPECT_TRUE(ones.switching());
    // Three digits took part, 5, 6 and 7. The second flip drops the 5 and lets the 6 go out,
    // although the 6 had barely begun to come in.
    EXPECT_EQ(ones.previous(), QStringLiteral("۶")) << "one outgoing copy: the digit just shown";
    EXPECT_EQ(ones.current(), QStringLiteral("۷"));
    // A replaced flip still counts, so the total is 2 and not 1.
    EXPECT_EQ(ones.switches(), 2);
    EXPECT_EQ(face.text(), QStringLiteral("۰۹:۰۷"));
    ASSERT_TRUE(test::waitUntil([&] { return !ones.switching(); }, 3000));
    EXPECT_TRUE(ones.previous().isEmpty());
    EXPECT_DOUBLE_EQ(ones.incoming(), 1.0);
    EXPECT_DOUBLE_EQ(ones.outgoing(), 0.0);
}

TEST(ClockFace, WhileIdleEveryChangeLandsAtOnce) {
    ClockFace face;
    face.setTime(at(9, 59, 58));
    {
        // The inner block ends the idle state before the next setTime, which has to flip again.
        IdleScope idle;
        face.setTime(at(9, 59, 59));
        EXPECT_DOUBLE_EQ(face.colonOpacity(), 0.25);
        EXPECT_DOUBLE_EQ(face.bar(), 59 / 60.0);
        face.setTime(at(10, 0, 0));
        EXPECT_EQ(face.text(), QStringLiteral("۱۰:۰۰")) << "the digits still change";
        // Changes made while idle are not counted as switches, though all four digits differ
        // between 09:59 and 10:00.
        EXPECT_EQ(switchCounts(face), (std::array<int, 4>{0, 0, 0, 0}));
        for (const CrossSwitch& cell : face.cells()) {
            EXPECT_FALSE(cell.switching());
            EXPECT_DOUBLE_EQ(cell.incoming(), 1.0);
        }
        EXPECT_DOUBLE_EQ(face.colonOpacity(), 1.0);
    }
    // Awake again, the next change flips.
    face.setTime(at(10, 1, 0));
    EXPECT_EQ(switchCounts(face), (std::array<int, 4>{0, 0, 0, 1}));

    // Turning idle in the middle of a flip and a glide lands both at once.
    face.setTime(at(10, 2, 30));
    // Without a flip under way, the idle checks below would pass and prove nothing.
    ASSERT_TRUE(face.cells()[3].switching());
    IdleScope idle;
    // No setTime comes between, so the face must react to the idle flag itself, and do so before
    // set returns.
    EXPECT_FALSE(face.cells()[3].switching());
    EXPECT_EQ(face.cells()[3].current(), QStringLiteral("۲"));
    EXPECT_DOUBLE_EQ(face.bar(), 0.5);
}

TEST(DateFace, ShowsJalaliAndGregorianDates) {
    struct Case {
        QDate date;
        const char* day;
        QString weekday;
        const char* month;
        const char* gregorian;
    };
    // The pairs sit on month and year edges: 20 March 2025 is the 30th of Esfand in a leap year
    // and the next day opens 1404. The last row shows that the Gregorian day has no leading zero.
    const Case cases[] = {
        {QDate(2026, 11, 18), "۲۷", QStringLiteral("چهارشنبه"), "آبان ۱۴۰۵", "18 Nov 2026"},
        {QDate(2025, 3, 20), "۳۰", QStringLiteral("پنج") + kZwnj + QStringLiteral("شنبه"),
         "اسفند ۱۴۰۳", "20 Mar 2025"},
        {QDate(2025, 3, 21), "۱", QStringLiteral("جمعه"), "فروردین ۱۴۰۴", "21 Mar 2025"},
        {QDate(2026, 11, 21), "۳۰", QStringLiteral("شنبه"), "آبان ۱۴۰۵", "21 Nov 2026"},
        {QDate(2026, 11, 22), "۱", QStringLiteral("یکشنبه"), "آذر ۱۴۰۵", "22 Nov 2026"},
        {QDate(2026, 11, 16), "۲۵", QStringLiteral("دوشنبه"), "آبان ۱۴۰۵", "16 Nov 2026"},
        {QDate(2026, 11, 17), "۲۶", QStringLiteral("سه") + kZwnj + QStringLiteral("شنبه"),
         "آبان ۱۴۰۵", "17 Nov 2026"},
        {QDate(2024, 1, 5), "۱۵", QStringLiteral("جمعه"), "دی ۱۴۰۲", "5 Jan 2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        DateFace face;
        face.setTime(QDateTime(c.date, QTime(12, 0)));
        EXPECT_EQ(face.tile()->current(), QString::fromUtf8(c.day));
        EXPECT_EQ(face.weekday(), c.weekday);
        EXPECT_EQ(face.monthLine(), QString::fromUtf8(c.month));
        EXPECT_EQ(face.gregorianLine(), QString::fromUtf8(c.gregorian));
        EXPECT_FALSE(face.tile()->switching()) << "the first date shows at once";
    }
}

TEST(DateFace, TheTileSwitchesAtMidnightAndAtOnceWhileIdle) {
    DateFace face;
    face.setTime(QDateTime(QDate(2026, 11, 18), QTime(23, 59, 59)));
    face.setTime(QDateTime(QDate(2026, 11, 18), QTime(23, 59, 59, 500)));
    // Half a second later the date is unchanged, so a new time alone must leave the tile still.
    EXPECT_EQ(face.tile()->switches(), 0) << "the same day does not switch";
    face.setTime(QDateTime(QDate(2026, 11, 19), QTime(0, 0, 0)));
    EXPECT_TRUE(face.tile()->switching());
    EXPECT_EQ(face.tile()->previous(), QStringLiteral("۲۷"));
    EXPECT_EQ(face.tile()->current(), QStringLiteral("۲۸"));
    EXPECT_EQ(face.weekday(), QStringLiteral("پنج") + kZwnj + QStringLiteral("شنبه"));
    // The tile has to come to rest here, or the idle check at the end could meet this older
    // switch.
    ASSERT_TRUE(test::waitUntil([&] { return !face.tile()->switching(); }, 3000));

    // The 30th of one month and the 30th of the next share a number but not a key.
    DateFace month;
    month.setTime(QDateTime(QDate(2026, 11, 21), QTime(12, 0)));  // 30 Aban
    month.setTime(QDateTime(QDate(2026, 12, 21), QTime(12, 0)));  // 30 Azar
    // The text is the same before and after, so a tile that compared its text would report 0.
    EXPECT_EQ(month.tile()->switches(), 1);

    IdleScope idle;
    face.setTime(QDateTime(QDate(2026, 11, 20), QTime(0, 0, 0)));
    EXPECT_FALSE(face.tile()->switching());
    EXPECT_EQ(face.tile()->current(), QStringLiteral("۲۹"));
    // The 1 dates from the midnight switch; the idle change adds nothing.
    EXPECT_EQ(face.tile()->switches(), 1);
}

}  // namespace
}  // namespace quillarene
