#pragma once

#include <QDateTime>
#include <QPointer>
#include <algorithm>
#include <functional>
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
    // The event loop is held for ms by a blocking call: time moves on without firing
    // anything, and the timers that fell due meanwhile fire late, at the next advance.
    void busy(qint64 ms) { elapsedMs_ += std::max<qint64>(0, ms); }
    // Sets the wall clock forward or back (a time correction); monotonic time stays.
    void shiftWall(qint64 ms) { wallShiftMs_ += ms; }
    // Number of timers currently running.
    int activeTimers() const;
    // The monotonic time at which the next running timer is due, or -1 with none running.
    qint64 nextDueMs() const;
    // Called whenever one of the clock's timers starts, so a driver pacing the clock in real
    // time can wake when that timer is due rather than polling.
    void setTimerStarted(std::function<void()> started) { timerStarted_ = std::move(started); }

private:
    friend class FakeTimer;
    QDateTime start_;
    qint64 elapsedMs_ = 0;
    qint64 wallShiftMs_ = 0;
    std::vector<QPointer<Timer>> timers_;
    std::function<void()> timerStarted_;
};

}  // namespace quillarene::test
