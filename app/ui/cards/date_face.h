#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include "ui/text/cross_switch.h"

namespace quillarene {

// What the date card shows for a moment: the Jalali day for the tile (switching with a fade
// and scale when the day changes, at once while the PC is idle), the Persian weekday, the
// Jalali month and year, and the Gregorian date.
class DateFace : public QObject {
    Q_OBJECT
    Q_PROPERTY(QDateTime time READ time WRITE setTime NOTIFY timeChanged)
    Q_PROPERTY(quillarene::CrossSwitch* tile READ tile CONSTANT)
    Q_PROPERTY(QString weekday READ weekday NOTIFY timeChanged)
    Q_PROPERTY(QString monthLine READ monthLine NOTIFY timeChanged)
    Q_PROPERTY(QString gregorianLine READ gregorianLine NOTIFY timeChanged)
public:
    static constexpr int kTileMs = 600;

    explicit DateFace(QObject* parent = nullptr);

    QDateTime time() const { return time_; }
    void setTime(const QDateTime& time);

    CrossSwitch* tile() { return &tile_; }
    // "چهارشنبه"
    QString weekday() const { return weekday_; }
    // "آبان ۱۴۰۵"
    QString monthLine() const { return monthLine_; }
    // "18 Nov 2026": Latin digits, no leading zeros.
    QString gregorianLine() const { return gregorianLine_; }

signals:
    void timeChanged();

private:
    QDateTime time_;
    CrossSwitch tile_;
    QString weekday_;
    QString monthLine_;
    QString gregorianLine_;
};

}  // namespace quillarene
