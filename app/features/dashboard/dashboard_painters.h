#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QQuickPaintedItem>
#include <optional>

namespace quillarene {

// A smoothed area chart of a sample history, the newest value on the right edge. It repaints
// only when the count or the newest value, the colour or the fixed top changes: the histories
// shift in place, so those two numbers tell a new sample from a rebuild.
class AreaChartPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<double> values READ values WRITE setValues NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    // 0 or less: the scale follows the values.
    Q_PROPERTY(qreal fixedTop READ fixedTopValue WRITE setFixedTop NOTIFY changed)
    Q_PROPERTY(qreal minTop READ minTop WRITE setMinTop NOTIFY changed)
    Q_PROPERTY(int capacity READ capacity WRITE setCapacity NOTIFY changed)
    Q_PROPERTY(int paints READ paints NOTIFY painted)
public:
    explicit AreaChartPainter(QQuickItem* parent = nullptr);

    const QList<double>& values() const { return values_; }
    void setValues(const QList<double>& values);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    qreal fixedTopValue() const { return fixedTop_.value_or(0); }
    void setFixedTop(qreal top);
    qreal minTop() const { return minTop_; }
    void setMinTop(qreal top);
    int capacity() const { return capacity_; }
    void setCapacity(int capacity);
    int paints() const { return paints_; }

    void paint(QPainter* painter) override;

    static double scaleTop(const QList<double>& values, std::optional<double> fixedTop,
                           double minTop);
    static QList<QPointF> points(const QList<double>& values, double width, double height,
                                 double top, int capacity);
    // The curve through the points (Catmull-Rom as cubic Béziers, controls kept in 0..height).
    static QPainterPath linePath(const QList<QPointF>& points, double height);

signals:
    void changed();
    void painted();

private:
    QList<double> values_;
    QColor color_ = Qt::white;
    std::optional<double> fixedTop_;
    double minTop_ = 1;
    int capacity_ = 60;
    int paints_ = 0;
};

// A 270° arc gauge opening at the bottom; repaints only when the value or the colour changes.
class ArcGaugePainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal value READ value WRITE setValue NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(int paints READ paints NOTIFY painted)
public:
    explicit ArcGaugePainter(QQuickItem* parent = nullptr);

    qreal value() const { return value_; }
    void setValue(qreal value);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    int paints() const { return paints_; }

    void paint(QPainter* painter) override;

signals:
    void changed();
    void painted();

private:
    qreal value_ = 0;
    QColor color_ = Qt::white;
    int paints_ = 0;
};

}  // namespace quillarene
