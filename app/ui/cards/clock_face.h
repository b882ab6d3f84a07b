#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QVariantAnimation>
#include <array>

#include "ui/style/scene_clock.h"
#include "ui/text/cross_switch.h"

namespace quillarene {

// What the animated clock shows for a moment: four digit slots (24-hour hh:mm in Persian
// digits, each flipping only when its own digit changes), the colon's opacity (dim on odd
// seconds) and the seconds bar's fill. The owner sets `time` every second; the face has no
// timer. While the PC is idle every change lands at once, so an idle clock costs one frame a
// second and still shows the current time. Given a `pace` clock, the digits' flips and the
// colon's and the bar's glides show their progress on that clock's frame ticks only, so a
// clock over a scene backdrop is drawn in the backdrop's frames.
class ClockFace : public QObject {
    Q_OBJECT
    Q_PROPERTY(QDateTime time READ time WRITE setTime NOTIFY timeChanged)
    Q_PROPERTY(quillarene::CrossSwitch* hourTens READ hourTens CONSTANT)
    Q_PROPERTY(quillarene::CrossSwitch* hourOnes READ hourOnes CONSTANT)
    Q_PROPERTY(quillarene::CrossSwitch* minuteTens READ minuteTens CONSTANT)
    Q_PROPERTY(quillarene::CrossSwitch* minuteOnes READ minuteOnes CONSTANT)
    Q_PROPERTY(QString text READ text NOTIFY timeChanged)
    Q_PROPERTY(double colonOpacity READ colonOpacity NOTIFY colonOpacityChanged)
    Q_PROPERTY(double bar READ bar NOTIFY barChanged)
    Q_PROPERTY(double barTarget READ barTarget NOTIFY timeChanged)
    Q_PROPERTY(double barShown READ barShown NOTIFY barChanged)
    Q_PROPERTY(quillarene::SceneClock* pace READ pace WRITE setPace NOTIFY paceChanged)
public:
    static constexpr int kFlipMs = 520;
    static constexpr int kColonMs = 450;
    static constexpr int kBarMs = 950;
    static constexpr double kBarSliver = 0.004;

    explicit ClockFace(QObject* parent = nullptr);

    QDateTime time() const { return time_; }
    void setTime(const QDateTime& time);

    CrossSwitch* hourTens() { return &cells_[0]; }
    CrossSwitch* hourOnes() { return &cells_[1]; }
    CrossSwitch* minuteTens() { return &cells_[2]; }
    CrossSwitch* minuteOnes() { return &cells_[3]; }
    const std::array<CrossSwitch, 4>& cells() const { return cells_; }

    // "۰۹:۰۵"
    QString text() const;
    double colonOpacity() const { return colon_; }
    // The bar's value v, and the fraction it fills: never less than a sliver.
    double bar() const { return bar_; }
    double barTarget() const { return barTarget_; }
    double barShown() const { return std::max(bar_, kBarSliver); }
    SceneClock* pace() const { return pace_; }
    void setPace(SceneClock* clock);

signals:
    void timeChanged();
    void colonOpacityChanged();
    void barChanged();
    void paceChanged();

private:
    void publishGlides();

    // A glide runs on Qt's animation timer, or with a pace on the time passed since it began
    // (`since`), shown on the pace's ticks: a running animation of Qt's would keep the window
    // drawing at the display's rate.
    void glide(QVariantAnimation& animation, QElapsedTimer& since, double from, double to, int ms,
               bool instant);
    // A paced glide's value now; its end stops it.
    static double pacedValue(const QVariantAnimation& animation, QElapsedTimer& since);

    QDateTime time_;
    std::array<CrossSwitch, 4> cells_;
    QVariantAnimation colonAnimation_;
    QVariantAnimation barAnimation_;
    double colon_ = 1;
    double bar_ = 0;
    double barTarget_ = 0;
    int second_ = -1;
    QPointer<SceneClock> pace_;
    QMetaObject::Connection paceTick_;
    // Glide values not yet shown (paced only).
    bool colonPending_ = false;
    bool barPending_ = false;
    QElapsedTimer colonSince_;
    QElapsedTimer barSince_;
};

}  // namespace quillarene
