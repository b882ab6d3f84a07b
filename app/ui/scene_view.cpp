/*
 * Shows animated scenes as a Qt Quick item, turning a painter's draw list into scene-graph nodes.
 * A SceneSet builds its painters on one shared clock; a view without a set builds its own painter
 * for the current scene. Each clock tick leads to refresh(), which samples the time into t_ and
 * asks for an update, and updatePaintNode() then bakes textures, lets the painter fill frame_ and
 * matches nodes to its batches. Still layers and sprites are kept until the painter or size
 * changes, live layers are baked anew each time.
 */
#include "ui/scene_view.h"

#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGMaterial>
#include <QSGMaterialShader>
#include <QSGTexture>
#include <QSGTextureMaterial>
#include <QSGVertexColorMaterial>
#include <cstring>

#include "ui/scene_clock.h"

namespace quillarene {

// ---- SceneSet --------------------------------------------------------------------------------

SceneSet::SceneSet(Clock& clock, QObject* parent)
    : QObject(parent), clock_(std::make_unique<SceneClock>(clock)) {
    // Painters are built up front with the set's clock, so views sharing the set also share
    // painters.
    for (int i = 0; i < kSceneCount; ++i) painters_[i] = kScenes[i].build(clock_.get());
}

SceneSet::~SceneSet() = default;

QString SceneSet::name(int i) const { return QString::fromLatin1(kScenes[sceneIndex(i)].name); }

// Stops the ticks only; the clock object stays, so painters and views may still ask it for the
// time.
void SceneSet::dispose() { clock_->dispose(); }

// ---- Scene-graph pieces ----------------------------------------------------------------------

namespace {

// A texture times the vertex colour (premultiplied), for still layers and sprites.
class SceneTextureMaterial : public QSGMaterial {
public:
    // The kit's shaders are baked without the batchable variant; a view has only a few
    // nodes, so the renderer need not merge them.
    SceneTextureMaterial() { setFlag(RequiresFullMatrix); }
    QSGMaterialType* type() const override {
        static QSGMaterialType kind;
        return &kind;
    }
    // Defined further down, because the shader class must be complete there and itself casts to
    // this material.
    QSGMaterialShader* createShader(QSGRendererInterface::RenderMode) const override;
    int compare(const QSGMaterial* other) const override {
        const auto* o = static_cast<const SceneTextureMaterial*>(other);
        if (texture == o->texture) return 0;
        return texture < o->texture ? -1 : 1;
    }
    // Borrowed: the root node's Baked entry owns the texture, and fill() replaces this pointer
    // when the entry changes.
    QSGTexture* texture = nullptr;
};

// Both scene shaders take the same uniforms: the combined matrix, then the opacity.
class SceneShader : public QSGMaterialShader {
public:
    explicit SceneShader(const QString& name) {
        setShaderFileName(VertexStage,
                          QStringLiteral(":/shaders/") + name + QStringLiteral(".vert.qsb"));
        setShaderFileName(FragmentStage,
                          QStringLiteral(":/shaders/") + name + QStringLiteral(".frag.qsb"));
    }
    // Matrix and opacity are the only uniforms, so a switch of material alone writes nothing and
    // the result tells whether the buffer changed.
    bool updateUniformData(RenderState& state, QSGMaterial*, QSGMaterial*) override {
        QByteArray* buf = state.uniformData();
        bool changed = false;
        if (state.isMatrixDirty()) {
            const QMatrix4x4 m = state.combinedMatrix();
            // Sixteen floats fill bytes 0 to 63, which puts the opacity at 64. QMatrix4x4 stores
            // its data by column, as the shader's mat4 expects.
            std::memcpy(buf->data(), m.constData(), 64);
            changed = true;
        }
        if (state.isOpacityDirty()) {
            const float opacity = state.opacity();
            std::memcpy(buf->data() + 64, &opacity, 4);
            changed = true;
        }
        return changed;
    }
};

class SceneTextureShader : public SceneShader {
public:
    SceneTextureShader() : SceneShader(QStringLiteral("scene_texture")) {}
    void updateSampledImage(RenderState& state, int binding, QSGTexture** texture, QSGMaterial* now,
                            QSGMaterial*) override {
        // Binding 1 is the only sampler filled here; other bindings are left untouched.
        if (binding != 1) return;
        auto* m = static_cast<SceneTextureMaterial*>(now);
        if (m->texture)
            m->texture->commitTextureOperations(state.rhi(), state.resourceUpdateBatch());
        *texture = m->texture;
    }
};

QSGMaterialShader* SceneTextureMaterial::createShader(QSGRendererInterface::RenderMode) const {
    return new SceneTextureShader;
}

// Boxes and capsules that cover themselves (shaders/scene_shape.*).
class SceneShapeMaterial : public QSGMaterial {
public:
    SceneShapeMaterial() { setFlag(Blending | RequiresFullMatrix); }
    QSGMaterialType* type() const override {
        static QSGMaterialType kind;
        return &kind;
    }
    QSGMaterialShader* createShader(QSGRendererInterface::RenderMode) const override;
    // The material has no state of its own, since all that differs between shapes is in the
    // vertices, so any two are equal.
    int compare(const QSGMaterial*) const override { return 0; }
};

class SceneShapeShader : public SceneShader {
public:
    SceneShapeShader() : SceneShader(QStringLiteral("scene_shape")) {}
};

QSGMaterialShader* SceneShapeMaterial::createShader(QSGRendererInterface::RenderMode) const {
    return new SceneShapeShader;
}

// fill() copies SceneShapeVertex structs byte for byte, so the order and types here must match its
// fields: 8 + 8 + 16 + 4 + 4 = 40 bytes. Both tables are static because the geometry keeps
// referring to them instead of copying.
const QSGGeometry::AttributeSet& shapeAttributes() {
    static const QSGGeometry::Attribute attributes[] = {
        QSGGeometry::Attribute::createWithAttributeType(0, 2, QSGGeometry::FloatType,
                                                        QSGGeometry::PositionAttribute),
        QSGGeometry::Attribute::createWithAttributeType(1, 2, QSGGeometry::FloatType,
                                                        QSGGeometry::TexCoordAttribute),
        QSGGeometry::Attribute::createWithAttributeType(2, 4, QSGGeometry::FloatType,
                                                        QSGGeometry::TexCoord1Attribute),
        QSGGeometry::Attribute::createWithAttributeType(3, 4, QSGGeometry::UnsignedByteType,
                                                        QSGGeometry::ColorAttribute),
        QSGGeometry::Attribute::createWithAttributeType(4, 4, QSGGeometry::UnsignedByteType,
                                                        QSGGeometry::TexCoord2Attribute),
    };
    static const QSGGeometry::AttributeSet set = {5, int(sizeof(SceneShapeVertex)), attributes};
    return set;
}

// The same rule binds this table to SceneVertex: two floats of position, two of texture coordinate
// and four colour bytes, 20 bytes in all.
const QSGGeometry::AttributeSet& texturedAttributes() {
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

// One batch of the draw list as a node; it keeps its geometry between frames.
class BatchNode : public QSGGeometryNode {
public:
    // Source and plain fix the vertex layout and material for the node's whole life, so
    // updatePaintNode() makes a new node when either differs.
    BatchNode(SceneBatch::Source source, bool plain)
        : source_(source),
          plain_(plain),
          geometry_(
              plain ? QSGGeometry::defaultAttributes_TexturedPoint2D() : attributesFor(source), 0) {
        geometry_.setDrawingMode(QSGGeometry::DrawTriangles);
        geometry_.setVertexDataPattern(QSGGeometry::StreamPattern);
        // Geometry and materials are members, and the node's ownership flags stay unset so that
        // QSGGeometryNode does not delete them.
        setGeometry(&geometry_);
        opaque_.setFiltering(QSGTexture::Linear);
        if (plain)
            setMaterial(&opaque_);
        else if (source == SceneBatch::Source::Solid)
            setMaterial(&solid_);
        else if (source == SceneBatch::Source::Shape)
            setMaterial(&shape_);
        else
            setMaterial(&textured_);
    }
    SceneBatch::Source source() const { return source_; }
    bool plain() const { return plain_; }

    // The layout chosen here must be the one that fill() writes for the same source.
    static const QSGGeometry::AttributeSet& attributesFor(SceneBatch::Source source) {
        if (source == SceneBatch::Source::Solid)
            return QSGGeometry::defaultAttributes_ColoredPoint2D();
        return source == SceneBatch::Source::Shape ? shapeAttributes() : texturedAttributes();
    }

    void fill(const SceneBatch& batch, QSGTexture* texture, bool blend) {
        const int count =
            int(source_ == SceneBatch::Source::Shape ? batch.shapes.size() : batch.vertices.size());
        // Reallocating drops the old vertices, which does no harm as each branch below rewrites
        // all of them.
        if (geometry_.vertexCount() != count) geometry_.allocate(count);
        if (plain_) {
            auto* out = geometry_.vertexDataAsTexturedPoint2D();
            for (int i = 0; i < count; ++i) {
                const SceneVertex& v = batch.vertices[i];
                // The vertex colour is dropped, because the opaque material has no use for it: a
                // plain layer is drawn at full strength whatever r, g, b and a say.
                out[i].set(v.x, v.y, v.u, v.v);
            }
            if (source_ == SceneBatch::Source::Live || opaque_.texture() != texture) {
                opaque_.setTexture(texture);
                markDirty(DirtyMaterial);
            }
        } else if (source_ == SceneBatch::Source::Shape) {
            std::memcpy(geometry_.vertexData(), batch.shapes.data(),
                        size_t(count) * sizeof(SceneShapeVertex));
        } else if (source_ == SceneBatch::Source::Solid) {
            auto* out = geometry_.vertexDataAsColoredPoint2D();
            for (int i = 0; i < count; ++i) {
                const SceneVertex& v = batch.vertices[i];
                out[i].set(v.x, v.y, v.r, v.g, v.b, v.a);
            }
        } else {
            std::memcpy(geometry_.vertexData(), batch.vertices.data(),
                        size_t(count) * sizeof(SceneVertex));
            // A live layer's texture is new on every frame (and may reuse an old address).
            if (source_ == SceneBatch::Source::Live || textured_.texture != texture ||
                bool(textured_.flags() & QSGMaterial::Blending) != blend) {
                // A change of blending alone also has to mark the material dirty, since the
                // renderer treats opaque and blended nodes differently.
                textured_.texture = texture;
                textured_.setFlag(QSGMaterial::Blending, blend);
                markDirty(DirtyMaterial);
            }
        }
        // Marked on every call, because the vertices were rewritten even if their count and the
        // texture stayed the same.
        markDirty(DirtyGeometry);
    }

private:
    SceneBatch::Source source_;
    bool plain_;
    QSGGeometry geometry_;
    // Each node carries all four materials, but only the one attached in the constructor is drawn
    // with.
    QSGOpaqueTextureMaterial opaque_;
    QSGVertexColorMaterial solid_;
    SceneShapeMaterial shape_;
    SceneTextureMaterial textured_;
};

// The view's root: owns the textures baked for one painter at one size, so they go with the
// scene graph (and on its thread).
class SceneRootNode : public QSGNode {
public:
    // The opaque flag is kept with the texture so that choosing the blending needs no second scan
    // of the pixels.
    struct Baked {
        std::unique_ptr<QSGTexture> texture;
        bool opaque = false;
    };
    // Painter and size together say what the textures below were baked for; a change in either
    // throws them away.
    const ScenePainter* painter = nullptr;
    QSizeF size;
    // A batch's index points straight into the vector for its source, so entries must stay in the
    // painter's order.
    std::vector<Baked> stills, sprites, lives;
    std::vector<QImage> liveImages;  // repainted in place every frame
    // Kept because setTextures() needs these on every frame, while the pictures are dropped after
    // the upload.
    std::vector<SceneFrame::TextureInfo> stillInfo, spriteInfo;
};

// One pixel of alpha 254 is enough to answer false. Pixels are read as QRgb, so an image with an
// alpha channel must be in a 32-bit ARGB format.
bool fullyOpaque(const QImage& image) {
    if (!image.hasAlphaChannel()) return true;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255) return false;
    }
    return true;
}

}  // namespace

// ---- SceneView -------------------------------------------------------------------------------

SceneView::SceneView(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

SceneView::~SceneView() = default;

void SceneView::setScenes(SceneSet* set) {
    if (scenes_ == set) return;
    scenes_ = set;
    // The set may bring another clock, so the tick connection is made again before listeners hear
    // of the change.
    follow();
    emit scenesChanged();
    emit clockChanged();
}

// A clock set on the view wins over the set's. With neither the result is null, and refresh()
// draws the scene at time 0.
SceneClock* SceneView::clock() const {
    if (clock_) return clock_;
    return scenes_ ? scenes_->clock() : nullptr;
}

void SceneView::setClock(SceneClock* clock) {
    if (clock_ == clock) return;
    clock_ = clock;
    // The view's own painter was built with the old clock; dropping it makes refresh(), called
    // through follow(), build one with the new clock.
    own_.reset();
    follow();
    emit clockChanged();
}

void SceneView::setScene(int index) {
    // Mapped before the comparison, so a raw index that lands on the current scene counts as no
    // change.
    index = sceneIndex(index);
    if (scene_ == index) return;
    scene_ = index;
    refresh();
    emit sceneChanged();
}

const ScenePainter* SceneView::painter() const {
    if (scenes_) return &scenes_->painter(scene_);
    // An own painter built for another scene does not count; refresh() replaces it before the next
    // update.
    return own_ && ownScene_ == scene_ ? own_.get() : nullptr;
}

bool SceneView::shown() const {
    if (!window() || !isVisible()) return false;
    // isVisible() already takes the ancestors into account, but opacity() is the item's own value,
    // so a parent at 0 is found only by climbing.
    for (const QQuickItem* item = this; item; item = item->parentItem())
        if (item->opacity() <= 0) return false;
    return true;
}

void SceneView::follow() {
    // Dropped first, so that a view never ticks from two clocks at once.
    disconnect(tickConnection_);
    if (SceneClock* c = clock())
        tickConnection_ = connect(c, &SceneClock::ticked, this, &SceneView::tick);
    refresh();
}

void SceneView::tick() {
    // Hidden views skip the work. Time is read from the clock rather than counted in ticks, so a
    // view shown again goes straight to the current moment.
    if (!shown()) return;
    refresh();
}

// Builds the view's own painter on demand and fixes one time value for the whole next frame. Both
// happen even while hidden; only the update request waits until the view is shown.
void SceneView::refresh() {
    if (!scenes_ && (!own_ || ownScene_ != scene_)) {
        own_ = kScenes[scene_].build(clock());
        ownScene_ = scene_;
    }
    const SceneClock* c = clock();
    t_ = c ? c->seconds() : 0.0;
    if (shown()) update();
}

void SceneView::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    // A mere move needs no new frame, as the item's transform carries it.
    if (now.size() != before.size()) refresh();
}

void SceneView::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    // refresh() asks for no update while hidden, so becoming visible, entering a window or leaving
    // opacity 0 must ask for one.
    if ((change == ItemVisibleHasChanged && data.boolValue) ||
        (change == ItemSceneChange && data.window) ||
        (change == ItemOpacityHasChanged && data.realValue > 0))
        refresh();
}

void SceneView::releaseResources() {}

// Runs on the render thread while the GUI thread is blocked, which is why t_, frame_ and the
// painter can be used without a lock.
QSGNode* SceneView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    const ScenePainter* p = painter();
    const QSizeF area = size();
    if (!p || area.width() < 1 || area.height() < 1 || !window()) {
        // Deleting the root also frees its textures and batch nodes; returning null tells Qt Quick
        // that the item has no node any more.
        delete old;
        return nullptr;
    }
    auto* root = static_cast<SceneRootNode*>(old);
    if (!root) root = new SceneRootNode;
    ++frames_;

    // Still layers and sprites: baked again only for another painter or size.
    if (root->painter != p || root->size != area) {
        // The batch nodes hold raw pointers to the textures cleared below, so they go first.
        while (QSGNode* child = root->firstChild()) {
            root->removeChildNode(child);
            delete child;
        }
        root->stills.clear();
        root->sprites.clear();
        root->lives.clear();
        // Starts with null images, one per live layer; bakeLive() is handed the same image again
        // on later frames.
        root->liveImages.assign(size_t(p->liveCount()), QImage());
        std::vector<SceneFrame::TextureInfo>& stillInfo = root->stillInfo;
        std::vector<SceneFrame::TextureInfo>& spriteInfo = root->spriteInfo;
        stillInfo.clear();
        spriteInfo.clear();
        // The alpha scan comes before the upload because its result picks the texture options as
        // well as the later blending.
        auto upload = [this](const ScenePicture& picture, std::vector<SceneRootNode::Baked>& into) {
            SceneRootNode::Baked baked;
            baked.opaque = fullyOpaque(picture.image);
            baked.texture.reset(window()->createTextureFromImage(
                picture.image, baked.opaque ? QQuickWindow::CreateTextureOptions()
                                            : QQuickWindow::TextureHasAlphaChannel));
            baked.texture->setFiltering(QSGTexture::Linear);
            into.push_back(std::move(baked));
        };
        for (int i = 0; i < p->stillCount(); ++i) {
            const ScenePicture picture = p->bakeStill(i, area);
            stillInfo.push_back({picture.rect, picture.image.size()});
            upload(picture, root->stills);
        }
        for (int i = 0; i < p->spriteCount(); ++i) {
            const ScenePicture picture = p->sprite(i, area);
            spriteInfo.push_back({picture.rect, picture.image.size()});
            upload(picture, root->sprites);
        }
        root->painter = p;
        root->size = area;
    }

    // Live layers: repainted small and uploaded again on every frame.
    std::vector<SceneFrame::TextureInfo> liveInfo;
    root->lives.resize(root->liveImages.size());
    for (int i = 0; i < int(root->liveImages.size()); ++i) {
        liveInfo.push_back(p->bakeLive(i, area, t_, root->liveImages[i]));
        SceneRootNode::Baked& baked = root->lives[i];
        baked.opaque = fullyOpaque(root->liveImages[i]);
        // Nodes of the last frame still point at the texture released here until fill() gives them
        // the new one; nodes without a batch are deleted at the end.
        baked.texture.reset(window()->createTextureFromImage(
            root->liveImages[i], baked.opaque ? QQuickWindow::CreateTextureOptions()
                                              : QQuickWindow::TextureHasAlphaChannel));
        baked.texture->setFiltering(QSGTexture::Linear);
    }
    // Set before the painter runs, so that its layer and sprite calls meet the rects and pixel
    // sizes of this frame's textures.
    frame_.setTextures(root->stillInfo, root->spriteInfo, std::move(liveInfo));

    frame_.clear();
    p->frame(frame_, area, t_);

    // One node per batch, reused in place while the batch order stays the same.
    QSGNode* child = root->firstChild();
    // Child order is drawing order. With nodes Still, Solid, Sprite and batches Still, Sprite, the
    // first node is reused, a new Sprite goes in before the Solid, and the old Solid and Sprite
    // are removed after the loop.
    for (const SceneBatch& batch : frame_.batches()) {
        // Solid and shape batches keep these defaults: no texture, and blended.
        QSGTexture* texture = nullptr;
        bool blend = true;
        if (batch.source == SceneBatch::Source::Still && batch.index < int(root->stills.size())) {
            texture = root->stills[batch.index].texture.get();
            // A whole opaque layer needs no blending; its feathered parts do.
            blend = !root->stills[batch.index].opaque || batch.vertices.size() != 6;
        } else if (batch.source == SceneBatch::Source::Live &&
                   batch.index < int(root->lives.size())) {
            texture = root->lives[batch.index].texture.get();
            // Six vertices are one quad of two triangles, the whole layer; 18 would mean a layer
            // in pieces, which is blended even if its image is opaque.
            blend = !root->lives[batch.index].opaque || batch.vertices.size() != 6;
        } else if (batch.source == SceneBatch::Source::Sprite &&
                   batch.index < int(root->sprites.size())) {
            // Sprites stay blended, so they never take the plain path.
            texture = root->sprites[batch.index].texture.get();
        }
        // A whole opaque layer takes Qt's own opaque texture material: under a software
        // rasteriser its plain shader is measurably cheaper than texture times colour.
        const bool plain = texture && !blend;
        // The cast holds because only BatchNodes are ever added under this root.
        auto* node = static_cast<BatchNode*>(child);
        if (!node || node->source() != batch.source || node->plain() != plain) {
            auto* fresh = new BatchNode(batch.source, plain);
            if (node)
                root->insertChildNodeBefore(fresh, node);
            else
                root->appendChildNode(fresh);
            node = fresh;
        }
        node->fill(batch, texture, blend);
        child = node->nextSibling();
    }
    while (child) {
        // Read before the removal, which clears the child's sibling links.
        QSGNode* next = child->nextSibling();
        root->removeChildNode(child);
        delete child;
        child = next;
    }
    return root;
}

}  // namespace quillarene
