/*
 * Shows one picture so that it covers the item, cropped evenly on both sides. A new source leads
 * through load() and an ImageFetch to onDone(), which stores the picture and sets textureDirty_;
 * updatePaintNode() later uploads it and clears the flag. That method runs in the scene graph's
 * sync step, while the UI thread waits, so it may read the item's fields. Without an overlay a
 * plain image node draws the crop; with one, a mesh node blends the overlay's tone into the
 * picture in the same pass.
 */
#include "ui/images/cover_image.h"

#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGImageNode>
#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/images/image_fetch.h"
#include "ui/scenes/backdrop_overlay.h"
#include "ui/scenes/scene_painter.h"
#include "ui/scenes/scene_tone.h"

namespace quillarene {
namespace {

// Position, texture coordinate, and the overlay's added colour and kept share in full
// precision (eight bits each would be off by a step where the overlay is strong).
struct GradedVertex {
    // Eight floats, 32 bytes without padding, in the order toneAttributes() declares; change both
    // together.
    float x, y, u, v;
    float r, g, b, keep;
};

const QSGGeometry::AttributeSet& toneAttributes() {
    static const QSGGeometry::Attribute attributes[] = {
        QSGGeometry::Attribute::createWithAttributeType(0, 2, QSGGeometry::FloatType,
                                                        QSGGeometry::PositionAttribute),
        QSGGeometry::Attribute::createWithAttributeType(1, 2, QSGGeometry::FloatType,
                                                        QSGGeometry::TexCoordAttribute),
        QSGGeometry::Attribute::createWithAttributeType(2, 4, QSGGeometry::FloatType,
                                                        QSGGeometry::ColorAttribute),
    };
    static const QSGGeometry::AttributeSet set = {3, int(sizeof(GradedVertex)), attributes};
    return set;
}

// The picture with the backdrop's overlay in one pass: the overlay is smooth, so it is worked
// out at the points of a mesh of 64-px cells and interpolated between them.
class TonedImageNode : public QSGGeometryNode {
public:
    TonedImageNode() : geometry_(toneAttributes(), 0) {
        geometry_.setDrawingMode(QSGGeometry::DrawTriangles);
        geometry_.setVertexDataPattern(QSGGeometry::StreamPattern);
        setGeometry(&geometry_);
        setMaterial(&material_);
    }
    void setTexture(QSGTexture* texture) {
        // The node owns the texture and frees the one before it; material_ holds a plain pointer
        // and must be given the new one before the next draw.
        texture_.reset(texture);
        material_.texture = texture;
        material_.setFlag(QSGMaterial::Blending, texture && texture->hasAlphaChannel());
        markDirty(DirtyMaterial);
    }
    // The item's `rect` shows `uv` of the texture; `tone` maps the item into the overlay.
    void set(const QRectF& rect, const QRectF& uv, const SceneTone& tone) {
        bool invertible = false;
        const QTransform toItem = tone.toOverlay.inverted(&invertible);
        // The part of the overlay's area that the item covers, in overlay coordinates; picture
        // outside it is not drawn. A rotation or shear would make mapRect() a mere bounding box,
        // so transforms beyond scaling get an empty mesh.
        const QRectF area = tone.toOverlay.mapRect(rect).intersected(QRectF(QPointF(), tone.area));
        if (!invertible || tone.toOverlay.type() > QTransform::TxScale || area.isEmpty()) {
            geometry_.allocate(0);
            markDirty(DirtyGeometry);
            return;
        }
        // Points along each axis; the gradient's middle stop gets a line of its own.
        auto cuts = [](double from, double to, double mid) {
            std::vector<double> out;
            // run() leaves out its end so that a joint is not doubled; the last point is added
            // once below. From 0 to 300 with mid 100 this gives 0, 50, 100, 150, 200, 250, 300,
            // since each stretch is cut into equal cells of at most 64.
            auto run = [&out](double a, double b) {
                const int n = std::max(1, int(std::ceil((b - a) / 64)));
                for (int i = 0; i < n; ++i) out.push_back(a + (b - a) * i / n);
            };
            if (mid > from && mid < to) {
                run(from, mid);
                run(mid, to);
            } else {
                run(from, to);
            }
            out.push_back(to);
            return out;
        };
        const std::vector<double> xs = cuts(area.left(), area.right(), -1);
        const std::vector<double> ys = cuts(area.top(), area.bottom(), tone.area.height() / 2);
        std::vector<GradedVertex> points;
        points.reserve(xs.size() * ys.size());
        const double d = std::clamp(tone.dim, 0.0, 1.0);
        for (double y : ys)
            for (double x : xs) {
                double keep, add[3];
                tone.at(QPointF(x, y), keep, add);
                const QPointF p = toItem.map(QPointF(x, y));
                const double u = uv.left() + (p.x() - rect.left()) / rect.width() * uv.width();
                const double v = uv.top() + (p.y() - rect.top()) / rect.height() * uv.height();
                // dim lowers the picture's kept share and leaves the added colour alone: keep 0.8
                // with dim 0.25 passes on 0.6.
                points.push_back({float(p.x()), float(p.y()), float(u), float(v), float(add[0]),
                                  float(add[1]), float(add[2]), float(keep * (1 - d))});
            }
        const int nx = int(xs.size()), ny = int(ys.size());
        // Two triangles for each cell, without an index buffer: 5x3 points make 4x2 cells and 48
        // vertices. allocate() may move the buffer, so vertexData() is read after it.
        geometry_.allocate((nx - 1) * (ny - 1) * 6);
        auto* out = static_cast<GradedVertex*>(geometry_.vertexData());
        for (int j = 0; j + 1 < ny; ++j)
            for (int i = 0; i + 1 < nx; ++i) {
                const GradedVertex& a = points[size_t(j * nx + i)];
                const GradedVertex& b = points[size_t(j * nx + i + 1)];
                const GradedVertex& c = points[size_t((j + 1) * nx + i + 1)];
                const GradedVertex& e = points[size_t((j + 1) * nx + i)];
                for (const GradedVertex* q : {&a, &b, &c, &a, &c, &e}) *out++ = *q;
            }
        markDirty(DirtyGeometry);
    }

private:
    QSGGeometry geometry_;
    SceneGradedMaterial material_;
    std::unique_ptr<QSGTexture> texture_;
};

}  // namespace

CoverImage::CoverImage(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

CoverImage::~CoverImage() = default;

void CoverImage::setOverlay(BackdropOverlay* overlay) {
    if (overlay == overlay_) return;
    // Some of these connections are to the item's own signals and would outlive a change of
    // overlay, so they are cut by handle; left in place, they would pile up with each new overlay.
    for (const auto& c : overlayWatch_) disconnect(c);
    overlayWatch_.clear();
    overlay_ = overlay;
    if (overlay_) {
        // The overlay lies still while the picture zooms and pans under it.
        auto again = [this] { update(); };
        overlayWatch_ = {connect(overlay_, &BackdropOverlay::changed, this, again),
                         connect(this, &QQuickItem::xChanged, this, again),
                         connect(this, &QQuickItem::yChanged, this, again),
                         connect(this, &QQuickItem::scaleChanged, this, again)};
    }
    textureDirty_ = true;
    emit overlayChanged();
    update();
}

void CoverImage::setSource(const QUrl& url) {
    if (url == source_) return;
    source_ = url;
    emit sourceChanged();
    // While QML is still setting properties nothing is fetched; componentComplete() starts the
    // load.
    if (isComponentComplete()) load();
}

void CoverImage::componentComplete() {
    QQuickItem::componentComplete();
    load();
}

// In picture pixels: 2000x1000 in a 400x400 box scales by the larger of 0.2 and 0.4, so 1000x1000
// is seen from (500, 0).
QRectF CoverImage::coverRect(QSizeF picture, QSizeF box) {
    if (picture.isEmpty() || box.isEmpty()) return {};
    const double scale = std::max(box.width() / picture.width(), box.height() / picture.height());
    const QSizeF seen(box.width() / scale, box.height() / scale);
    return {QPointF((picture.width() - seen.width()) / 2, (picture.height() - seen.height()) / 2),
            seen};
}

QNetworkAccessManager* CoverImage::network() {
    if (QQmlEngine* engine = qmlEngine(this)) return engine->networkAccessManager();
    if (!ownNetwork_) ownNetwork_ = std::make_unique<QNetworkAccessManager>();
    return ownNetwork_.get();
}

void CoverImage::load() {
    // Dropping the running fetch keeps its late answer from onDone(), which could not tell it from
    // the new one's. With a new source picture_ stays until the answer comes, so the old picture
    // remains on screen while loading.
    fetch_.reset();
    if (source_.isEmpty()) {
        picture_ = QImage();
        sourceSize_ = {};
        textureDirty_ = true;
        emit pictureChanged();
        setStatus(Null);
        update();
        return;
    }
    setStatus(Loading);
    fetch_ = std::make_unique<ImageFetch>(source_, imageBound(), network());
    connect(fetch_.get(), &ImageFetch::done, this, &CoverImage::onDone);
}

void CoverImage::onDone(const DecodedImage& result) {
    // The fetch is done with; it goes once this signal has returned.
    if (fetch_) fetch_.release()->deleteLater();
    picture_ = result.ok() ? result.image : QImage();
    sourceSize_ = result.sourceSize;
    textureDirty_ = true;
    emit pictureChanged();
    update();
    // Status goes last, so a handler of statusChanged() finds the picture already in place.
    // sourceSize_ may be set on failure too, when the header could be read.
    if (result.ok())
        setStatus(Ready);
    else
        setStatus(Error, result.error);
}

void CoverImage::setStatus(Status status, const QString& error) {
    if (status == status_ && error == error_) return;
    status_ = status;
    error_ = error;
    emit statusChanged();
}

void CoverImage::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    if (now.size() != before.size()) update();
}

QSGNode* CoverImage::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    const bool toned = overlay_ != nullptr;
    // tonedNode_ tells which class old has, and the casts below rely on it, so a change of kind
    // needs a new node, which has no texture yet.
    if (picture_.isNull() || width() <= 0 || height() <= 0 || (old && tonedNode_ != toned)) {
        delete old;
        old = nullptr;
        textureDirty_ = true;
        if (picture_.isNull() || width() <= 0 || height() <= 0) return nullptr;
    }
    tonedNode_ = toned;
    const QRectF uvRect = coverRect(picture_.size(), size());
    if (toned) {
        auto* node = static_cast<TonedImageNode*>(old);
        if (!node) node = new TonedImageNode;
        if (textureDirty_) {
            QSGTexture* texture = window()->createTextureFromImage(picture_);
            texture->setFiltering(QSGTexture::Linear);
            node->setTexture(texture);
            textureDirty_ = false;
        }
        const QSizeF px = picture_.size();
        // The mesh wants texture coordinates from 0 to 1, so pixels are divided by the picture's
        // size. It is rebuilt on each update, while the texture is uploaded anew only when
        // textureDirty_ is set.
        node->set(boundingRect(),
                  QRectF(uvRect.x() / px.width(), uvRect.y() / px.height(),
                         uvRect.width() / px.width(), uvRect.height() / px.height()),
                  overlay_->toneFor(this));
        return node;
    }
    auto* node = static_cast<QSGImageNode*>(old);
    if (!node) {
        node = window()->createImageNode();
        node->setFiltering(QSGTexture::Linear);
        // Replacing the texture or deleting the node frees the old one.
        node->setOwnsTexture(true);
        textureDirty_ = true;
    }
    if (textureDirty_) {
        node->setTexture(window()->createTextureFromImage(picture_));
        textureDirty_ = false;
    }
    node->setRect(boundingRect());
    node->setSourceRect(uvRect);
    return node;
}

}  // namespace quillarene
