/*
 * Formats amounts, durations and dates as Persian text, turning Latin digits into Persian ones
 * through faDigits. The date functions all end in the jalaliOf that takes three numbers, which
 * counts days and splits them into Jalali years, months and days.
 */
#include "ui/text/text_format.h"

#include <array>

#include "ui/style/ui_texts.h"

namespace quillarene {

namespace {

constexpr char16_t kThousands = u'\u066C';

}  // namespace

QString formatToman(qint64 amount) {
    const bool negative = amount < 0;
    // Unsigned magnitude: the smallest 64-bit value has no positive counterpart.
    const quint64 magnitude = negative ? quint64(0) - quint64(amount) : quint64(amount);
    const QString digits = QString::number(magnitude);
    const qsizetype n = digits.size();
    QString grouped;
    grouped.reserve(n + n / 3);
    for (qsizetype i = 0; i < n; ++i) {
        // A separator goes in where a multiple of three digits remains: 1234567 gets one before
        // the 2 and one before the 5. The i > 0 test keeps 123456 from starting with one.
        if (i > 0 && (n - i) % 3 == 0) grouped.append(QChar(kThousands));
        grouped.append(digits.at(i));
    }
    return (negative ? QStringLiteral("-") : QString()) + faDigits(grouped) + texts::tomanSuffix;
}

QString formatHms(qint64 seconds) {
    const qint64 s = seconds < 0 ? 0 : seconds;
    // Two is the least width and nothing is cut: 360000 seconds give 100:00:00.
    auto two = [](qint64 v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    return faDigits(two(s / 3600) + QLatin1Char(':') + two((s % 3600) / 60) + QLatin1Char(':') +
                    two(s % 60));
}

JalaliDate jalaliOf(int gy, int gm, int gd) {
    static constexpr std::array<int, 12> before{0,   31,  59,  90,  120, 151,
                                                181, 212, 243, 273, 304, 334};
    // From March on, the current year's own leap day has passed and must be counted. The month
    // must be 1 to 12, as it indexes the table.
    const long long gy2 = gm >= 3 ? gy + 1 : gy;
    long long days = 365LL * gy + (gy2 + 3) / 4 - (gy2 + 99) / 100 + (gy2 + 399) / 400 + gd +
                     before[std::size_t(gm - 1)] + 355666;
    // 12053 days are 33 years with 8 leap days, and 1461 are four years with one. 18 November 2026
    // gives 1095970 days, then year 1403 with 973 left, then 1405 with 242 left: 27 Aban.
    long long jy = 33 * (days / 12053) - 1595;
    days %= 12053;
    jy += 4 * (days / 1461);
    days %= 1461;
    // The first year of a four-year block is the one with 366 days; taking one day off lets the
    // others divide evenly by 365.
    if (days >= 366) {
        jy += (days - 1) / 365;
        days = (days - 1) % 365;
    }
    JalaliDate out;
    out.year = int(jy);
    // The first six months have 31 days, 186 together, and the later ones are counted by 30.
    if (days < 186) {
        out.month = int(days / 31 + 1);
        out.day = int(days % 31 + 1);
    } else {
        out.month = int((days - 186) / 30 + 7);
        out.day = int((days - 186) % 30 + 1);
    }
    return out;
}

JalaliDate jalaliOf(const QDate& date) { return jalaliOf(date.year(), date.month(), date.day()); }

JalaliDate jalaliOf(const QDateTime& dateTime) { return jalaliOf(dateTime.date()); }

QString jalaliDateText(const QDate& date) {
    const JalaliDate j = jalaliOf(date);
    return faDigits(j.day) + QLatin1Char(' ') + texts::jalaliMonths.at(std::size_t(j.month - 1)) +
           QLatin1Char(' ') + faDigits(j.year);
}

QString jalaliDateText(const QDateTime& dateTime) { return jalaliDateText(dateTime.date()); }

}  // namespace quillarene
