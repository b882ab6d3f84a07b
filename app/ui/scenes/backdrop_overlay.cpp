/*
 * Draws the page colour as one opaque quad and hands the overlay's figures on as a SceneTone, both
 * to its own material and to items drawn under it. A setter stores a value and announces it, and
 * an update then has updatePaintNode copy the colour, the bounds and a fresh tone into the node.
 * shape_ carries the gradient and vignette figures, and toneFor adds the colour, the dims and the
 * size as they are at the call.
 */
#include "ui/scenes/backdrop_overlay.h"

#include <QSGGeometryNode>

namespace quillarene {
namespace {

class FillNode : public QSGGeometryNode {
public:
    FillNode() : geometry_(QSGGeometry::defaultAttributes_ColoredPoint2D(), 6) {
        geometry_.setDrawingMode(QSGGeometry::DrawTriangles);
        setGeometry(&geometry_);
        // The material reads the tone through this pointer, so the tone has to live as long as the
        // node.
        material_.tone = &tone;
        // Opaque: behind an opaque slide the renderer's depth test drops it.
        material_.setFlag(QSGMaterial::Blending, false);
        setMaterial(&material_);
    }
    void set(const QRectF& r, const QColor& c) {
        auto* v = geometry_.vertexDataAsColoredPoint2D();
        const QPointF corners[4] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
        int i = 0;
        for (int k : {0, 1, 2, 0, 2, 3})
            v[i++].set(float(corners[k].x()), float(corners[k].y()), uchar(c.red()),
                       uchar(c.green()), uchar(c.blue()), 255);
        markDirty(DirtyGeometry | DirtyMaterial);
    }
    SceneTone tone;

private:
    QSGGeometry geometry_;
    SceneSolidMaterial material_;
};

}  // namespace

BackdropOverlay::BackdropOverlay(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
}

void BackdropOverlay::setColor(const QColor& c) {
    if (c == color_) return;
    color_ = c;
    emit changed();
    update();
}

void BackdropOverlay::setDim(double d) {
    if (d == dim_) return;
    dim_ = d;
    emit changed();
    update();
}

// Asks for no repaint here: the level reaches the node's tone at the next update.
void BackdropOverlay::setRestDim(double d) {
    if (d == restDim_) return;
    restDim_ = d;
    emit changed();
}

void BackdropOverlay::set(double& slot, double value) {
    if (slot == value) return;
    slot = value;
    emit changed();
    update();
}

void BackdropOverlay::setVignetteInPage(bool on) {
    if (on == shape_.vignetteInPage) return;
    shape_.vignetteInPage = on;
    emit changed();
    update();
}

void BackdropOverlay::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    // The size goes into the tone as its area, so a move alone changes nothing there.
    if (now.size() != before.size()) {
        emit changed();
        update();
    }
}

SceneTone BackdropOverlay::toneFor(const QQuickItem* item) const {
    SceneTone tone = shape_;
    tone.overlay = true;
    tone.page = color_;
    tone.dim = dim_;
    tone.restDim = restDim_;
    tone.area = size();
    if (item && item != this)
        tone.toOverlay = item->itemTransform(const_cast<BackdropOverlay*>(this), nullptr);
    return tone;
}

QSGNode* BackdropOverlay::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    if (width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    auto* node = static_cast<FillNode*>(old);
    if (!node) node = new FillNode;
    node->tone = toneFor(this);
    node->set(boundingRect(), color_);
    return node;
}

}  // namespace quillarene
