#pragma once

#include <QColor>
#include <QQuickItem>

#include "ui/scene_tone.h"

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
public:
    explicit BackdropOverlay(QQuickItem* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& c);
    double dim() const { return dim_; }
    void setDim(double d);

    // The tone for an item drawn under this overlay (its positions mapped into the overlay's).
    SceneTone toneFor(const QQuickItem* item) const;

signals:
    void changed();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    QColor color_ = Qt::black;
    double dim_ = 0;
};

}  // namespace quillarene
