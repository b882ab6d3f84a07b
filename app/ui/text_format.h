#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace quillarene {

// Latin digits become Persian (U+06F0..U+06F9); everything else is copied.
QString faDigits(const QString& text);
inline QString faDigits(qint64 value) { return faDigits(QString::number(value)); }
inline QString faDigits(int value) { return faDigits(QString::number(value)); }
// Shortest round-trip form: 12.5 reads ۱۲.۵ (the point stays a full stop).
QString faDigits(double value);

// Persian and Arabic-Indic digits become Latin; everything else is copied.
QString latinDigits(const QString& text);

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
