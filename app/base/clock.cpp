#include "base/clock.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace quillarene {
namespace {

class QtTimer final : public Timer {
public:
    QtTimer() {
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, &Timer::timeout);
    }
    void start(qint64 intervalMs) override {
        timer_.setSingleShot(singleShot_);
        timer_.start(static_cast<int>(std::clamp<qint64>(intervalMs, 0, INT_MAX)));
    }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

QElapsedTimer& monotonicBase() {
    static QElapsedTimer base = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return base;
}

}  // namespace

void Clock::callLater(qint64 delayMs, QObject* context, std::function<void()> fn) {
    // The timer owns itself until it fires; it dies with the context too.
    Timer* timer = createTimer().release();
    timer->setParent(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &Timer::timeout, timer, [timer, fn = std::move(fn)] {
        timer->deleteLater();
        fn();
    });
    timer->start(delayMs);
}

SystemClock::SystemClock() = default;

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

qint64 SystemClock::monotonicMs() const { return monotonicBase().elapsed(); }

std::unique_ptr<Timer> SystemClock::createTimer() { return std::make_unique<QtTimer>(); }

SystemClock& SystemClock::instance() {
    static SystemClock clock;
    return clock;
}

}  // namespace quillarene
