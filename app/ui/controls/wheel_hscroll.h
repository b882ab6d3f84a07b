#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>

namespace quillarene {

// Lets the vertical mouse wheel scroll a horizontal row (a Flickable or ListView). The row
// takes a wheel step only while it can still move by half a unit or more; otherwise the step
// goes on to the enclosing page. A horizontal swipe is left to the row itself.
class WheelHScroll : public QObject {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY targetChanged)
public:
    // Logical pixels per wheel notch (120 units of angle delta).
    static constexpr double kNotchPx = 100;

    explicit WheelHScroll(QObject* parent = nullptr);

    QQuickItem* target() const { return target_; }
    void setTarget(QQuickItem* item);

    // The horizontal scroll range of the target and where it stands.
    struct Extent {
        double min = 0, max = 0, position = 0;
    };
    static Extent extentOf(const QQuickItem* flickable);

signals:
    void targetChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QQuickItem> target_;
};

}  // namespace quillarene
