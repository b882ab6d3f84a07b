#pragma once

#include <QColor>
#include <QQuickPaintedItem>

namespace quillarene {

// A rounded box filled with a diagonal gradient from its top-right corner (startColor) to its
// bottom-left corner (endColor), with an optional border drawn inside its edge.
class GradientBox : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(QColor startColor READ startColor WRITE setStartColor NOTIFY changed)
    Q_PROPERTY(QColor endColor READ endColor WRITE setEndColor NOTIFY changed)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY changed)
    Q_PROPERTY(double borderWidth READ borderWidth WRITE setBorderWidth NOTIFY changed)
public:
    explicit GradientBox(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

    double radius() const { return radius_; }
    void setRadius(double v);
    QColor startColor() const { return start_; }
    void setStartColor(const QColor& c);
    QColor endColor() const { return end_; }
    void setEndColor(const QColor& c);
    QColor borderColor() const { return border_; }
    void setBorderColor(const QColor& c);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double v);

signals:
    void changed();

private:
    void touch();

    double radius_ = 0;
    QColor start_ = Qt::transparent;
    QColor end_ = Qt::transparent;
    QColor border_ = Qt::transparent;
    double borderWidth_ = 0;
};

}  // namespace quillarene
