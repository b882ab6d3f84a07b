#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "base/clock.h"

namespace quillarene {

// A heartbeat on the UI thread: a tick that comes 2 s or more late means the thread was
// blocked, and one line per stall goes to stalls.log once it is free again.
class StallWatch : public QObject {
    Q_OBJECT
public:
    using ViewName = std::function<QString()>;
    static constexpr qint64 kPeriodMs = 500;
    static constexpr qint64 kThresholdMs = 2000;
    static constexpr qint64 kMaxBytes = 102'400;

    StallWatch(QString file, ViewName viewName, Clock& clock, QObject* parent = nullptr);

    // Never stopped once started; a second call only restarts the gap.
    void start();
    // One tick: measures the gap since the previous one.
    void check();
    // Appends one line; a log past kMaxBytes starts over empty. Failures lose the line.
    void append(const QString& line);

    // "2025-03-01T18:42:07.312 stall 2730ms view=locked lite=false\n"
    static QString stallLine(const QDateTime& at, qint64 latenessMs, const QString& view,
                             bool lite);

    const QString& file() const { return file_; }

private:
    QString file_;
    ViewName viewName_;
    Clock& clock_;
    std::unique_ptr<Timer> timer_;
    qint64 lastMs_ = 0;  // monotonic: a wall-clock correction is no stall
};

}  // namespace quillarene
