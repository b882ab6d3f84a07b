#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickPaintedItem>

namespace quillarene {

// The boot screen's backdrop: a dark vertical gradient with three drifting soft blobs. `t` is
// the screen's 6 s cycle (0..1). It is painted at a quarter of the window's resolution: the
// picture has no edges, so scaling it up costs nothing visible.
class AuroraPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double t READ t WRITE setT NOTIFY tChanged)
public:
    explicit AuroraPainter(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    double t() const { return t_; }
    void setT(double t);

    // Where blob i (0..2) stands at cycle value t on a w × h canvas, and its radius.
    struct Blob {
        QPointF centre;
        double radius;
        QColor color;
    };
    static Blob blob(int i, double t, double w, double h);

signals:
    void tChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    double t_ = 0;
};

// The ring around the boot icon: a faint track, a bright arc running two turns per cycle and a
// white head at the arc's bright end.
class RingPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double t READ t WRITE setT NOTIFY tChanged)
    // The icon glow's breathing at the same moment (0..1).
    Q_PROPERTY(double breath READ breath NOTIFY tChanged)
public:
    explicit RingPainter(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    double t() const { return t_; }
    void setT(double t);
    double breath() const;

    // The head's angle (radians, clockwise from the right) at cycle value t.
    static double headAngle(double t);

signals:
    void tChanged();

private:
    double t_ = 0;
};

// The breathing of the boot icon's glow: 0..1, three breaths per cycle.
double bootGlowBreath(double t);

}  // namespace quillarene
