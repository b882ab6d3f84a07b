#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include "base/digits.h"

namespace quillarene {

// Grouped by three with U+066C, Persian digits, then " تومان"; "-" leads a negative amount.
QString formatToman(qint64 amount);

// hh:mm:ss in Persian digits; hours are not limited to 24 or two digits; negative counts as 0.
QString formatHms(qint64 seconds);

struct JalaliDate {
    int day = 1;
    int month = 1;
    int year = 1;
    bool operator==(const JalaliDate&) const = default;
};

// The Jalali date of a Gregorian calendar date (its own fields, no time-zone shift).
JalaliDate jalaliOf(int gy, int gm, int gd);
JalaliDate jalaliOf(const QDate& date);
JalaliDate jalaliOf(const QDateTime& dateTime);

// "۲۷ آبان ۱۴۰۵": the day without a leading zero, the month's Persian name, the year.
QString jalaliDateText(const QDate& date);
QString jalaliDateText(const QDateTime& dateTime);

}  // namespace quillarene
