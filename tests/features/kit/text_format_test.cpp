/*
 * Pins the exact text produced for digits, money, durations and Jalali dates, and the defaults of
 * the app's text style. The formatting tests are tables of input and expected string, with rows at
 * the limits: zero, negative numbers and both ends of qint64. Jalali conversion is checked twice,
 * first on chosen days around month and year ends and then against Qt's own calendar day by day.
 */
#include "ui/text/text_format.h"

#include <gtest/gtest.h>

#include <QCalendar>
#include <QFontInfo>
#include <limits>

#include "ui/style/text_style.h"

namespace quillarene {
namespace {

TEST(FaDigits, ReplacesOnlyLatinDigits) {
    EXPECT_EQ(faDigits(0), "۰");
    // The decimal point stays Latin; only the digits around it change.
    EXPECT_EQ(faDigits(12.5), "۱۲.۵");
    EXPECT_EQ(faDigits(QStringLiteral("A1.18")), "A۱.۱۸");
    EXPECT_EQ(faDigits(qint64(-9071)), "-۹۰۷۱");
    EXPECT_EQ(faDigits(QStringLiteral("٣ و 3")), "٣ و ۳");  // Arabic-Indic digits stay
}

TEST(LatinDigits, ReplacesPersianAndArabicIndicDigits) {
    EXPECT_EQ(latinDigits(QStringLiteral("۰۹۱۲")), "0912");
    EXPECT_EQ(latinDigits(QStringLiteral("٠٩١٢")), "0912");
    EXPECT_EQ(latinDigits(QStringLiteral("ab 12-۳٤")), "ab 12-34");
    // Going through Latin digits turns Arabic-Indic ones into Persian ones, which faDigits alone
    // does not do.
    EXPECT_EQ(faDigits(latinDigits(QStringLiteral("٠١٢٣٤٥٦٧٨٩"))), "۰۱۲۳۴۵۶۷۸۹");
}

TEST(FormatToman, GroupsByThreeFromTheRight) {
    struct Row {
        qint64 amount;
        const char* text;
    };
    // The smallest qint64 has no positive counterpart in the same type, so code that negates first
    // and groups afterwards would overflow on the last row. The sign stands in front and takes no
    // part in the grouping.
    const Row rows[] = {
        {0, "۰ تومان"},
        {999, "۹۹۹ تومان"},
        {1000, "۱٬۰۰۰ تومان"},
        {1500, "۱٬۵۰۰ تومان"},
        {1234567, "۱٬۲۳۴٬۵۶۷ تومان"},
        {-1, "-۱ تومان"},
        {-25000, "-۲۵٬۰۰۰ تومان"},
        {std::numeric_limits<qint64>::max(), "۹٬۲۲۳٬۳۷۲٬۰۳۶٬۸۵۴٬۷۷۵٬۸۰۷ تومان"},
        {std::numeric_limits<qint64>::min(), "-۹٬۲۲۳٬۳۷۲٬۰۳۶٬۸۵۴٬۷۷۵٬۸۰۸ تومان"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(formatToman(row.amount), QString::fromUtf8(row.text)) << row.amount;
}

TEST(FormatHms, PadsToTwoAndKeepsLongHours) {
    struct Row {
        qint64 seconds;
        const char* text;
    };
    // 3725 is 1 × 3600 + 2 × 60 + 5. Hours do not roll over into days, so 360000 seconds show as
    // 100 hours, and a negative duration shows as zero.
    const Row rows[] = {{0, "۰۰:۰۰:۰۰"},     {59, "۰۰:۰۰:۵۹"},      {3725, "۰۱:۰۲:۰۵"},
                        {86400, "۲۴:۰۰:۰۰"}, {360000, "۱۰۰:۰۰:۰۰"}, {-5, "۰۰:۰۰:۰۰"}};
    for (const Row& row : rows)
        EXPECT_EQ(formatHms(row.seconds), QString::fromUtf8(row.text)) << row.seconds;
}

TEST(Jalali, KnownDates) {
    struct Row {
        QDate gregorian;
        JalaliDate jalali;
    };
    // The rows stand on both sides of year and month ends. Year 1402 closes on 29 Esfand and the
    // leap year 1403 on 30, while month 6 has 31 days.
    const Row rows[] = {
        {QDate(2024, 3, 19), {29, 12, 1402}}, {QDate(2024, 3, 20), {1, 1, 1403}},
        {QDate(2024, 9, 21), {31, 6, 1403}},  {QDate(2024, 9, 22), {1, 7, 1403}},
        {QDate(2025, 3, 20), {30, 12, 1403}}, {QDate(2025, 3, 21), {1, 1, 1404}},
        {QDate(2026, 11, 18), {27, 8, 1405}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(jalaliOf(row.gregorian), row.jalali)
            << row.gregorian.toString(Qt::ISODate).toStdString();
}

TEST(Jalali, AgreesWithQtsCalendarOnEveryDayFrom1900To2057) {
    const QCalendar persian(QCalendar::System::Jalali);
    int days = 0;
    for (QDate d(1900, 1, 1); d <= QDate(2057, 12, 31); d = d.addDays(1), ++days) {
        const QCalendar::YearMonthDay expected = persian.partsFromDate(d);
        const JalaliDate got = jalaliOf(d);
        // The extra parentheses keep the preprocessor from taking the commas inside the braces as
        // separate macro arguments.
        ASSERT_EQ(got, (JalaliDate{expected.day, expected.month, expected.year}))
            << d.toString(Qt::ISODate).toStdString();
    }
    // The loop includes its last day, so the count equals the distance to the day after it. This
    // proves that the whole range was walked.
    EXPECT_EQ(days, QDate(1900, 1, 1).daysTo(QDate(2058, 1, 1)));
}

TEST(Jalali, UsesTheDateTimesOwnFields) {
    // Late evening in Tehran is already the next day in UTC; the local fields count.
    const QDateTime local(QDate(2025, 3, 20), QTime(23, 30), Qt::LocalTime);
    EXPECT_EQ(jalaliOf(local), (JalaliDate{30, 12, 1403}));
    // Ten minutes past midnight would fall on the day before in a zone west of UTC, so converting
    // to local time first could give 30 Esfand.
    const QDateTime utc(QDate(2025, 3, 21), QTime(0, 10), Qt::UTC);
    EXPECT_EQ(jalaliOf(utc), (JalaliDate{1, 1, 1404}));
}

TEST(Jalali, DateTextHasTheMonthNameAndNoLeadingZero) {
    EXPECT_EQ(jalaliDateText(QDate(2026, 11, 18)), "۲۷ آبان ۱۴۰۵");
    EXPECT_EQ(jalaliDateText(QDate(2024, 3, 20)), "۱ فروردین ۱۴۰۳");
    EXPECT_EQ(jalaliDateText(QDateTime(QDate(2025, 3, 20), QTime(9, 0))), "۳۰ اسفند ۱۴۰۳");
}

TEST(AppTextStyle, DefaultsToWeight500AndLineHeight155) {
    const TextStyle plain = appTextStyle(14);
    EXPECT_EQ(plain.weight, 500);
    EXPECT_DOUBLE_EQ(plain.height, 1.55);
    EXPECT_DOUBLE_EQ(plain.lineHeightPx(), 14 * 1.55);
    EXPECT_FALSE(plain.color.has_value());
    EXPECT_FALSE(plain.letterSpacing.has_value());
    const QFont font = plain.font();
    EXPECT_EQ(font.families(), (QStringList{"Vazirmatn", "VazirmatnLatin"}));
    EXPECT_EQ(font.weight(), QFont::Weight(500));
    EXPECT_EQ(font.pixelSize(), 14);

    // Designated initialisers must follow the order in which the fields are declared; fields left
    // out keep their defaults.
    const TextStyle bold =
        appTextStyle(13.5, {.color = QColor(Qt::red), .height = 1.2, .weight = 800});
    EXPECT_EQ(bold.weight, 800);
    EXPECT_DOUBLE_EQ(bold.height, 1.2);
    EXPECT_EQ(bold.color, QColor(Qt::red));
    // A fractional size keeps its fraction.
    EXPECT_NEAR(QFontInfo(bold.font()).pixelSize(), 13.5, 0.5);
    // QFont reports a point size of −1 when its size was set in whole pixels. Any other value
    // shows that 13.5 went in as points, where the fraction survives.
    EXPECT_NE(bold.font().pointSizeF(), -1);
}

}  // namespace
}  // namespace quillarene
