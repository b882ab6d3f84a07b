#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>

namespace quillarene {

// Follows where an item lies over a backdrop item, frame by frame (moves, transforms and
// slides included), so that a ShaderEffectSource can sample the part of the backdrop behind it.
class BackdropTracker : public QObject {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(QQuickItem* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(double margin READ margin WRITE setMargin NOTIFY marginChanged)
    Q_PROPERTY(QRectF rect READ rect NOTIFY rectChanged)
public:
    explicit BackdropTracker(QObject* parent = nullptr);

    QQuickItem* item() const { return item_; }
    void setItem(QQuickItem* i);
    QQuickItem* source() const { return source_; }
    void setSource(QQuickItem* s);
    double margin() const { return margin_; }
    void setMargin(double m);
    // The item's box grown by `margin`, in the source's coordinates.
    QRectF rect() const { return rect_; }

    Q_INVOKABLE void refresh();

signals:
    void itemChanged();
    void sourceChanged();
    void marginChanged();
    void rectChanged();

private:
    void watchWindow();

    QPointer<QQuickItem> item_;
    QPointer<QQuickItem> source_;
    QPointer<QQuickWindow> window_;
    QMetaObject::Connection frame_;
    QMetaObject::Connection windowChange_;
    double margin_ = 0;
    QRectF rect_;
};

}  // namespace quillarene
