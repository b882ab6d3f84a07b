#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "base/clock.h"

namespace quillarene {

// The time base of the animated scenes: seconds since it was made, measured on the monotonic
// clock, and a frame tick at a low fixed rate (24 per second, 15 in lite mode, fixed when the
// clock is made). While the PC is idle the tick stays silent, so no scene repaints; the time
// runs on, so the first tick after waking paints the current moment.
class SceneClock : public QObject {
    Q_OBJECT
    Q_PROPERTY(double seconds READ seconds NOTIFY ticked)
public:
    static constexpr int kFullRate = 24;
    static constexpr int kLiteRate = 15;

    explicit SceneClock(Clock& clock = SystemClock::instance(), QObject* parent = nullptr);
    ~SceneClock() override;

    // Elapsed time in days, and in seconds.
    double value() const { return seconds() / 86'400.0; }
    double seconds() const;
    // The tick period in ms: 42 at 24 per second, 67 at 15.
    int periodMs() const { return periodMs_; }
    bool disposed() const { return !timer_; }

    // Tests render any moment exactly: the clock then reads this source instead.
    void setTimeSource(std::function<double()> seconds);
    // Stops the tick for good; nobody is told of anything afterwards.
    void dispose();

signals:
    // One frame tick: every scene on this clock repaints.
    void ticked();

private:
    void tick();
    void followIdle();

    Clock& clock_;
    qint64 startMs_;
    int periodMs_;
    std::function<double()> source_;
    std::unique_ptr<Timer> timer_;
};

}  // namespace quillarene
