// What the session chip shows for a moment of a session, and how its form answers.
#include <gtest/gtest.h>

#include "features/session/session_chip_form.h"

namespace quillarene {
namespace {

TEST(ChipView, StatusFollowsTheRemainingTimeAtItsEdges) {
    struct Case {
        std::optional<qint64> remaining;
        const char* status;
    };
    const Case cases[] = {
        {std::nullopt, "normal"}, {3600, "normal"}, {301, "normal"}, {300, "warning"},
        {61, "warning"},          {60, "critical"}, {1, "critical"}, {0, "critical"},
    };
    for (const Case& c : cases) {
        const ChipView v = ChipView::of(c.remaining, 42, std::nullopt, QString());
        EXPECT_EQ(v.status, QString::fromLatin1(c.status)) << c.remaining.value_or(-1);
        EXPECT_EQ(v.countingUp, !c.remaining);
        EXPECT_EQ(v.shownSeconds, c.remaining.value_or(42));
    }
}

TEST(ChipView, InfoLineJoinsWhatIsPresent) {
    struct Case {
        std::optional<qint64> remaining;
        std::optional<qint64> balance;
        const char* customer;
        const char* info;
        bool canEnd;
    };
    const Case cases[] = {
        {600, 25000, "Sara", "Sara · اعتبار ۲۵٬۰۰۰ تومان", true},
        {std::nullopt, 25000, "Sara", "Sara · اعتبار ۲۵٬۰۰۰ تومان", true},
        {600, 0, "", "اعتبار ۰ تومان", true},
        {600, std::nullopt, "Sara", "Sara", false},
        // A guest without a limit: the play-time line.
        {std::nullopt, std::nullopt, "", "زمان بازی", false},
        {std::nullopt, 5000, "", "اعتبار ۵٬۰۰۰ تومان · زمان بازی", true},
        // A guest with a limit has nothing to say.
        {600, std::nullopt, "", "", false},
        // A blank name is no name.
        {std::nullopt, std::nullopt, "   ", "زمان بازی", false},
        {600, 1000, " \t", "اعتبار ۱٬۰۰۰ تومان", true},
    };
    for (const Case& c : cases) {
        const ChipView v = ChipView::of(c.remaining, 0, c.balance, QString::fromUtf8(c.customer));
        EXPECT_EQ(v.info, QString::fromUtf8(c.info)) << c.info;
        EXPECT_EQ(v.canEnd, c.canEnd) << c.info;
    }
}

TEST(SessionChipForm, WithoutAControllerItCountsNothingUpAndCannotEnd) {
    SessionChipForm form;
    EXPECT_EQ(form.status(), "normal");
    EXPECT_TRUE(form.countingUp());
    EXPECT_EQ(form.timeText(), QStringLiteral("۰۰:۰۰:۰۰"));
    EXPECT_EQ(form.info(), QStringLiteral("زمان بازی"));
    EXPECT_EQ(form.markIcon(), "timer");
    EXPECT_FALSE(form.canEnd());
    form.askEnd();  // nothing to end
    EXPECT_FALSE(form.confirming());
}

}  // namespace
}  // namespace quillarene
