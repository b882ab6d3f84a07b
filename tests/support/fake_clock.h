#pragma once

#include <QDateTime>
#include <QPointer>
#include <vector>

#include "base/clock.h"

namespace quillarene::test {

// A clock whose time moves only when the test says so; its timers fire as time passes.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2025, 3, 1), QTime(18, 0)));

    QDateTime now() const override;
    qint64 monotonicMs() const override { return elapsedMs_; }
    std::unique_ptr<Timer> createTimer() override;

    // Moves time forward, firing due timers in order (each at its own due time).
    void advance(qint64 ms);
    // Sets the wall clock forward or back (a time correction); monotonic time stays.
    void shiftWall(qint64 ms) { wallShiftMs_ += ms; }
    // Number of timers currently running.
    int activeTimers() const;

private:
    friend class FakeTimer;
    QDateTime start_;
    qint64 elapsedMs_ = 0;
    qint64 wallShiftMs_ = 0;
    std::vector<QPointer<Timer>> timers_;
};

}  // namespace quillarene::test
