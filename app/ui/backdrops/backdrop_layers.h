#pragma once

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>

#include "ui/scenes/backdrop_overlay.h"

class QPainter;

namespace quillarene {

// The colours of the art backdrop's neon field.
struct NeonColours {
    QColor surface, background, glow, cyan, text;
    bool isDark = true;
    bool operator==(const NeonColours&) const = default;
};

// The field: a gradient from surface (top) to background (bottom), a glow at the upper left,
// a cyan glow at the lower right and a dot grid of 30 px pitch starting 14 px in.
void paintNeonField(QPainter& painter, QSizeF size, const NeonColours& colours);

// The neon field as a still picture: it repaints only when its size or a colour changes.
// Under an `overlay` the picture carries the overlay in its own pixels and is opaque, so the
// whole backdrop is one full-screen draw instead of a field and two blended layers over it.
class NeonField : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QColor surface READ surface WRITE setSurface NOTIFY coloursChanged)
    Q_PROPERTY(QColor background READ background WRITE setBackground NOTIFY coloursChanged)
    Q_PROPERTY(QColor glow READ glow WRITE setGlow NOTIFY coloursChanged)
    Q_PROPERTY(QColor cyan READ cyan WRITE setCyan NOTIFY coloursChanged)
    Q_PROPERTY(QColor text READ text WRITE setText NOTIFY coloursChanged)
    Q_PROPERTY(bool isDark READ isDark WRITE setIsDark NOTIFY coloursChanged)
    Q_PROPERTY(int paints READ paints NOTIFY painted)
    Q_PROPERTY(
        quillarene::BackdropOverlay* overlay READ overlay WRITE setOverlay NOTIFY overlayChanged)
public:
    explicit NeonField(QQuickItem* parent = nullptr);
    ~NeonField() override;

    void paint(QPainter* painter) override;

    QColor surface() const { return colours_.surface; }
    void setSurface(const QColor& c) { change(colours_.surface, c); }
    QColor background() const { return colours_.background; }
    void setBackground(const QColor& c) { change(colours_.background, c); }
    QColor glow() const { return colours_.glow; }
    void setGlow(const QColor& c) { change(colours_.glow, c); }
    QColor cyan() const { return colours_.cyan; }
    void setCyan(const QColor& c) { change(colours_.cyan, c); }
    QColor text() const { return colours_.text; }
    void setText(const QColor& c) { change(colours_.text, c); }
    bool isDark() const { return colours_.isDark; }
    void setIsDark(bool on);
    // How many times the field was painted (the repaint rule is observable).
    int paints() const { return paints_; }
    BackdropOverlay* overlay() const { return overlay_; }
    void setOverlay(BackdropOverlay* overlay);

signals:
    void coloursChanged();
    void painted();
    void overlayChanged();

private:
    void change(QColor& slot, const QColor& c);
    void again();

    NeonColours colours_;
    int paints_ = 0;
    QPointer<BackdropOverlay> overlay_;
    QMetaObject::Connection overlayWatch_;
};

// A vignette: transparent out to `from` of the radius (radiusFactor times the shorter side),
// then `color` at `alpha` at the radius and beyond. Painted once per size and colour.
class Vignette : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(double alpha READ alpha WRITE setAlpha NOTIFY changed)
    Q_PROPERTY(double radiusFactor READ radiusFactor WRITE setRadiusFactor NOTIFY changed)
    Q_PROPERTY(double from READ from WRITE setFrom NOTIFY changed)
public:
    explicit Vignette(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

    QColor color() const { return color_; }
    void setColor(const QColor& c);
    double alpha() const { return alpha_; }
    void setAlpha(double a);
    double radiusFactor() const { return radiusFactor_; }
    void setRadiusFactor(double f);
    double from() const { return from_; }
    void setFrom(double f);

signals:
    void changed();

private:
    void touch();

    QColor color_ = Qt::black;
    double alpha_ = 0.5;
    double radiusFactor_ = 1.1;
    double from_ = 0.5;
};

}  // namespace quillarene
