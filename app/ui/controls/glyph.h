#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QStringList>

class QPainter;

namespace quillarene {

// The kit's line icons, drawn on a 24-unit grid with rounded ends: lock, sms, qr, eye, eyeOff,
// success, error, info, person, phone, close. Any other name is the icon font's (an unknown one
// draws nothing), so every kit component that takes an icon takes the font's names too.
class Glyph : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
public:
    explicit Glyph(QQuickItem* parent = nullptr);

    static QStringList names();
    static void paintGlyph(QPainter* painter, const QString& name, const QColor& color,
                           const QRectF& box);

    void paint(QPainter* painter) override;
    QString name() const { return name_; }
    void setName(const QString& n);
    QColor color() const { return color_; }
    void setColor(const QColor& c);

signals:
    void changed();

private:
    QString name_;
    QColor color_ = Qt::white;
};

// The three bouncing dots of a loading button; `phase` runs 0..1 every 900 ms.
class LoadingDots : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(double phase READ phase WRITE setPhase NOTIFY changed)
public:
    static constexpr double kDot = 9;
    static constexpr double kGap = 3.5;
    static constexpr double kLift = 6;

    explicit LoadingDots(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    QColor color() const { return color_; }
    void setColor(const QColor& c);
    double phase() const { return phase_; }
    void setPhase(double v);

signals:
    void changed();

private:
    QColor color_ = Qt::white;
    double phase_ = 0;
};

}  // namespace quillarene
