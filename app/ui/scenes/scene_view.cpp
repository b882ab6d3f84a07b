#include "ui/scenes/scene_view.h"

#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGMaterial>
#include <QSGMaterialShader>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <QSGTextureMaterial>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#if QT_CONFIG(opengl)
#include <QtQuick/qsgtexture_platform.h>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#endif

#include "ui/backdrops/backdrop_overlay.h"
#include "ui/scenes/lined_bake.h"
#include "ui/scenes/scene_clock.h"
#include "ui/scenes/scene_tone.h"

namespace quillarene {

// ---- SceneSet --------------------------------------------------------------------------------

SceneSet::SceneSet(Clock& clock, QObject* parent)
    : QObject(parent), clock_(std::make_unique<SceneClock>(clock)) {
    for (int i = 0; i < kSceneCount; ++i) painters_[i] = kScenes[i].build(clock_.get());
}

SceneSet::~SceneSet() = default;

QString SceneSet::name(int i) const { return QString::fromLatin1(kScenes[sceneIndex(i)].name); }

void SceneSet::dispose() { clock_->dispose(); }

// ---- Scene-graph pieces ----------------------------------------------------------------------

namespace {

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
    BatchNode(SceneBatch::Source source, bool plain, const SceneTone* tone)
        : source_(source),
          plain_(plain),
          geometry_(
              plain ? QSGGeometry::defaultAttributes_TexturedPoint2D() : attributesFor(source), 0) {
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
        textured_.prebaked =
            source == SceneBatch::Source::Still || source == SceneBatch::Source::Live;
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
    SceneBatch::Source source() const { return source_; }
    bool plain() const { return plain_; }

    static bool meshSource(SceneBatch::Source source) { return source == SceneBatch::Source::Mesh; }
    static bool solidSource(SceneBatch::Source source) {
        return source == SceneBatch::Source::Solid || meshSource(source);
    }

    static const QSGGeometry::AttributeSet& attributesFor(SceneBatch::Source source) {
        if (solidSource(source)) return QSGGeometry::defaultAttributes_ColoredPoint2D();
        return source == SceneBatch::Source::Shape ? shapeAttributes() : texturedAttributes();
    }

    // `vertices` (or `shapes` for Source::Shape) as this frame's geometry; `fixed` marks data
    // that never changes while the node holds it, so it is copied once.
    void fill(const std::vector<SceneVertex>& vertices, const std::vector<SceneShapeVertex>& shapes,
              QSGTexture* texture, bool blend, QSGTexture::Filtering filtering,
              const void* fixed = nullptr) {
        const bool live = source_ == SceneBatch::Source::Live;
        if (plain_) {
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
            if (m.toned() != toned_) {
                toned_ = m.toned();
                markDirty(DirtyMaterial);
            }
        }
        if (fixed && fixed == fixed_) return;
        fixed_ = fixed;
        const int count =
            int(source_ == SceneBatch::Source::Shape ? shapes.size() : vertices.size());
        if (geometry_.vertexCount() != count) geometry_.allocate(count);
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
            std::memcpy(geometry_.vertexData(), vertices.data(),
                        size_t(count) * sizeof(SceneVertex));
        }
        markDirty(DirtyGeometry);
    }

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
    void dropPatched() {
#if QT_CONFIG(opengl)
        for (const Patched& one : patched)
            if (one.id)
                if (QOpenGLContext* gl = QOpenGLContext::currentContext())
                    gl->functions()->glDeleteTextures(1, &one.id);
#endif
        patched.clear();
    }
    ~SceneRootNode() override {
        dropLined();
        dropPatched();
    }
    void dropLined() {
#if QT_CONFIG(opengl)
        if (lined.id)
            if (QOpenGLContext* gl = QOpenGLContext::currentContext())
                gl->functions()->glDeleteTextures(1, &lined.id);
#endif
        lined = Lined();
    }
};

#if QT_CONFIG(opengl)
// Saves and restores the OpenGL state the row uploads touch, so the scene graph's own view of
// it stays true.
class GlUploadScope {
public:
    explicit GlUploadScope(QOpenGLContext* gl)
        : f_(gl->functions()), rowLength_(!gl->isOpenGLES() || gl->format().majorVersion() >= 3) {
        f_->glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
        f_->glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment_);
        f_->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        if (rowLength_) {
            f_->glGetIntegerv(kUnpackRowLength, &length_);
            f_->glPixelStorei(kUnpackRowLength, 0);
        }
    }
    ~GlUploadScope() {
        f_->glBindTexture(GL_TEXTURE_2D, GLuint(texture_));
        f_->glPixelStorei(GL_UNPACK_ALIGNMENT, alignment_);
        if (rowLength_) f_->glPixelStorei(kUnpackRowLength, length_);
    }
    QOpenGLFunctions* operator->() const { return f_; }

private:
    static constexpr GLenum kUnpackRowLength = 0x0CF2;
    QOpenGLFunctions* f_;
    bool rowLength_;
    GLint texture_ = 0, alignment_ = 4, length_ = 0;
};

// A new texture of size w x h that draws unfiltered and clamps at its edges, filled from
// `pixels` (in `format`, RGBA-ordered bytes); the caller owns its id.
GLuint newNearestTexture(const GlUploadScope& gl, int w, int h, GLenum format, const void* pixels) {
    GLuint id = 0;
    gl->glGenTextures(1, &id);
    gl->glBindTexture(GL_TEXTURE_2D, id);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
    return id;
}

// Whether the view can mix lined rows into a texture of its own: the scene graph draws with
// OpenGL and its context is current here.
bool canLayLined(QQuickWindow* window) {
    return window->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL &&
           QOpenGLContext::currentContext();
}

// The lined still's texture, from its two bakes (toned, premultiplied ARGB) with the lines'
// alpha; only the plain one is uploaded, and what the rows need of both is kept.
std::unique_ptr<QSGTexture> makeLined(QQuickWindow* window, SceneRootNode::Lined& lined,
                                      const ScenePicture& clean, const QImage& linedImage,
                                      double lineAlpha, bool opaque) {
    const QImage plain = clean.image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    lined.bake = LinedBake(plain, linedImage.convertToFormat(QImage::Format_RGBA8888_Premultiplied),
                           lineAlpha);
    lined.rect = clean.rect.toAlignedRect();
    lined.rows.clear();
    lined.worked.clear();
    lined.scratch.assign(size_t(plain.width()) * 4, 0);
    GlUploadScope gl(QOpenGLContext::currentContext());
    const GLuint id =
        newNearestTexture(gl, plain.width(), plain.height(), GL_RGBA, plain.constBits());
    lined.id = id;
    return std::unique_ptr<QSGTexture>(QNativeInterface::QSGOpenGLTexture::fromNative(
        id, window, plain.size(),
        opaque ? QQuickWindow::CreateTextureOptions() : QQuickWindow::TextureHasAlphaChannel));
}

// Mixes this frame's lined rows into the texture and puts back the rows of the last frame
// that no line covers now; unchanged rows, and rows the lines leave as they are, are not
// uploaded again.
void layLined(SceneRootNode::Lined& lined, const std::vector<ScenePainter::LinedRow>& rows) {
    std::map<int, double> clear;  // the share of the clean bake left in a row
    for (const ScenePainter::LinedRow& r : rows) {
        const int y = r.row - lined.rect.top();
        if (!lined.bake.lined(y)) continue;
        auto [at, fresh] = clear.try_emplace(y, 1.0);
        at->second *= 1 - std::clamp(r.share, 0.0, 1.0);
    }
    std::map<int, int> now;
    for (const auto& [y, left] : clear)
        if (const int w = int(std::lround((1 - left) * 256)); w > 0) now[y] = w;
    if (now == lined.rows) return;
    GlUploadScope gl(QOpenGLContext::currentContext());
    gl->glBindTexture(GL_TEXTURE_2D, lined.id);
    const int width = lined.bake.width();
    for (const auto& [y, w] : lined.rows)
        if (!now.count(y))
            gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, width, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                                lined.bake.clean(y));
    for (const auto& [y, w] : now) {
        if (auto old = lined.rows.find(y); old != lined.rows.end() && old->second == w) continue;
        std::vector<uchar>& row = lined.worked[y];
        if (row.empty()) {
            row.resize(size_t(width) * 4);
            lined.bake.linedRow(y, row.data());
        }
        lined.bake.mixedRow(y, w, row.data(), lined.scratch.data());
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, width, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                            lined.scratch.data());
    }
    for (auto at = lined.worked.begin(); at != lined.worked.end();)
        at = now.count(at->first) ? std::next(at) : lined.worked.erase(at);
    lined.rows = std::move(now);
}
#endif

#if QT_CONFIG(opengl)
// Premultiplied ARGB32 words as RGBA bytes, the order the texture takes.
void toRgba(const QImage& image, const QRect& r, std::vector<quint32>& out) {
    out.resize(size_t(r.width()) * size_t(r.height()));
    quint32* to = out.data();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const quint32* from = reinterpret_cast<const quint32*>(image.constScanLine(y)) + r.left();
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            for (int x = 0; x < r.width(); ++x) {
                const quint32 p = from[x];
                *to++ = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
            }
        } else {
            for (int x = 0; x < r.width(); ++x) *to++ = (from[x] << 8) | (from[x] >> 24);
        }
    }
}

// Desktop OpenGL takes the picture's own byte order (BGRA) and rows of it in place; OpenGL ES
// takes RGBA, converted first.
bool takesBgra() {
    QOpenGLContext* gl = QOpenGLContext::currentContext();
    return gl && !gl->isOpenGLES();
}
constexpr GLenum kBgra = 0x80E1;
constexpr GLenum kUnpackRowLength = 0x0CF2;

// A patched still's texture, from its first picture (`image`: toned, premultiplied, opaque).
std::unique_ptr<QSGTexture> makePatched(QQuickWindow* window, SceneRootNode::Patched& patched,
                                        const QImage& image) {
    const bool bgra = takesBgra() && image.bytesPerLine() == image.width() * 4;
    if (!bgra) toRgba(image, image.rect(), patched.scratch);
    GlUploadScope gl(QOpenGLContext::currentContext());
    const GLuint id = newNearestTexture(
        gl, image.width(), image.height(), bgra ? kBgra : GL_RGBA,
        bgra ? static_cast<const void*>(image.constBits()) : patched.scratch.data());
    patched.id = id;
    return std::unique_ptr<QSGTexture>(
        QNativeInterface::QSGOpenGLTexture::fromNative(id, window, image.size()));
}

// Uploads rectangle `r` of the texture from `from`, whose pixel (0, 0) is the texture's `at`.
void layRect(const GlUploadScope& gl, const QImage& from, QPoint at, const QRect& r,
             std::vector<quint32>& scratch) {
    const QRect source = r.translated(-at);
    if (takesBgra()) {
        gl->glPixelStorei(kUnpackRowLength, GLint(from.bytesPerLine() / 4));
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, r.x(), r.y(), r.width(), r.height(), kBgra,
                            GL_UNSIGNED_BYTE,
                            from.constScanLine(source.y()) + qsizetype(source.x()) * 4);
        return;
    }
    toRgba(from, source, scratch);
    gl->glTexSubImage2D(GL_TEXTURE_2D, 0, r.x(), r.y(), r.width(), r.height(), GL_RGBA,
                        GL_UNSIGNED_BYTE, scratch.data());
}

// Uploads the rewritten rectangles of a patched still, and nothing else; under an overlay each
// is toned on the way, from a copy of its own.
void layPatched(SceneRootNode::Patched& patched, const SceneTone& tone) {
    GlUploadScope gl(QOpenGLContext::currentContext());
    gl->glBindTexture(GL_TEXTURE_2D, patched.id);
    for (const QRect& r : patched.dirty) {
        if (!patched.underOverlay) {
            layRect(gl, patched.image, QPoint(), r, patched.scratch);
            continue;
        }
        if (patched.part.width() < r.width() || patched.part.height() < r.height())
            patched.part = QImage(patched.part.size().expandedTo(r.size()),
                                  QImage::Format_ARGB32_Premultiplied);
        QImage part(patched.part.bits(), r.width(), r.height(), patched.part.bytesPerLine(),
                    QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < r.height(); ++y)
            std::memcpy(part.scanLine(y),
                        patched.image.constScanLine(r.y() + y) + qsizetype(r.x()) * 4,
                        size_t(r.width()) * 4);
        tone.bake(part, QRectF(r).translated(patched.rect.topLeft()));
        layRect(gl, part, r.topLeft(), r, patched.scratch);
    }
}
#endif

bool fullyOpaque(const QImage& image) {
    if (!image.hasAlphaChannel()) return true;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255) return false;
    }
    return true;
}

constexpr int kTile = 32;

// Sorts the tiles of a still layer's picture (lying at `rect`) into opaque, mixed and empty.
void tile(const QImage& image, const QRectF& rect, SceneRootNode::Baked& into) {
    const int w = image.width(), h = image.height();
    if (w <= 0 || h <= 0) return;
    const double sx = rect.width() / w, sy = rect.height() / h;
    auto quad = [&](std::vector<SceneVertex>& out, int x0, int y0, int x1, int y1) {
        auto v = [&](int x, int y) {
            SceneVertex r{};
            r.x = float(rect.x() + x * sx);
            r.y = float(rect.y() + y * sy);
            r.u = float(double(x) / w);
            r.v = float(double(y) / h);
            r.r = r.g = r.b = r.a = 255;
            return r;
        };
        const SceneVertex c[4] = {v(x0, y0), v(x1, y0), v(x1, y1), v(x0, y1)};
        for (int i : {0, 1, 2, 0, 2, 3}) out.push_back(c[i]);
    };
    for (int ty = 0; ty < h; ty += kTile) {
        const int y1 = std::min(h, ty + kTile);
        // Runs of tiles of one kind along the row become one quad.
        int runStart = 0, runKind = -1;
        for (int tx = 0; tx <= w; tx += kTile) {
            int kind = -1;  // past the end
            if (tx < w) {
                const int x1 = std::min(w, tx + kTile);
                bool any = false, all = true;
                for (int y = ty; y < y1; ++y) {
                    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                    for (int x = tx; x < x1; ++x) {
                        const int a = qAlpha(line[x]);
                        any = any || a != 0;
                        all = all && a == 255;
                    }
                }
                kind = all ? 2 : any ? 1 : 0;
            }
            if (kind != runKind) {
                if (runKind == 2) quad(into.opaqueTiles, runStart, ty, tx, y1);
                if (runKind == 1) quad(into.mixedTiles, runStart, ty, tx, y1);
                runStart = tx;
                runKind = kind;
            }
        }
    }
}

// Whether a still batch is exactly the whole layer at `rect`.
bool wholeLayer(const SceneBatch& batch, const QRectF& rect) {
    if (batch.vertices.size() != 6) return false;
    float x0 = batch.vertices[0].x, x1 = x0, y0 = batch.vertices[0].y, y1 = y0;
    for (const SceneVertex& v : batch.vertices) {
        x0 = std::min(x0, v.x);
        x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y);
        y1 = std::max(y1, v.y);
    }
    return x0 == float(rect.left()) && x1 == float(rect.right()) && y0 == float(rect.top()) &&
           y1 == float(rect.bottom());
}

}  // namespace

// ---- SceneView -------------------------------------------------------------------------------

SceneView::SceneView(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

SceneView::~SceneView() = default;

void SceneView::setScenes(SceneSet* set) {
    if (scenes_ == set) return;
    scenes_ = set;
    follow();
    emit scenesChanged();
    emit clockChanged();
}

void SceneView::setOverlay(BackdropOverlay* overlay) {
    if (overlay_ == overlay) return;
    disconnect(overlayWatch_);
    overlay_ = overlay;
    if (overlay_)
        overlayWatch_ = connect(overlay_, &BackdropOverlay::changed, this, [this] {
            if (shown()) update();
        });
    emit overlayChanged();
    refresh();
}

SceneClock* SceneView::clock() const {
    if (clock_) return clock_;
    return scenes_ ? scenes_->clock() : nullptr;
}

void SceneView::setClock(SceneClock* clock) {
    if (clock_ == clock) return;
    clock_ = clock;
    own_.reset();
    follow();
    emit clockChanged();
}

void SceneView::setScene(int index) {
    index = sceneIndex(index);
    if (scene_ == index) return;
    scene_ = index;
    refresh();
    emit sceneChanged();
}

const ScenePainter* SceneView::painter() const {
    if (scenes_) return &scenes_->painter(scene_);
    return own_ && ownScene_ == scene_ ? own_.get() : nullptr;
}

bool SceneView::shown() const {
    if (!window() || !isVisible()) return false;
    for (const QQuickItem* item = this; item; item = item->parentItem())
        if (item->opacity() <= 0) return false;
    return true;
}

void SceneView::follow() {
    disconnect(tickConnection_);
    if (SceneClock* c = clock())
        tickConnection_ = connect(c, &SceneClock::ticked, this, &SceneView::tick);
    refresh();
}

void SceneView::tick() {
    if (!shown()) return;
    refresh();
}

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
    if (now.size() != before.size()) refresh();
}

void SceneView::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if ((change == ItemVisibleHasChanged && data.boolValue) ||
        (change == ItemSceneChange && data.window) ||
        (change == ItemOpacityHasChanged && data.realValue > 0))
        refresh();
}

void SceneView::releaseResources() {}

QSGNode* SceneView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    const ScenePainter* p = painter();
    const QSizeF area = size();
    if (!p || area.width() < 1 || area.height() < 1 || !window()) {
        delete old;
        return nullptr;
    }
    auto* root = static_cast<SceneRootNode*>(old);
    if (!root) root = new SceneRootNode;
    ++frames_;

    // Drawn one texel per pixel, a still layer needs no filtering at all (under a software
    // rasteriser linear filtering costs about a third of a full-screen pass).
    const QTransform toScene = itemTransform(nullptr, nullptr);
    const QPointF origin = toScene.map(QPointF(0, 0));
    const bool aligned = window()->effectiveDevicePixelRatio() == 1 &&
                         toScene.type() <= QTransform::TxTranslate &&
                         origin == QPointF(std::round(origin.x()), std::round(origin.y()));

    SceneTone tone = overlay_ ? overlay_->toneFor(this) : SceneTone();
    if (const int still = p->scanStill(); still >= 0) tone.scanPeriod = p->scanPeriod();
    // Still layers and sprites: baked again only for another painter, size or overlay, with
    // the dimming at the level it rests at; until it gets there the shaders make up the rest.
    const bool rebake = root->painter != p || root->size != area || !root->bakedTone.sameBake(tone);
    tone.bakedDim = rebake ? tone.restDim : root->bakedTone.bakedDim;
    const bool dimmed = tone.overlay && std::abs(tone.dim - tone.bakedDim) > 1e-6;
    if (rebake) {
        while (QSGNode* child = root->firstChild()) {
            root->removeChildNode(child);
            delete child;
        }
        root->stills.clear();
        root->sprites.clear();
        root->lives.clear();
        root->dropLined();
        root->dropPatched();
        root->liveImages.assign(size_t(p->liveCount()), QImage());
        std::vector<SceneFrame::TextureInfo>& stillInfo = root->stillInfo;
        std::vector<SceneFrame::TextureInfo>& spriteInfo = root->spriteInfo;
        stillInfo.clear();
        spriteInfo.clear();
        auto upload = [this](const ScenePicture& picture, std::vector<SceneRootNode::Baked>& into,
                             bool tiled) {
            SceneRootNode::Baked baked;
            baked.opaque = fullyOpaque(picture.image);
            if (tiled && !baked.opaque) tile(picture.image, picture.rect, baked);
            baked.texture.reset(window()->createTextureFromImage(
                picture.image, baked.opaque ? QQuickWindow::CreateTextureOptions()
                                            : QQuickWindow::TextureHasAlphaChannel));
            baked.texture->setFiltering(QSGTexture::Linear);
            into.push_back(std::move(baked));
        };
        root->tone.scan = {};
        for (int i = 0; i < p->stillCount(); ++i) {
            if (std::unique_ptr<ScenePatcher> patcher = p->patcher(i, area)) {
                SceneRootNode::Patched patched;
                patched.still = i;
                patched.rect = QRectF(p->stillBounds(i, area).toAlignedRect());
                patched.image = QImage(patched.rect.size().toSize().expandedTo(QSize(1, 1)),
                                       QImage::Format_ARGB32_Premultiplied);
                patcher->update(patched.image, t_, patched.dirty);
                patched.dirty.clear();
                patched.underOverlay = tone.overlay;
                QImage toned;
                if (patched.underOverlay) {
                    toned = patched.image.copy();
                    tone.bake(toned, patched.rect);
                }
                const QImage& first = patched.underOverlay ? toned : patched.image;
                stillInfo.push_back({patched.rect, patched.image.size()});
                SceneRootNode::Baked baked;
                baked.opaque = true;
#if QT_CONFIG(opengl)
                if (canLayLined(window())) baked.texture = makePatched(window(), patched, first);
#endif
                if (!baked.texture) {
                    baked.texture.reset(window()->createTextureFromImage(first));
                    patched.toned = std::move(toned);
                }
                baked.texture->setFiltering(QSGTexture::Linear);
                patched.patcher = std::move(patcher);
                root->stills.push_back(std::move(baked));
                root->patched.push_back(std::move(patched));
                continue;
            }
            ScenePicture picture = p->bakeStill(i, area);
            // The scan lines' darkening per row, read off the layer that holds them alone.
            if (i == p->scanStill() && tone.scanPeriod > 0) {
                const int x = picture.image.width() / 2;
                for (int row = 0; row < tone.scanPeriod && row < 6; ++row) {
                    const int y = row - int(picture.rect.y());
                    if (y >= 0 && y < picture.image.height())
                        root->tone.scan[size_t(row)] = qAlpha(picture.image.pixel(x, y)) / 255.0f;
                }
            }
            tone.bake(picture.image, picture.rect);
            stillInfo.push_back({picture.rect, picture.image.size()});
#if QT_CONFIG(opengl)
            if (i == p->linedStill() && canLayLined(window())) {
                picture = p->bakeLined(area, false);
                tone.bake(picture.image, picture.rect);
                ScenePicture lined = p->bakeLined(area, true);
                tone.bake(lined.image, lined.rect);
                SceneRootNode::Baked baked;
                baked.opaque = fullyOpaque(picture.image);
                if (!baked.opaque) tile(picture.image, picture.rect, baked);
                baked.texture = makeLined(window(), root->lined, picture, lined.image,
                                          p->linedAlpha(), baked.opaque);
                root->stills.push_back(std::move(baked));
                continue;
            }
#endif
            upload(picture, root->stills, true);
        }
        for (int i = 0; i < p->spriteCount(); ++i) {
            const ScenePicture picture = p->sprite(i, area);
            spriteInfo.push_back({picture.rect, picture.image.size()});
            upload(picture, root->sprites, false);
        }
        root->painter = p;
        root->size = area;
        root->bakedTone = tone;
    }
    tone.scan = root->tone.scan;
    root->tone = tone;

    // Live layers: repainted small and uploaded again on every frame.
    std::vector<SceneFrame::TextureInfo> liveInfo;
    root->lives.resize(root->liveImages.size());
    for (int i = 0; i < int(root->liveImages.size()); ++i) {
        liveInfo.push_back(p->bakeLive(i, area, t_, root->liveImages[i]));
        // Baked on every frame, a live layer takes the dimming as it is now.
        SceneTone now = tone;
        now.bakedDim = tone.dim;
        now.bake(root->liveImages[i], liveInfo.back().rect);
        SceneRootNode::Baked& baked = root->lives[i];
        baked.opaque = fullyOpaque(root->liveImages[i]);
        baked.texture.reset(window()->createTextureFromImage(
            root->liveImages[i], baked.opaque ? QQuickWindow::CreateTextureOptions()
                                              : QQuickWindow::TextureHasAlphaChannel));
        baked.texture->setFiltering(QSGTexture::Linear);
    }
    // Patched stills: only the rectangles their patchers rewrote go up again.
    for (SceneRootNode::Patched& patched : root->patched) {
        patched.dirty.clear();
        patched.patcher->update(patched.image, t_, patched.dirty);
        const QRect bounds = patched.image.rect();
        std::vector<QRect>& dirty = patched.dirty;
        for (QRect& r : dirty) r &= bounds;
        dirty.erase(
            std::remove_if(dirty.begin(), dirty.end(), [](const QRect& r) { return r.isEmpty(); }),
            dirty.end());
        if (dirty.empty()) continue;
#if QT_CONFIG(opengl)
        if (patched.id && QOpenGLContext::currentContext()) {
            layPatched(patched, tone);
            continue;
        }
#endif
        // The overlay goes over fresh copies of the rewritten rectangles (over a fresh copy of
        // the whole layer when the texture of our own can no longer take them).
        if (patched.underOverlay && patched.toned.isNull()) {
            patched.toned = patched.image.copy();
            tone.bake(patched.toned, patched.rect);
        } else if (patched.underOverlay) {
            for (const QRect& r : dirty) {
                const qsizetype line = patched.toned.bytesPerLine();
                uchar* to = patched.toned.bits() + qsizetype(r.y()) * line + r.x() * 4;
                for (int y = 0; y < r.height(); ++y)
                    std::memcpy(to + y * line, patched.image.constScanLine(r.y() + y) + r.x() * 4,
                                size_t(r.width()) * 4);
                QImage part(to, r.width(), r.height(), line, QImage::Format_ARGB32_Premultiplied);
                tone.bake(part, QRectF(r).translated(patched.rect.topLeft()));
            }
        }
        SceneRootNode::Baked& baked = root->stills[size_t(patched.still)];
        baked.texture.reset(
            window()->createTextureFromImage(patched.underOverlay ? patched.toned : patched.image));
        baked.texture->setFiltering(QSGTexture::Linear);
    }

    frame_.setTextures(root->stillInfo, root->spriteInfo, std::move(liveInfo));

    frame_.setLinedInPlace(false);
#if QT_CONFIG(opengl)
    if (root->lined.id && QOpenGLContext::currentContext()) {
        std::vector<ScenePainter::LinedRow> rows;
        p->linedRows(area, t_, rows);
        layLined(root->lined, rows);
        frame_.setLinedInPlace(true);
    }
#endif

    frame_.clear();
    p->frame(frame_, area, t_);

    // One node per draw, reused in place while the order of draws stays the same.
    QSGNode* child = root->firstChild();
    static const std::vector<SceneVertex> noVertices;
    static const std::vector<SceneShapeVertex> noShapes;
    auto place = [&](SceneBatch::Source source, const std::vector<SceneVertex>& vertices,
                     const std::vector<SceneShapeVertex>& shapes, QSGTexture* texture, bool blend,
                     QSGTexture::Filtering filtering, const void* fixed) {
        // A whole opaque layer takes Qt's own opaque texture material: under a software
        // rasteriser its plain shader is measurably cheaper than texture times colour.
        // While the dimming is off the level the stills were baked with, their pixels need
        // the shader's last step; live layers are baked with this frame's dimming.
        const bool plain = texture && !blend && (!dimmed || source == SceneBatch::Source::Live);
        auto* node = static_cast<BatchNode*>(child);
        if (!node || node->source() != source || node->plain() != plain) {
            auto* fresh = new BatchNode(source, plain, &root->tone);
            if (node)
                root->insertChildNodeBefore(fresh, node);
            else
                root->appendChildNode(fresh);
            node = fresh;
        }
        node->fill(vertices, shapes, texture, blend, filtering, fixed);
        child = node->nextSibling();
    };
    for (const SceneBatch& batch : frame_.batches()) {
        if (batch.source == SceneBatch::Source::Still && batch.index < int(root->stills.size())) {
            const SceneRootNode::Baked& baked = root->stills[batch.index];
            const SceneFrame::TextureInfo& info = root->stillInfo[batch.index];
            const bool exact = aligned && info.pixels == info.rect.size().toSize();
            const auto filtering = exact ? QSGTexture::Nearest : QSGTexture::Linear;
            baked.texture->setFiltering(filtering);
            const bool whole = wholeLayer(batch, info.rect);
            if (whole && !baked.opaque) {
                if (!baked.opaqueTiles.empty())
                    place(batch.source, baked.opaqueTiles, noShapes, baked.texture.get(), false,
                          filtering, &baked.opaqueTiles);
                if (!baked.mixedTiles.empty())
                    place(batch.source, baked.mixedTiles, noShapes, baked.texture.get(), true,
                          filtering, &baked.mixedTiles);
                continue;
            }
            // An opaque layer drawn as one plain quad needs no blending; feathered parts do.
            place(batch.source, batch.vertices, noShapes, baked.texture.get(),
                  !(baked.opaque && batch.vertices.size() == 6), filtering, nullptr);
        } else if (batch.source == SceneBatch::Source::Live &&
                   batch.index < int(root->lives.size())) {
            const SceneRootNode::Baked& baked = root->lives[batch.index];
            place(batch.source, batch.vertices, noShapes, baked.texture.get(),
                  !baked.opaque || batch.vertices.size() != 6, QSGTexture::Linear, nullptr);
        } else if (batch.source == SceneBatch::Source::Sprite &&
                   batch.index < int(root->sprites.size())) {
            place(batch.source, batch.vertices, noShapes, root->sprites[batch.index].texture.get(),
                  true, QSGTexture::Linear, nullptr);
        } else if (batch.source == SceneBatch::Source::Mesh && tone.overlay) {
            // The overlay is smooth: laid on the corners of a fine mesh it is exact enough.
            std::vector<SceneVertex>& toned = root->tonedMesh;
            toned = batch.vertices;
            const double lit = 1 - std::clamp(tone.dim, 0.0, 1.0);
            for (SceneVertex& v : toned) {
                double keep, add[3];
                tone.at(tone.toOverlay.map(QPointF(v.x, v.y)), keep, add);
                keep *= lit;
                auto ch = [&](uchar c, double plus) {
                    return uchar(std::clamp(int(std::lround(c * keep + plus * v.a)), 0, int(v.a)));
                };
                v.r = ch(v.r, add[0]);
                v.g = ch(v.g, add[1]);
                v.b = ch(v.b, add[2]);
            }
            place(batch.source, toned, noShapes, nullptr, false, QSGTexture::Linear, nullptr);
        } else if (batch.source == SceneBatch::Source::Shape ||
                   batch.source == SceneBatch::Source::Solid ||
                   batch.source == SceneBatch::Source::Mesh) {
            place(batch.source, batch.vertices, batch.shapes, nullptr, true, QSGTexture::Linear,
                  nullptr);
        }
    }
    while (child) {
        QSGNode* next = child->nextSibling();
        root->removeChildNode(child);
        delete child;
        child = next;
    }
    return root;
}

}  // namespace quillarene
