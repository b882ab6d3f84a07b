#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace quillarene {

// Tab and Shift+Tab through a scrolled list in reading order, the order the customer sees. A
// list that builds its rows as they come into view, and reuses them, keeps its rows in no order
// of its own: the window's chain would visit them in any order and never reach the rows not
// built yet. Inside the area the keys go from stop to stop by place, a stop's own stops (a
// card's play button) right after it, and the list scrolls on to build the next row; past the
// first or the last stop, and from outside, the window's own chain goes on.
class TabByPlace : public QObject {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* area READ area WRITE setArea NOTIFY changed)
    // Whether the area reads right to left.
    Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY changed)
public:
    explicit TabByPlace(QObject* parent = nullptr) : QObject(parent) {}
    ~TabByPlace() override;

    QQuickItem* area() const { return area_; }
    void setArea(QQuickItem* area);
    bool mirrored() const { return mirrored_; }
    void setMirrored(bool mirrored);

    // The area's stops in reading order.
    QList<QQuickItem*> stops() const;
    // Where Tab (forwards) or Shift+Tab takes the keys from `from`; null when the window's own
    // chain takes them, outside the area.
    QQuickItem* next(QQuickItem* from, bool forwards);

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QQuickWindow* window);
    // Shift+Tab onto a stop that brought out stops of its own: the last of those.
    void settleBackwards(QQuickItem* landed, QQuickItem* from) const;

    QPointer<QQuickItem> area_;
    QPointer<QQuickWindow> window_;
    QMetaObject::Connection windowWatch_;
    bool mirrored_ = false;
};

}  // namespace quillarene
