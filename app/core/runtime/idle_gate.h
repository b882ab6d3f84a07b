#pragma once

#include <QObject>
#include <memory>

#include "base/clock.h"

namespace quillarene {

// The process-wide idle flag: true while a gate reports that nobody has used the pointer or
// the keyboard for its idle time. Looping animations and the scene clock read it.
class IdleState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool idle READ idle NOTIFY idleChanged)
public:
    static IdleState& instance();
    bool idle() const { return idle_; }
    void set(bool idle);

signals:
    void idleChanged();

private:
    IdleState() = default;
    bool idle_ = false;
};

// Watches every pointer and key event of the application without taking it; after idleAfter
// without input (checked every checkEvery) it turns idle, and the first input wakes it.
// Intervals are measured on the monotonic clock, so a wall-clock change neither wakes nor
// freezes it. Destroying the gate clears the flag.
class IdleGate : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool idle READ idle NOTIFY idleChanged)
public:
    static constexpr qint64 kIdleAfterMs = 180'000;
    static constexpr qint64 kCheckEveryMs = 5'000;

    explicit IdleGate(Clock& clock, qint64 idleAfterMs = kIdleAfterMs,
                      qint64 checkEveryMs = kCheckEveryMs, QObject* parent = nullptr);
    ~IdleGate() override;

    bool idle() const { return idle_; }
    // Any input: the pointer or the keyboard was used just now.
    void recordInput();

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void idleChanged();

private:
    void check();
    void setIdle(bool idle);

    Clock& clock_;
    qint64 idleAfterMs_;
    qint64 lastInputMs_;
    std::unique_ptr<Timer> checkTimer_;
    bool idle_ = false;
};

}  // namespace quillarene
