#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSGGeometry>
#include <QSGGeometryNode>
#include <QSGNode>
#include <QSGTexture>
#include <QSGTextureMaterial>
#include <QSizeF>
#include <map>
#include <memory>
#include <vector>

#include "ui/scenes/lined_bake.h"
#include "ui/scenes/scene_painter.h"
#include "ui/scenes/scene_tone.h"

namespace quillarene {

// The scene graph's side of a SceneView: one node per draw of the frame's list under a root
// that owns what the view baked.

// One batch of the draw list as a node; it keeps its geometry between frames.
class BatchNode : public QSGGeometryNode {
public:
    BatchNode(SceneBatch::Source source, bool plain, const SceneTone* tone);
    SceneBatch::Source source() const { return source_; }
    bool plain() const { return plain_; }

    static bool meshSource(SceneBatch::Source source) { return source == SceneBatch::Source::Mesh; }
    static bool solidSource(SceneBatch::Source source) {
        return source == SceneBatch::Source::Solid || meshSource(source);
    }

    static const QSGGeometry::AttributeSet& attributesFor(SceneBatch::Source source);

    // `vertices` (or `shapes` for Source::Shape) as this frame's geometry; `fixed` marks data
    // that never changes while the node holds it, so it is copied once.
    void fill(const std::vector<SceneVertex>& vertices, const std::vector<SceneShapeVertex>& shapes,
              QSGTexture* texture, bool blend, QSGTexture::Filtering filtering,
              const void* fixed = nullptr);

private:
    SceneBatch::Source source_;
    bool plain_;
    QSGGeometry geometry_;
    QSGOpaqueTextureMaterial opaque_;
    SceneSolidMaterial solid_;
    SceneSolidMaterial mesh_;
    SceneShapeMaterial shape_;
    SceneTextureMaterial textured_;
    const void* fixed_ = nullptr;
    bool toned_ = false;
};

// The view's root: owns the textures baked for one painter at one size, so they go with the
// scene graph (and on its thread).
class SceneRootNode : public QSGNode {
public:
    struct Baked {
        std::unique_ptr<QSGTexture> texture;
        bool opaque = false;
        // A layer with transparent parts is drawn as tiles: the opaque ones without blending,
        // the mixed ones blended, the empty ones not at all (every blended pixel costs).
        std::vector<SceneVertex> opaqueTiles, mixedTiles;
    };
    const ScenePainter* painter = nullptr;
    QSizeF size;
    SceneTone tone;       // this frame's
    SceneTone bakedTone;  // the one the still layers carry
    std::vector<Baked> stills, sprites, lives;
    std::vector<QImage> liveImages;  // repainted in place every frame
    std::vector<SceneFrame::TextureInfo> stillInfo, spriteInfo;
    std::vector<SceneVertex> tonedMesh;  // a mesh's corners under the overlay, this frame

    // The lined still (ScenePainter::linedStill) when its rows are mixed in place: an OpenGL
    // texture of our own (the scene graph's textures can only be replaced whole), its two bakes
    // (RGBA, under the overlay) and the rows mixed now (row of the texture, share of the lined
    // bake in 256ths).
    struct Lined {
        unsigned id = 0;
        LinedBake bake;
        QRect rect;
        std::map<int, int> rows;
        std::vector<uchar> scratch;
        // The lined bake's rows under a line now, worked out once while they stay under it.
        std::map<int, std::vector<uchar>> worked;
    } lined;
    // Still layers a patcher rewrites in place (ScenePatcher): the patcher, the pixels as it
    // last drew them and, where the scene graph draws with OpenGL, a texture of our own that
    // takes the rewritten rectangles alone, each toned on its way up. A second picture of the
    // whole layer under the overlay is kept only where the whole layer goes up again.
    struct Patched {
        int still = -1;
        std::unique_ptr<ScenePatcher> patcher;
        QImage image;  // as the patcher draws it
        bool underOverlay = false;
        QImage toned;  // under the overlay, kept only without a texture of our own
        QRectF rect;
        unsigned id = 0;
        std::vector<QRect> dirty;
        std::vector<quint32> scratch;
        QImage part;  // a rewritten rectangle under the overlay, on its way up
    };
    std::vector<Patched> patched;
    void dropPatched();
    ~SceneRootNode() override;
    void dropLined();
};

}  // namespace quillarene
