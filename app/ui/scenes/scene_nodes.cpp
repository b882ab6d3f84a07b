/*
 * Turns the batches of a frame's draw list into scene graph nodes and releases the OpenGL textures
 * the root node owns. A BatchNode picks its vertex layout and material once, from the batch's
 * source and whether it is plain; fill() then brings in the frame's vertices and texture and marks
 * dirty just what changed. The materials read the tone through a shared pointer, so a new tone
 * reaches them without a call. The root's destructor drops the lined and patched textures, which
 * their scene graph wrappers don't own.
 */
#include "ui/scenes/scene_nodes.h"

#include <QSGMaterial>
#include <cstring>

#if QT_CONFIG(opengl)
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#endif

namespace quillarene {

namespace {

// The order and sizes have to follow SceneShapeVertex exactly, because fill() copies those structs
// in as raw bytes: position, local position, four floats of shape data, then two colours of four
// bytes. That puts the first colour at byte 32 and the second at 36.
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

// Matches SceneVertex byte for byte, again for a raw copy: two pairs of floats, then the colour
// from byte 16.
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

}  // namespace

// The geometry starts empty and is sized by the first fill(). Source and plainness can't change
// afterwards, so a batch of another kind needs another node. The tone is kept as a pointer and has
// to outlive the node's use.
BatchNode::BatchNode(SceneBatch::Source source, bool plain, const SceneTone* tone)
    : source_(source),
      plain_(plain),
      geometry_(plain ? QSGGeometry::defaultAttributes_TexturedPoint2D() : attributesFor(source),
                0) {
    geometry_.setDrawingMode(QSGGeometry::DrawTriangles);
    geometry_.setVertexDataPattern(QSGGeometry::StreamPattern);
    setGeometry(&geometry_);
    opaque_.setFiltering(QSGTexture::Linear);
    for (SceneToneMaterial* m :
         {static_cast<SceneToneMaterial*>(&solid_), static_cast<SceneToneMaterial*>(&shape_),
          static_cast<SceneToneMaterial*>(&textured_), static_cast<SceneToneMaterial*>(&mesh_)})
        m->tone = tone;
    // A mesh is opaque: no blending, so the renderer draws it front to back and whatever it
    // covers fails the depth test. Its corners carry the overlay already.
    mesh_.setFlag(QSGMaterial::Blending, false);
    mesh_.prebaked = source == SceneBatch::Source::Mesh;
    // Flat geometry (grid lines) skips the scan lines: over a faint line they change the
    // colour by under one step, and the lines cover many rows.
    solid_.scanned = false;
    // Still and live layers carry the overlay in their pixels already; a mesh's corners
    // and a live layer carry the dimming as it is on this frame too.
    textured_.prebaked = source == SceneBatch::Source::Still || source == SceneBatch::Source::Live;
    textured_.dimBaked = source == SceneBatch::Source::Live;
    mesh_.dimBaked = mesh_.prebaked;
    if (plain)
        setMaterial(&opaque_);
    else if (source == SceneBatch::Source::Solid)
        setMaterial(&solid_);
    else if (meshSource(source))
        setMaterial(&mesh_);
    else if (source == SceneBatch::Source::Shape)
        setMaterial(&shape_);
    else
        setMaterial(&textured_);
}

// Mesh shares the layout of Solid, a position and a colour, since neither samples a texture. The
// layout chosen here must agree with the branch fill() takes when it writes the vertices.
const QSGGeometry::AttributeSet& BatchNode::attributesFor(SceneBatch::Source source) {
    if (solidSource(source)) return QSGGeometry::defaultAttributes_ColoredPoint2D();
    return source == SceneBatch::Source::Shape ? shapeAttributes() : texturedAttributes();
}

// Updates the material first and the geometry second. The early return for fixed data sits between
// the two, so a still layer whose corners never change can still receive a new texture, blend mode
// or tone state.
void BatchNode::fill(const std::vector<SceneVertex>& vertices,
                     const std::vector<SceneShapeVertex>& shapes, QSGTexture* texture, bool blend,
                     QSGTexture::Filtering filtering, const void* fixed) {
    const bool live = source_ == SceneBatch::Source::Live;
    if (plain_) {
        // A live texture is reported as changed on each call, as comparing pointers can't tell a
        // new texture from an old one at the same address.
        if (live || opaque_.texture() != texture || opaque_.filtering() != filtering) {
            opaque_.setTexture(texture);
            opaque_.setFiltering(filtering);
            markDirty(DirtyMaterial);
        }
    } else if (source_ != SceneBatch::Source::Shape && !solidSource(source_)) {
        // A live layer's texture is new on every frame (and may reuse an old address).
        if (live || textured_.texture != texture ||
            bool(textured_.flags() & QSGMaterial::Blending) != blend) {
            textured_.texture = texture;
            textured_.setFlag(QSGMaterial::Blending, blend);
            markDirty(DirtyMaterial);
        }
    }
    if (!plain_) {
        const SceneToneMaterial& m = source_ == SceneBatch::Source::Solid ? solid_
                                     : meshSource(source_)                ? mesh_
                                     : source_ == SceneBatch::Source::Shape
                                         ? shape_
                                         : static_cast<const SceneToneMaterial&>(textured_);
        // Just the switch between toned and untoned is tracked here. The flag starts as false, so
        // a node first filled under a tone is marked dirty too.
        if (m.toned() != toned_) {
            toned_ = m.toned();
            markDirty(DirtyMaterial);
        }
    }
    // Fixed data is recognised by its address alone, not its contents. Passing null copies the
    // vertices on each call, and it also forgets the remembered address, so the next fixed fill
    // copies again.
    if (fixed && fixed == fixed_) return;
    fixed_ = fixed;
    const int count = int(source_ == SceneBatch::Source::Shape ? shapes.size() : vertices.size());
    // The buffer is allocated anew when the count differs; with the same count the old one is
    // overwritten in place.
    if (geometry_.vertexCount() != count) geometry_.allocate(count);
    // The plain layout has no colour, so the tint and alpha in the vertices are dropped here.
    if (plain_) {
        auto* out = geometry_.vertexDataAsTexturedPoint2D();
        for (int i = 0; i < count; ++i) {
            const SceneVertex& v = vertices[i];
            out[i].set(v.x, v.y, v.u, v.v);
        }
    } else if (source_ == SceneBatch::Source::Shape) {
        std::memcpy(geometry_.vertexData(), shapes.data(),
                    size_t(count) * sizeof(SceneShapeVertex));
    } else if (solidSource(source_)) {
        auto* out = geometry_.vertexDataAsColoredPoint2D();
        for (int i = 0; i < count; ++i) {
            const SceneVertex& v = vertices[i];
            out[i].set(v.x, v.y, v.r, v.g, v.b, v.a);
        }
    } else {
        std::memcpy(geometry_.vertexData(), vertices.data(), size_t(count) * sizeof(SceneVertex));
    }
    markDirty(DirtyGeometry);
}

void SceneRootNode::dropPatched() {
#if QT_CONFIG(opengl)
    // Deleting a texture takes a current context, so without one the OpenGL call is left out. The
    // records are cleared either way, which also destroys their patchers and images.
    for (const Patched& one : patched)
        if (one.id)
            if (QOpenGLContext* gl = QOpenGLContext::currentContext())
                gl->functions()->glDeleteTextures(1, &one.id);
#endif
    patched.clear();
}

SceneRootNode::~SceneRootNode() {
    dropLined();
    dropPatched();
}

void SceneRootNode::dropLined() {
#if QT_CONFIG(opengl)
    if (lined.id)
        if (QOpenGLContext* gl = QOpenGLContext::currentContext())
            gl->functions()->glDeleteTextures(1, &lined.id);
#endif
    // Resets the id to 0 together with the bake and the row maps, so a second call finds nothing
    // to delete.
    lined = Lined();
}

}  // namespace quillarene
