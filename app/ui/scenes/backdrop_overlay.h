#pragma once

#include <QColor>
#include <QQuickItem>

#include "ui/scenes/scene_tone.h"

namespace quillarene {

// The living backdrop's overlay over every slide: a dimming in black (`dim`, 0 to 1), a
// vertical gradient in the page colour (alpha 0.64, 0.204, 0.68 at the top, middle and
// bottom) and a vignette (clear out to half of 1.1 times the shorter side, black at alpha 0.5
// at it). It is not drawn as layers of its own: the scene views and pictures that name it as
// their `overlay` apply it to their own pixels, which costs a fraction of blending three
// full-screen layers. The item itself, placed under the slides and filling the backdrop,
// draws the page colour with the overlay where no slide covers it (`fill`, during fades).
class BackdropOverlay : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(double dim READ dim WRITE setDim NOTIFY changed)
    // The level `dim` is on its way to (or rests at): scenes bake their still pixels with it.
    Q_PROPERTY(double restDim READ restDim WRITE setRestDim NOTIFY changed)
    // Another backdrop's overlay: the gradient's alphas at the top, middle and bottom, and the
    // vignette's reach, start, strength and colour (the page colour instead of black).
    Q_PROPERTY(double topAlpha READ topAlpha WRITE setTopAlpha NOTIFY changed)
    Q_PROPERTY(double middleAlpha READ middleAlpha WRITE setMiddleAlpha NOTIFY changed)
    Q_PROPERTY(double bottomAlpha READ bottomAlpha WRITE setBottomAlpha NOTIFY changed)
    Q_PROPERTY(double vignetteRadius READ vignetteRadius WRITE setVignetteRadius NOTIFY changed)
    Q_PROPERTY(double vignetteFrom READ vignetteFrom WRITE setVignetteFrom NOTIFY changed)
    Q_PROPERTY(double vignetteAlpha READ vignetteAlpha WRITE setVignetteAlpha NOTIFY changed)
    Q_PROPERTY(bool vignetteInPage READ vignetteInPage WRITE setVignetteInPage NOTIFY changed)
public:
    explicit BackdropOverlay(QQuickItem* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& c);
    double dim() const { return dim_; }
    void setDim(double d);
    double restDim() const { return restDim_; }
    void setRestDim(double d);
    double topAlpha() const { return shape_.stops[0]; }
    void setTopAlpha(double a) { set(shape_.stops[0], a); }
    double middleAlpha() const { return shape_.stops[1]; }
    void setMiddleAlpha(double a) { set(shape_.stops[1], a); }
    double bottomAlpha() const { return shape_.stops[2]; }
    void setBottomAlpha(double a) { set(shape_.stops[2], a); }
    double vignetteRadius() const { return shape_.vignetteRadius; }
    void setVignetteRadius(double r) { set(shape_.vignetteRadius, r); }
    double vignetteFrom() const { return shape_.vignetteFrom; }
    void setVignetteFrom(double f) { set(shape_.vignetteFrom, f); }
    double vignetteAlpha() const { return shape_.vignetteAlpha; }
    void setVignetteAlpha(double a) { set(shape_.vignetteAlpha, a); }
    bool vignetteInPage() const { return shape_.vignetteInPage; }
    void setVignetteInPage(bool on);

    // The tone for an item drawn under this overlay (its positions mapped into the overlay's).
    SceneTone toneFor(const QQuickItem* item) const;

signals:
    void changed();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    void set(double& slot, double value);

    QColor color_ = Qt::black;
    double dim_ = 0;
    double restDim_ = 0;
    SceneTone shape_;  // the gradient's and the vignette's figures
};

}  // namespace quillarene
