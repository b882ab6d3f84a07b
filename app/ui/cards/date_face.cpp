/*
 * Turns a time into the texts of a date card; setTime() rebuilds them all from one date and
 * signals once at the end, so readers see a matching set.
 */
#include "ui/cards/date_face.h"

#include "ui/style/ui_texts.h"
#include "ui/text/text_format.h"

namespace quillarene {

DateFace::DateFace(QObject* parent)
    : QObject(parent), tile_(kTileMs, CrossSwitch::Curves::linear) {}

void DateFace::setTime(const QDateTime& time) {
    if (time == time_) return;
    time_ = time;
    const QDate date = time.date();
    const JalaliDate j = jalaliOf(date);
    // Keyed by month and day, so a new day switches even when its number repeats.
    tile_.show(QStringLiteral("%1-%2").arg(j.month).arg(j.day), faDigits(j.day));
    // Qt numbers weekdays from Monday = 1 to Sunday = 7, so the table starts with Monday.
    weekday_ = texts::weekdays.at(std::size_t(date.dayOfWeek() - 1));
    monthLine_ =
        texts::jalaliMonths.at(std::size_t(j.month - 1)) + QLatin1Char(' ') + faDigits(j.year);
    gregorianLine_ = QStringLiteral("%1 %2 %3")
                         .arg(date.day())
                         .arg(texts::englishMonths.at(std::size_t(date.month() - 1)))
                         .arg(date.year());
    emit timeChanged();
}

}  // namespace quillarene
