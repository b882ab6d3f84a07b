#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>

namespace quillarene {

// The keyboard side of one control of the kit: Enter, Return or Space press it (unless it is
// not armed: no action, loading), the arrow keys move the keys to the next or the previous
// control of its group (a row of tiles, chips or tabs, or a grid of cards), and a control that
// takes the keys inside a scrolled area is scrolled into view.
class PressKeys : public QObject {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* control READ control WRITE setControl NOTIFY changed)
    Q_PROPERTY(QQuickItem* group READ group WRITE setGroup NOTIFY changed)
    Q_PROPERTY(bool armed READ armed WRITE setArmed NOTIFY changed)
    // Whether the control reads right to left.
    Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY changed)
public:
    explicit PressKeys(QObject* parent = nullptr) : QObject(parent) {}

    QQuickItem* control() const { return control_; }
    void setControl(QQuickItem* control);
    QQuickItem* group() const { return group_; }
    void setGroup(QQuickItem* group);
    bool armed() const { return armed_; }
    void setArmed(bool armed);
    bool mirrored() const { return mirrored_; }
    void setMirrored(bool mirrored);

    // Whether the key is the control's: a press key (pressing it when armed and not repeated)
    // or, in a group, an arrow.
    Q_INVOKABLE bool take(int key, bool autoRepeat);

    // The controls of a group that Tab stops at, in reading order: the ones whose `group`
    // names it, line by line from the top, each line from its start.
    static QList<QQuickItem*> members(QQuickItem* group, bool rightToLeft);
    // Items in reading order: line by line from the top (two items share a line when each
    // one's middle lies within the other's height), each line from its start; items in one
    // place keep their order.
    static QList<QQuickItem*> inReadingOrder(const QList<QQuickItem*>& items, bool rightToLeft);
    // The control an arrow key moves to from `from`. In one line: Left and Right by where the
    // controls stand (the next one in a right-to-left row lies to the left), Up and Down to the
    // previous and the next one; past either end it goes round. In a grid: Left and Right to
    // the previous or the next one in reading order, Up and Down to the nearest one of the line
    // above or below; a grid does not go round. Null for another key, when `from` is not in
    // the group, or at a grid's edge.
    static QQuickItem* arrowTarget(QQuickItem* from, QQuickItem* group, int key, bool rightToLeft);
    // Scrolls every Flickable around `item` so that the item shows whole, as little as it can.
    static void bringIntoView(QQuickItem* item);
    // A list that builds its rows as they come into view: scrolls it by about `step` forwards
    // (down, or towards the end of a horizontal list) or backwards, and lays out what that
    // built. False when it is no list or is at that end already.
    static bool scrollOn(QQuickItem* list, double step, bool forwards, bool rightToLeft);
    // Scrolls such a list to where it begins in reading order, or to its end, building the
    // rows there.
    static void scrollToEdge(QQuickItem* list, bool end, bool rightToLeft);
    // Lays out at once what waits for the next frame under the item (the rows a scroll just
    // built, their positioners), so that places read from it are the ones that will be drawn.
    static void settle(QQuickItem* item);

signals:
    void changed();
    void pressed();

private:
    void onFocus();

    QPointer<QQuickItem> control_;
    QPointer<QQuickItem> group_;
    QMetaObject::Connection focusWatch_;
    bool armed_ = true;
    bool mirrored_ = false;
};

}  // namespace quillarene
