#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>

namespace quillarene {

// The keyboard side of one control of the kit: Enter, Return or Space press it (unless it is
// not armed: no action, loading), the arrow keys move the keys to the next or the previous
// control of its group (a row of tiles, chips or tabs), and a control that takes the keys
// inside a scrolled area is scrolled into view.
class PressKeys : public QObject {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* control READ control WRITE setControl NOTIFY changed)
    Q_PROPERTY(QQuickItem* group READ group WRITE setGroup NOTIFY changed)
    Q_PROPERTY(bool armed READ armed WRITE setArmed NOTIFY changed)
public:
    explicit PressKeys(QObject* parent = nullptr) : QObject(parent) {}

    QQuickItem* control() const { return control_; }
    void setControl(QQuickItem* control);
    QQuickItem* group() const { return group_; }
    void setGroup(QQuickItem* group);
    bool armed() const { return armed_; }
    void setArmed(bool armed);

    // Whether the key is the control's: a press key (pressing it when armed and not repeated)
    // or, in a group, an arrow.
    Q_INVOKABLE bool take(int key, bool autoRepeat);

    // The controls of a group that Tab stops at, in the order Tab visits them.
    static QList<QQuickItem*> members(QQuickItem* group);
    // The control an arrow key moves to from `from`: Left and Right by where the controls
    // stand (the next one in a right-to-left row lies to the left), Up and Down to the
    // previous and the next one; past either end it goes round. Null for another key, or
    // when `from` is not in the group.
    static QQuickItem* arrowTarget(QQuickItem* from, QQuickItem* group, int key);
    // Scrolls every Flickable around `item` so that the item shows whole, as little as it can.
    static void bringIntoView(QQuickItem* item);

signals:
    void changed();
    void pressed();

private:
    void onFocus();

    QPointer<QQuickItem> control_;
    QPointer<QQuickItem> group_;
    QMetaObject::Connection focusWatch_;
    bool armed_ = true;
};

}  // namespace quillarene
