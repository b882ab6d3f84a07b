#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QSize>

class QPainter;

namespace quillarene {

// A rounded box filled with a diagonal gradient from its top-right corner (startColor) to its
// bottom-left corner (endColor), with an optional border drawn inside its edge.
// Boxes of one size and look in a window share one painted texture: a list of cards showing
// their letter tiles paints and uploads the tile once.
class GradientBox : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(QColor startColor READ startColor WRITE setStartColor NOTIFY changed)
    Q_PROPERTY(QColor endColor READ endColor WRITE setEndColor NOTIFY changed)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY changed)
    Q_PROPERTY(double borderWidth READ borderWidth WRITE setBorderWidth NOTIFY changed)
public:
    explicit GradientBox(QQuickItem* parent = nullptr);

    // Paints the box into a painter whose coordinates are the item's.
    void paint(QPainter* painter) const;
    // The box as the window shows it: one texel a device pixel.
    QImage picture(double dpr) const;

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
    // How many times this box painted its picture itself (a shared one is not counted).
    int paints() const { return paints_; }

signals:
    void changed();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void touch();

    double radius_ = 0;
    QColor start_ = Qt::transparent;
    QColor end_ = Qt::transparent;
    QColor border_ = Qt::transparent;
    double borderWidth_ = 0;
    bool dirty_ = true;
    int paints_ = 0;
};

}  // namespace quillarene
