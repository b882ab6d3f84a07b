#include "support/fake_clock.h"

#include <QCoreApplication>
#include <limits>

namespace quillarene::test {

class FakeTimer final : public Timer {
public:
    explicit FakeTimer(FakeClock* clock) : clock_(clock) {}
    void start(qint64 intervalMs) override {
        interval_ = std::max<qint64>(0, intervalMs);
        due_ = clock_->elapsedMs_ + interval_;
        active_ = true;
        if (clock_->timerStarted_) clock_->timerStarted_();
    }
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }

    qint64 due() const { return due_; }
    void fire() {
        if (singleShot_)
            active_ = false;
        else
            due_ += std::max<qint64>(1, interval_);
        emit timeout();
    }

private:
    FakeClock* clock_;
    qint64 interval_ = 0;
    qint64 due_ = 0;
    bool active_ = false;
};

FakeClock::FakeClock(QDateTime start) : start_(std::move(start)) {}

QDateTime FakeClock::now() const { return start_.addMSecs(elapsedMs_ + wallShiftMs_); }

std::unique_ptr<Timer> FakeClock::createTimer() {
    auto timer = std::make_unique<FakeTimer>(this);
    timers_.emplace_back(timer.get());
    return timer;
}

void FakeClock::advance(qint64 ms) {
    const qint64 target = elapsedMs_ + std::max<qint64>(0, ms);
    for (;;) {
        FakeTimer* next = nullptr;
        qint64 nextDue = std::numeric_limits<qint64>::max();
        std::erase_if(timers_, [](const QPointer<Timer>& t) { return t.isNull(); });
        for (const auto& t : timers_) {
            auto* ft = static_cast<FakeTimer*>(t.data());
            if (ft->isActive() && ft->due() <= target && ft->due() < nextDue) {
                next = ft;
                nextDue = ft->due();
            }
        }
        if (!next) break;
        elapsedMs_ = std::max(elapsedMs_, nextDue);
        next->fire();
        // Let queued work triggered by the timer run before the next one fires.
        QCoreApplication::processEvents();
    }
    // A timer's work may have held the loop (busy) past the target.
    elapsedMs_ = std::max(elapsedMs_, target);
}

qint64 FakeClock::nextDueMs() const {
    qint64 next = -1;
    for (const auto& t : timers_) {
        const auto* ft = static_cast<const FakeTimer*>(t.data());
        if (ft && ft->isActive() && (next < 0 || ft->due() < next)) next = ft->due();
    }
    return next;
}

int FakeClock::activeTimers() const {
    int n = 0;
    for (const auto& t : timers_)
        if (t && t->isActive()) ++n;
    return n;
}

}  // namespace quillarene::test
