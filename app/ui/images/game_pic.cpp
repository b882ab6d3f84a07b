/*
 * Steps through a list of picture addresses until one loads, and draws a loaded picture's texture
 * with as little blending as its marking allows. The setters of GamePicState lead to update(),
 * which settles at once for an unshaped chain and through one queued call for a shaped one.
 * settle() builds the source text from the current address, width and shape, and failed(), called
 * with that text, moves on to the next address. ShapedPicture works on its own: each paint takes
 * the texture from its source item and has PictureNode lay it out as a cross and four corners.
 */
#include "ui/images/game_pic.h"

#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGTextureMaterial>
#include <QSGTextureProvider>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "ui/images/agent_images.h"
#include "ui/images/picture_shape.h"

namespace quillarene {
namespace {

// A picture that arrives within this after its source was set was in memory already.
constexpr qint64 kAtOnceMs = 40;

}  // namespace

// The clock has to run from the start, since arrivedAtOnce() may be asked before a first source is
// set.
GamePicState::GamePicState(QObject* parent) : QObject(parent) { since_.start(); }

void GamePicState::setArtLibrary(ArtSlideSource* library) {
    if (library_ == library) return;
    library_ = library;
    update();
}

// An equal list keeps the current index, so setting it again does not retry addresses that have
// already failed.
void GamePicState::setUrls(const QStringList& urls) {
    if (urls == urls_) return;
    urls_ = urls;
    index_ = 0;
    update();
}

// The width is part of the source text, so a new width asks for the same address again; the index
// stays.
void GamePicState::setDecodeWidth(int width) {
    if (width == width_) return;
    width_ = width;
    update();
}

void GamePicState::setShaped(bool on) {
    if (on == shaped_) return;
    shaped_ = on;
    update();
}

void GamePicState::setShape(const QString& shape) {
    if (shape == shape_) return;
    shape_ = shape;
    update();
}

void GamePicState::componentComplete() {
    complete_ = true;
    update();
}

// Sizes are scaled to device pixels, with the radius first held to half the shorter side. A 100 x
// 40 box with radius 30 at dpr 2 gives 200 x 80 and min(30, 50, 20) * 2 = 40.
QString GamePicState::shapeFor(double width, double height, double dpr, double radius,
                               double shadeHeight, double shadeAlpha, double borderWidth,
                               const QColor& border, bool top) const {
    // Written as a negation so that NaN falls back to 1 as well.
    if (!(dpr > 0)) dpr = 1;
    const int w = int(std::lround(width * dpr));
    const int h = int(std::lround(height * dpr));
    // A box can also vanish by rounding: 0.2 wide at dpr 2 is 0.4, which rounds to 0. The empty
    // text then keeps a shaped chain's source empty.
    if (w <= 0 || h <= 0) return {};
    PictureShape shape;
    shape.box = QSize(w, h);
    shape.radius = std::max(0.0, std::min({radius, width / 2, height / 2})) * dpr;
    shape.shadeHeight = std::max(0.0, shadeHeight) * dpr;
    shape.shadeAlpha = std::clamp(shadeAlpha, 0.0, 1.0);
    shape.borderWidth = std::max(0.0, borderWidth) * dpr;
    shape.border = border;
    shape.top = top;
    // The text is read back before it is handed out, so values that fromText refuses end as an
    // empty shape.
    if (!PictureShape::fromText(shape.toText())) return {};
    return shape.toText();
}

void GamePicState::update() {
    if (!shaped_) {
        settle();
        return;
    }
    // While one call is queued, further changes need none of their own: settle() reads the fields
    // when it runs.
    if (!complete_ || settling_) return;
    settling_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared first, so that a change made by a sourceChanged handler during settle() can
            // queue another round.
            settling_ = false;
            settle();
        },
        Qt::QueuedConnection);
}

// Leaves the source empty when a shaped chain has no shape or the index has passed the last
// address.
void GamePicState::settle() {
    QString next;
    if (shaped_ && shape_.isEmpty()) {
        // No box yet: nothing to ask for.
    } else if (index_ < urls_.size()) {
        const QString& address = urls_[index_];
        QString file;
        if (library_) {
            const std::optional<QUrl> resolved = library_->imageFor(address);
            // Only a local file counts as a cached copy; with any other answer the file stays
            // empty and the address goes on without one.
            if (resolved && resolved->isLocalFile()) file = resolved->toLocalFile();
        }
        next = ImageStore::sourceFor(address, file, width_, shaped_ ? shape_ : QString());
    }
    if (next == source_) return;
    source_ = next;
    // Restarted before the signal, so a handler that asks arrivedAtOnce() measures from this
    // source and not the previous one.
    since_.restart();
    emit sourceChanged();
}

void GamePicState::failed(const QString& source) {
    if (source.isEmpty() || source != source_) return;
    QPointer<GamePicState> self(this);
    const QString tried = source;
    QTimer::singleShot(0, this, [self, tried] {
        // The source may have changed while this step waited; stepping anyway would skip an
        // address of the new list untried.
        if (!self || self->source_ != tried) return;
        ++self->index_;
        self->update();
        // A shaped chain's settle() is still queued here, so this signal is what announces the
        // change of index and exhausted straight away.
        if (self->exhausted()) emit self->sourceChanged();
    });
}

bool GamePicState::arrivedAtOnce() const { return since_.elapsed() < kAtOnceMs; }

// The qualified name reaches the free function; unqualified, the call would find this method
// again.
QVector4D GamePicState::coverCrop(double pw, double ph, double bw, double bh, bool top) const {
    return quillarene::coverCrop(pw, ph, bw, bh, top);
}

namespace {

// The picture's two parts: the inner cross (all but the corner squares) and the corners.
class PictureNode : public QSGNode {
public:
    // Each quad takes 4 vertices and 6 indices: three quads for the cross (12, 18) and four for
    // the corners (16, 24). set() has to fill exactly these counts.
    PictureNode()
        : inner_(QSGGeometry::defaultAttributes_TexturedPoint2D(), 12, 18),
          corners_(QSGGeometry::defaultAttributes_TexturedPoint2D(), 16, 24) {
        for (auto [node, geometry, material] :
             {std::tuple{&innerNode_, &inner_, &innerMaterial_},
              std::tuple{&cornerNode_, &corners_, &cornerMaterial_}}) {
            geometry->setDrawingMode(QSGGeometry::DrawTriangles);
            // The child nodes are fields of this object, so the parent must not delete them as it
            // would heap nodes.
            node->setFlag(QSGNode::OwnedByParent, false);
            node->setGeometry(geometry);
            node->setMaterial(material);
            appendChildNode(node);
        }
        cornerMaterial_.setFlag(QSGMaterial::Blending, true);
    }
    ~PictureNode() override { removeAllChildNodes(); }

    // Lays the parts over `box` (item pixels) for `texture`, whose corner squares are
    // `cornerX` x `cornerY` item pixels.
    void set(QSGTexture* texture, const QRectF& box, double cornerX, double cornerY, bool opaque,
             bool smooth) {
        // The texture may be a part of a larger atlas, so coordinates are mapped into its own
        // rectangle there.
        const QRectF sub = texture->normalizedTextureSubRect();
        const double w = box.width(), h = box.height();
        // Held to half the box, so opposite corners cannot overlap and the cross gets no negative
        // sizes.
        const double cx = std::min(cornerX, w / 2), cy = std::min(cornerY, h / 2);
        auto quads = [&](QSGGeometry& g, std::initializer_list<QRectF> rects) {
            auto* v = g.vertexDataAsTexturedPoint2D();
            quint16* index = g.indexDataAsUShort();
            quint16 n = 0;
            for (const QRectF& r : rects) {
                auto tx = [&](double x) { return float(sub.x() + sub.width() * (x / w)); };
                auto ty = [&](double y) { return float(sub.y() + sub.height() * (y / h)); };
                const float x0 = float(box.x() + r.left()), x1 = float(box.x() + r.right());
                const float y0 = float(box.y() + r.top()), y1 = float(box.y() + r.bottom());
                v[n + 0].set(x0, y0, tx(r.left()), ty(r.top()));
                v[n + 1].set(x1, y0, tx(r.right()), ty(r.top()));
                v[n + 2].set(x0, y1, tx(r.left()), ty(r.bottom()));
                v[n + 3].set(x1, y1, tx(r.right()), ty(r.bottom()));
                // Two triangles that share the diagonal from the top right to the bottom left
                // vertex.
                for (quint16 i : {0, 1, 2, 1, 3, 2}) *index++ = quint16(n + i);
                n += 4;
            }
        };
        // The full-height middle, then the left and right strips between the corners. A 100 x 60
        // box with 11 x 11 corners gives 78 x 60 and twice 11 x 38.
        quads(inner_, {QRectF(cx, 0, w - 2 * cx, h), QRectF(0, cy, cx, h - 2 * cy),
                       QRectF(w - cx, cy, cx, h - 2 * cy)});
        quads(corners_, {QRectF(0, 0, cx, cy), QRectF(w - cx, 0, cx, cy), QRectF(0, h - cy, cx, cy),
                         QRectF(w - cx, h - cy, cx, cy)});
        // The vertices were rewritten in place, which the scene graph notices only when told.
        innerNode_.markDirty(QSGNode::DirtyGeometry);
        cornerNode_.markDirty(QSGNode::DirtyGeometry);
        const QSGTexture::Filtering filter = smooth ? QSGTexture::Linear : QSGTexture::Nearest;
        // Blending must be the opposite of opaque, so equal values mean the flag is out of date.
        // Checking the inner material is enough for texture and filter, as both materials get
        // these together.
        if (innerMaterial_.texture() != texture ||
            bool(innerMaterial_.flags() & QSGMaterial::Blending) == opaque ||
            innerMaterial_.filtering() != filter) {
            for (QSGTextureMaterial* m : {&innerMaterial_, &cornerMaterial_}) {
                m->setTexture(texture);
                m->setFiltering(filter);
            }
            innerMaterial_.setFlag(QSGMaterial::Blending, !opaque);
            innerNode_.markDirty(QSGNode::DirtyMaterial);
            cornerNode_.markDirty(QSGNode::DirtyMaterial);
        }
    }

private:
    QSGGeometry inner_;
    QSGGeometry corners_;
    QSGTextureMaterial innerMaterial_;
    QSGTextureMaterial cornerMaterial_;
    QSGGeometryNode innerNode_;
    QSGGeometryNode cornerNode_;
};

}  // namespace

ShapedPicture::ShapedPicture(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
    connect(this, &QQuickItem::smoothChanged, this, &QQuickItem::update);
}

void ShapedPicture::setSource(QQuickItem* source) {
    if (source_ == source) return;
    source_ = source;
    emit sourceChanged();
    update();
}

void ShapedPicture::setRadius(double radius) {
    if (radius_ == radius) return;
    radius_ = radius;
    emit radiusChanged();
    update();
}

void ShapedPicture::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The vertices are in item coordinates, so a mere move needs no new layout.
    if (newGeometry.size() != oldGeometry.size()) update();
}

// Runs during scene graph synchronisation. The node passed in is either reused or deleted here,
// and a null return leaves the item without one.
QSGNode* ShapedPicture::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QSGTextureProvider* provider =
        source_ && source_->isTextureProvider() ? source_->textureProvider() : nullptr;
    if (provider != watched_) {
        if (watched_) disconnect(watched_, nullptr, this, nullptr);
        watched_ = provider;
        // The source's texture is set on the render thread; the next frame takes it.
        if (provider)
            connect(provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update,
                    Qt::QueuedConnection);
    }
    QSGTexture* texture = provider ? provider->texture() : nullptr;
    // The connection above stays in place, so a texture that arrives later brings the item back
    // here.
    if (!texture || width() <= 0 || height() <= 0 || texture->textureSize().isEmpty()) {
        delete old;
        drewOpaque_ = false;
        return nullptr;
    }
    auto* node = static_cast<PictureNode*>(old);
    if (!node) node = new PictureNode;
    // The corner squares in texels, one texel wider than the shaped corner: pixels there may
    // see through, none outside them (PictureShape checked that when it marked the picture).
    const QSize texels = texture->textureSize();
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const double r =
        std::max(0.0, std::min({radius_ * dpr, texels.width() / 2.0, texels.height() / 2.0}));
    // With radius 8 at dpr 1.5 the corner is 12 texels and the side 13. For a 300 texel texture
    // over 200 item pixels, the node gets 13 / 300 * 200, about 8.7.
    const double side = std::ceil(r) + 1;
    // A texture without the mark reads as false, and the inner part is then blended too.
    const bool opaque = texture->property(kOpaqueInsideMark).toBool();
    node->set(texture, QRectF(0, 0, width(), height()), side / texels.width() * width(),
              side / texels.height() * height(), opaque, smooth());
    drewOpaque_ = opaque;
    return node;
}

}  // namespace quillarene
