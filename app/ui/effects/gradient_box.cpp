/*
 * Paints a gradient box into an image and shows it as a texture on a scene graph image node.
 * Setters and size changes set dirty_ and ask for a frame; updatePaintNode() then describes the
 * wanted picture as a BoxLook, and sharedBox() finds a live texture for it or has picture() and
 * paint() make one. Nodes hold shared pointers while the lookup list holds weak ones, so a texture
 * goes when the last node showing it lets go.
 */
#include "ui/effects/gradient_box.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace quillarene {

GradientBox::GradientBox(QQuickItem* parent) : QQuickItem(parent) {
    // Without this flag the scene graph does not call updatePaintNode() and nothing shows.
    setFlag(ItemHasContents);
    setAntialiasing(true);
}

void GradientBox::touch() {
    emit changed();
    dirty_ = true;
    update();
}

void GradientBox::setRadius(double v) {
    if (v == radius_) return;
    radius_ = v;
    touch();
}

void GradientBox::setStartColor(const QColor& c) {
    if (c == start_) return;
    start_ = c;
    touch();
}

void GradientBox::setEndColor(const QColor& c) {
    if (c == end_) return;
    end_ = c;
    touch();
}

void GradientBox::setBorderColor(const QColor& c) {
    if (c == border_) return;
    border_ = c;
    touch();
}

void GradientBox::setBorderWidth(double v) {
    if (v == borderWidth_) return;
    borderWidth_ = v;
    touch();
}

void GradientBox::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A plain move keeps the picture, as the texture is placed relative to the item; a new size
    // needs another one.
    if (newGeometry.size() != oldGeometry.size()) {
        dirty_ = true;
        update();
    }
}

void GradientBox::paint(QPainter* painter) const {
    const QRectF box(0, 0, width(), height());
    if (box.isEmpty()) return;
    painter->setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(box.topRight(), box.bottomLeft());
    fill.setColorAt(0, start_);
    fill.setColorAt(1, end_);
    QPainterPath outline;
    outline.addRoundedRect(box, radius_, radius_);
    painter->fillPath(outline, fill);
    if (borderWidth_ > 0 && border_.alpha() > 0) {
        // Inside the edge: the stroke's centre line runs half a width in.
        const double h = borderWidth_ / 2;
        // With radius 12 and border 2, h is 1: the line runs 1 inside the edge with corner radius
        // 11, so the stroke covers 0 to 2. The max stops the radius going negative when the border
        // is wider than twice the radius.
        const double r = std::max(0.0, radius_ - h);
        QPainterPath edge;
        edge.addRoundedRect(box.adjusted(h, h, -h, -h), r, r);
        painter->strokePath(edge, QPen(border_, borderWidth_));
    }
}

QImage GradientBox::picture(double dpr) const {
    const QSize pixels(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    if (pixels.isEmpty()) return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Set before the painter opens, so paint() can work in item units while the image has dpr
    // times as many pixels.
    image.setDevicePixelRatio(dpr);
    QPainter painter(&image);
    paint(&painter);
    return image;
}

namespace {

// What a box's picture depends on.
struct BoxLook {
    QSizeF size;
    double dpr = 1;
    double radius = 0;
    QRgb start = 0, end = 0, border = 0;
    double borderWidth = 0;
    bool operator==(const BoxLook&) const = default;
};

// Keeps the shared texture alive exactly as long as the node that shows it.
class BoxNode : public QSGNode {
public:
    std::shared_ptr<QSGTexture> texture;
    QSGImageNode* image = nullptr;
};

// The textures boxes of one window show, by look; a texture lives while a node shows it.
std::shared_ptr<QSGTexture> sharedBox(QQuickWindow* window, const BoxLook& look,
                                      const GradientBox& box, bool* painted) {
    struct Entry {
        QQuickWindow* window;
        BoxLook look;
        std::weak_ptr<QSGTexture> texture;
    };
    // One list per thread: it needs no lock, and a texture is handed out on the thread that made
    // it.
    thread_local std::vector<Entry> shared;
    std::erase_if(shared, [](const Entry& e) { return e.texture.expired(); });
    for (const Entry& e : shared) {
        // The window is part of the key because a texture belongs to the scene graph of the window
        // that created it.
        if (e.window != window || !(e.look == look)) continue;
        if (std::shared_ptr<QSGTexture> texture = e.texture.lock()) return texture;
    }
    const QImage image = box.picture(look.dpr);
    if (image.isNull()) return {};
    *painted = true;
    std::shared_ptr<QSGTexture> texture(window->createTextureFromImage(image));
    shared.push_back({window, look, texture});
    return texture;
}

}  // namespace

QSGNode* GradientBox::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<BoxNode*>(old);
    // A clean item without a node still goes on, since the scene graph may have dropped the old
    // node and needs a new one.
    if (!dirty_ && node) return node;
    dirty_ = false;
    QQuickWindow* win = window();
    const double dpr = win ? win->effectiveDevicePixelRatio() : 1.0;
    const BoxLook look{size(),         dpr,         radius_, start_.rgba(), end_.rgba(),
                       border_.rgba(), borderWidth_};
    bool painted = false;
    std::shared_ptr<QSGTexture> texture = win ? sharedBox(win, look, *this, &painted) : nullptr;
    if (painted) ++paints_;
    if (!texture) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = new BoxNode;
        node->image = win->createImageNode();
        node->appendChildNode(node->image);
    }
    const QSize pixels = texture->textureSize();
    node->image->setTexture(texture.get());
    // The rect comes from the texture, not the item, to keep one texel on one device pixel: a
    // width of 10.3 at dpr 1.5 is 15.45, rounded up to 16 texels and drawn 10.67 wide.
    node->image->setRect(QRectF(0, 0, pixels.width() / dpr, pixels.height() / dpr));
    node->image->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
    // Comes after setTexture(): this may free the previous texture, which the image node must no
    // longer point to by then.
    node->texture = std::move(texture);
    return node;
}

}  // namespace quillarene
