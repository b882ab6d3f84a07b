#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantAnimation>

#include "ui/style/scene_clock.h"

namespace quillarene {

// An endless animation controller for QML: `value` runs 0 to 1 over `duration` ms (and back
// again when `reverse` is set), forever. It starts through AgentPerf::loop, so in lite mode it
// stays at 0, and it pauses while the PC is idle.
//
// Given a `pace` clock, the value moves on that clock's frame ticks instead, read off its time:
// a screen over a scene backdrop then draws its loops in the backdrop's frames and asks for none
// in between. The clock's ticks stay silent while the PC is idle, so the value rests then too.
class LoopController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(bool reverse READ reverse WRITE setReverse NOTIFY reverseChanged)
    Q_PROPERTY(double value READ value NOTIFY valueChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    // Off stops the animation where it is (its value stays); on starts it again.
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(quillarene::SceneClock* pace READ pace WRITE setPace NOTIFY paceChanged)
public:
    explicit LoopController(QObject* parent = nullptr);

    int duration() const { return duration_; }
    void setDuration(int ms);
    bool reverse() const { return reverse_; }
    void setReverse(bool on);
    double value() const { return value_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    SceneClock* pace() const { return pace_; }
    void setPace(SceneClock* clock);
    // Moving now: started, not lite, not paused by the idle gate.
    bool running() const;

    // Starts the controller (QML does this once the element is complete).
    void start();

    void classBegin() override {}
    void componentComplete() override { start(); }

signals:
    void durationChanged();
    void reverseChanged();
    void valueChanged();
    void runningChanged();
    void enabledChanged();
    void paceChanged();

private:
    void followIdle();
    void stopAtRest();
    void followPace();
    bool paced() const { return !pace_.isNull(); }

    QVariantAnimation animation_;
    int duration_ = 1000;
    bool reverse_ = false;
    bool started_ = false;
    bool enabled_ = true;
    double value_ = 0;
    QPointer<SceneClock> pace_;
    QMetaObject::Connection paceTick_;
};

}  // namespace quillarene
