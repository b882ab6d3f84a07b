#pragma once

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

}  // namespace quillarene
