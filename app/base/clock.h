#pragma once

#include <QDateTime>
#include <QObject>
#include <functional>
#include <memory>

namespace quillarene {

// A one-shot or periodic timer made by a Clock, so tests can move time by hand.
class Timer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Timer() override = default;

    virtual void start(qint64 intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    void setSingleShot(bool singleShot) { singleShot_ = singleShot; }
    bool isSingleShot() const { return singleShot_; }

signals:
    void timeout();

protected:
    bool singleShot_ = false;
};

// Wall time, monotonic time and timers.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    virtual qint64 monotonicMs() const = 0;
    virtual std::unique_ptr<Timer> createTimer() = 0;

    // Runs fn once after delayMs unless context is destroyed first.
    void callLater(qint64 delayMs, QObject* context, std::function<void()> fn);
};

class SystemClock final : public Clock {
public:
    SystemClock();
    QDateTime now() const override;
    qint64 monotonicMs() const override;
    std::unique_ptr<Timer> createTimer() override;

    static SystemClock& instance();

private:
};

}  // namespace quillarene
