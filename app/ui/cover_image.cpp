/*
 * Shows a picture from a url so that it fills the item, cropped evenly at the centre. A new source
 * starts a fetch, the fetch's result replaces the picture and marks the texture stale, and the
 * next updatePaintNode uploads it. Painting uses a plain image node, or, while an overlay is set,
 * a node whose material also mixes in the overlay's tone. The flag textureDirty_ links the two
 * sides: whoever changes the picture or drops the node sets it, and the upload clears it.
 */
#include "ui/cover_image.h"

#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGImageNode>

#include "ui/backdrop_overlay.h"
#include "ui/image_fetch.h"
#include "ui/scene_painter.h"
#include "ui/scene_tone.h"

namespace quillarene {
namespace {

// The order, types and stride must match SceneVertex, since the node writes its vertices through
// that struct.
const QSGGeometry::AttributeSet& toneAttributes() {
    static const QSGGeometry::Attribute attributes[] = {
        QSGGeometry::Attribute::createWithAttributeType(0, 2, QSGGeometry::FloatType,
                                                        QSGGeometry::PositionAttribute),
        QSGGeometry::Attribute::createWithAttributeType(1, 2, QSGGeometry::FloatType,
                                                        QSGGeometry::TexCoordAttribute),
        QSGGeometry::Attribute::createWithAttributeType(2, 4, QSGGeometry::UnsignedByteType,
                                                        QSGGeometry::ColorAttribute),
    };
    static const QSGGeometry::AttributeSet set = {3, int(sizeof(SceneVertex)), attributes};
    return set;
}

// The picture with the backdrop's overlay worked out in its shader, in one pass.
class TonedImageNode : public QSGGeometryNode {
public:
    // Six vertices make two separate triangles, so no index buffer is needed.
    TonedImageNode() : geometry_(toneAttributes(), 6) {
        geometry_.setDrawingMode(QSGGeometry::DrawTriangles);
        setGeometry(&geometry_);
        // The material reads the tone through this pointer, so assigning the public tone is
        // enough, as long as the material is marked dirty afterwards.
        material_.tone = &tone;
        setMaterial(&material_);
    }
    // Takes ownership of the texture and frees the one before. A picture without an alpha channel
    // is drawn with blending off.
    void setTexture(QSGTexture* texture) {
        texture_.reset(texture);
        material_.texture = texture;
        material_.setFlag(QSGMaterial::Blending, texture && texture->hasAlphaChannel());
        markDirty(DirtyMaterial);
    }
    QSGTexture* texture() const { return texture_.get(); }
    void set(const QRectF& rect, const QRectF& uv) {
        auto* v = static_cast<SceneVertex*>(geometry_.vertexData());
        const QPointF p[4] = {rect.topLeft(), rect.topRight(), rect.bottomRight(),
                              rect.bottomLeft()};
        const QPointF t[4] = {uv.topLeft(), uv.topRight(), uv.bottomRight(), uv.bottomLeft()};
        int i = 0;
        // Corners run clockwise from the top left, and both triangles share the diagonal from
        // corner 0 to corner 2.
        for (int k : {0, 1, 2, 0, 2, 3})
            v[i++] = SceneVertex{float(p[k].x()),
                                 float(p[k].y()),
                                 float(t[k].x()),
                                 float(t[k].y()),
                                 255,
                                 255,
                                 255,
                                 255};
        // The material is marked too because the caller changes the tone just before this call.
        markDirty(DirtyGeometry | DirtyMaterial);
    }
    SceneTone tone;

private:
    QSGGeometry geometry_;
    SceneTextureMaterial material_;
    std::unique_ptr<QSGTexture> texture_;
};

}  // namespace

// Without this flag the scene graph would not call updatePaintNode.
CoverImage::CoverImage(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

CoverImage::~CoverImage() = default;

void CoverImage::setOverlay(BackdropOverlay* overlay) {
    if (overlay == overlay_) return;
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

// A url set while QML is still creating the item is only stored; componentComplete then starts a
// single fetch for it.
void CoverImage::setSource(const QUrl& url) {
    if (url == source_) return;
    source_ = url;
    emit sourceChanged();
    if (isComponentComplete()) load();
}

void CoverImage::componentComplete() {
    QQuickItem::componentComplete();
    load();
}

// Returns the part of the picture, in picture pixels, that fills the box with its aspect kept. A
// 1000 x 500 picture in a 200 x 200 box has scale max(0.2, 0.4) = 0.4, so 500 x 500 pixels are
// seen, starting at (250, 0). An empty size gives an empty rect and avoids dividing by zero.
QRectF CoverImage::coverRect(QSizeF picture, QSizeF box) {
    if (picture.isEmpty() || box.isEmpty()) return {};
    const double scale = std::max(box.width() / picture.width(), box.height() / picture.height());
    const QSizeF seen(box.width() / scale, box.height() / scale);
    return {QPointF((picture.width() - seen.width()) / 2, (picture.height() - seen.height()) / 2),
            seen};
}

// Inside QML the engine's manager is shared; an item without an engine makes its own on first use
// and keeps it.
QNetworkAccessManager* CoverImage::network() {
    if (QQmlEngine* engine = qmlEngine(this)) return engine->networkAccessManager();
    if (!ownNetwork_) ownNetwork_ = std::make_unique<QNetworkAccessManager>();
    return ownNetwork_.get();
}

void CoverImage::load() {
    // Destroying the running fetch also drops its connection, so a late result for the old url
    // cannot reach onDone.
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
    // A failed fetch clears the picture that was shown before.
    picture_ = result.ok() ? result.image : QImage();
    sourceSize_ = result.sourceSize;
    textureDirty_ = true;
    emit pictureChanged();
    update();
    // The status comes last, so a handler of statusChanged already finds the new picture and its
    // size.
    if (result.ok())
        setStatus(Ready);
    else
        setStatus(Error, result.error);
}

void CoverImage::setStatus(Status status, const QString& error) {
    // A second failure with a different text still counts as a change.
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
    // The two node classes are unrelated, and tonedNode_ records which one the old pointer really
    // is. When the overlay comes or goes, the old node has to be deleted, or the static_cast below
    // would treat it as the wrong class. Its texture goes with it, hence the dirty flag.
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
        // Worked out on each paint, because the tone depends on where the picture lies under the
        // overlay.
        node->tone = overlay_->toneFor(this);
        // The shader takes texture coordinates from 0 to 1, so the pixel rect is divided by the
        // picture's size: (250, 0, 500, 500) of 1000 x 500 becomes (0.25, 0, 0.5, 1).
        node->set(boundingRect(),
                  QRectF(uvRect.x() / px.width(), uvRect.y() / px.height(),
                         uvRect.width() / px.width(), uvRect.height() / px.height()));
        return node;
    }
    auto* node = static_cast<QSGImageNode*>(old);
    if (!node) {
        node = window()->createImageNode();
        node->setFiltering(QSGTexture::Linear);
        // The node then frees its texture when it gets another one or is deleted.
        node->setOwnsTexture(true);
        textureDirty_ = true;
    }
    if (textureDirty_) {
        node->setTexture(window()->createTextureFromImage(picture_));
        textureDirty_ = false;
    }
    node->setRect(boundingRect());
    // Unlike the toned node, this one takes the rect in picture pixels.
    node->setSourceRect(uvRect);
    return node;
}

}  // namespace quillarene
