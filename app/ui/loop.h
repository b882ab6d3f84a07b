#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QVariantAnimation>

namespace quillarene {

// An endless animation controller for QML: `value` runs 0 to 1 over `duration` ms (and back
// again when `reverse` is set), forever. It starts through AgentPerf::loop, so in lite mode it
// stays at 0, and it pauses while the PC is idle.
class LoopController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(bool reverse READ reverse WRITE setReverse NOTIFY reverseChanged)
    Q_PROPERTY(double value READ value NOTIFY valueChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    // Off stops the animation where it is (its value stays); on starts it again.
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
public:
    explicit LoopController(QObject* parent = nullptr);

    int duration() const { return duration_; }
    void setDuration(int ms);
    bool reverse() const { return reverse_; }
    void setReverse(bool on);
    double value() const { return value_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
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

private:
    void followIdle();
    void stopAtRest();

    QVariantAnimation animation_;
    int duration_ = 1000;
    bool reverse_ = false;
    bool started_ = false;
    bool enabled_ = true;
    double value_ = 0;
};

}  // namespace quillarene
