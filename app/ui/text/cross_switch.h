#pragma once

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantAnimation>

#include "ui/style/scene_clock.h"

namespace quillarene {

// One slot whose shown text cross-switches when its key changes: the new entry comes in while
// the old one goes out. There is never more than one outgoing copy: a change during a switch
// finishes the running one first. While the PC is idle (animations paused) a change replaces
// the entry at once, so the slot always shows the latest entry. Given a `pace` clock, a running
// switch shows its progress (and its end) on that clock's frame ticks only, read off the time
// passed since it began: no animation of Qt's runs, for a running one keeps the window drawing
// at the display's rate.
class CrossSwitch : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString current READ current NOTIFY changed)
    Q_PROPERTY(QString previous READ previous NOTIFY changed)
    Q_PROPERTY(bool switching READ switching NOTIFY changed)
    Q_PROPERTY(double incoming READ incoming NOTIFY progressChanged)
    Q_PROPERTY(double outgoing READ outgoing NOTIFY progressChanged)
    Q_PROPERTY(int switches READ switches NOTIFY changed)
public:
    enum class Curves { linear, cubic };

    explicit CrossSwitch(int durationMs, Curves curves, QObject* parent = nullptr);

    // Shows text under key. The first entry and any entry while idle come in at once.
    void show(const QString& key, const QString& text);

    QString key() const { return key_; }
    QString current() const { return current_; }
    // The outgoing text while a switch runs, else empty.
    QString previous() const { return previous_; }
    bool switching() const { return switching_; }
    // Curve values, 1 = fully shown: the incoming entry's and the outgoing one's.
    double incoming() const;
    double outgoing() const;
    // How many animated switches were started (instant ones are not counted).
    int switches() const { return switches_; }

    // Ends a running switch now.
    void finish();

    SceneClock* pace() const { return pace_; }
    void setPace(SceneClock* clock);

signals:
    void changed();
    void progressChanged();

private:
    QVariantAnimation animation_;
    QEasingCurve in_;
    QEasingCurve out_;
    QString key_;
    QString current_;
    QString previous_;
    double progress_ = 1;
    bool shown_ = false;
    bool switching_ = false;
    int switches_ = 0;
    QPointer<SceneClock> pace_;
    QMetaObject::Connection paceTick_;
    bool progressPending_ = false;
    bool endPending_ = false;
    QElapsedTimer pacedSince_;  // a paced switch under way, since it began
};

}  // namespace quillarene
