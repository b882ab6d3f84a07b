#pragma once

// The animated scenes of the living backdrop, and the one API every scene implements.
//
// A scene is drawn two ways from the same layer table:
// - paint(): a QPainter reference of the whole scene at (size, t). It is slow (a 1080p repaint
//   costs a core under software GL), so it serves as the test oracle and for still pictures.
// - The fast path used on screen: still layers, baked once per size with QPainter into images
//   (then textures), plus a per-frame draw list of the moving parts (vertex geometry with a
//   colour per vertex, baked sprites, parts of still layers). The SceneView item turns the
//   list into scene-graph nodes, in list order, on every tick of the scene clock.
//
// A scene keeps the layer order of its table: the draw list interleaves the still layers
// (SceneFrame::still) with the moving parts, so a still layer may hold several adjacent rows of
// the table but never reorders them. Where a moving part has to show what lies under a still
// layer (the neon sun's stripes show the sky through the sun), the scene bakes that underside
// as a layer of its own and draws the needed sub-rectangles of it (SceneFrame::stillPart).
//
// Cost: under a software rasteriser every blended pixel counts, so a scene puts as much as it
// can into one opaque still layer. Rows that only a later opaque row would hide may be baked
// under it and clipped away (the neon ground hides whatever lies below the horizon). A smooth
// layer that moves (nebulae drifting over a gradient) is a live layer: QPainter repaints it
// every frame at a fraction of the resolution (liveScale) and it is drawn scaled up, which
// costs far less than blending several full-screen shapes.
//
// All coordinates are logical pixels of the scene area, origin top left; sizes come from the
// item's size. Colours are straight (not premultiplied) 32-bit ARGB, as the tables give them.

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRandomGenerator>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

namespace quillarene {

class SceneClock;

// ---- Notation shared by the scenes --------------------------------------------------------

// The colour c with its alpha replaced by a (0..1), rounded to 8 bits.
inline QRgb sceneAlpha(QRgb c, double a) {
    const int alpha = int(std::lround(std::clamp(a, 0.0, 1.0) * 255.0));
    return (c & 0x00FFFFFFu) | (QRgb(alpha) << 24);
}
// A colour from channel fractions (red 1, green 79/255 ...) at alpha a.
inline QRgb sceneRgb(double r, double g, double b, double a = 1.0) {
    auto c = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return qRgba(c(r), c(g), c(b), c(a));
}
// The non-negative fractional part, and a remainder in [0, b) also for negative a.
inline double sceneFrac(double x) { return x - std::floor(x); }
inline double sceneWrap(double a, double b) { return std::fmod(std::fmod(a, b) + b, b); }

// ---- Per-frame draw list -------------------------------------------------------------------

// One vertex of the draw list: position, texture coordinate (0 for solid geometry) and a
// premultiplied colour (for textured parts the texel is multiplied by it).
struct SceneVertex {
    float x, y;
    float u, v;
    uchar r, g, b, a;
};

// One vertex of an anti-aliased box or capsule (rectangles, lines, discs): each is one quad
// whose fragments compute their own coverage from `local`, the position in the shape's frame.
struct SceneShapeVertex {
    float x, y;
    float lx, ly;
    float hx, hy, kind, factor;  // see app/ui/shaders/scene_shape.frag
    uchar a[4];                  // premultiplied colour at the start (left or top)
    uchar b[4];                  // and at the end
};

// A run of triangles that share one source: solid vertex colour, shapes, a still layer, a
// sprite or a live layer.
// Consecutive draws from one source land in one batch, so a frame is a handful of nodes.
struct SceneBatch {
    // Mesh: an opaque grid of a smooth picture with a colour per corner, drawn without
    // blending; its corners take a backdrop's overlay (not its fragments).
    enum class Source { Solid, Shape, Still, Sprite, Live, Mesh };
    Source source = Source::Solid;
    int index = 0;                         // the still layer, sprite or live layer
    std::vector<SceneVertex> vertices;     // a triangle list
    std::vector<SceneShapeVertex> shapes;  // a triangle list, for Source::Shape
};

// The moving parts of one frame, in drawing order. Shapes are anti-aliased like QPainter's
// with a one-pixel feather at their edges, so the fast path matches the reference.
class SceneFrame {
public:
    enum class Cap { Butt, Round };

    void clear();
    const std::vector<SceneBatch>& batches() const { return batches_; }
    size_t vertexCount() const;

    // Solid shapes (straight ARGB colours).
    void rect(const QRectF& r, QRgb colour);
    // A rectangle filled with a vertical two-colour gradient from its top to its bottom.
    void rectVertical(const QRectF& r, QRgb top, QRgb bottom);
    void triangle(QPointF a, QPointF b, QPointF c, QRgb colour);
    // A convex quadrilateral, corners in order around it.
    void quad(QPointF a, QPointF b, QPointF c, QPointF d, QRgb colour);
    // A quadrilateral through a transform (rotated or scaled rectangles).
    void rect(const QRectF& r, const QTransform& toScene, QRgb colour);
    // A straight stroke of `width`; the colour runs from `fromColour` at `from` to `toColour`
    // at `to` (a linear gradient along the line, as the streaks and shooting stars use).
    void line(QPointF from, QPointF to, double width, QRgb fromColour, QRgb toColour,
              Cap cap = Cap::Butt);
    void line(QPointF from, QPointF to, double width, QRgb colour, Cap cap = Cap::Butt) {
        line(from, to, width, colour, colour, cap);
    }
    void disc(QPointF centre, double radius, QRgb colour);
    // An opaque picture on a grid of columns × rows cells over `area`, `colourAt` (straight
    // ARGB, alpha ignored) read at every corner and interpolated in between: a smooth layer
    // that moves, for far less than repainting it or scaling a small picture up.
    template <typename ColourAt>
    void opaqueGrid(const QRectF& area, int columns, int rows, ColourAt colourAt);
    // A disc filled with a radial gradient about its own centre: (fraction of the radius,
    // colour) stops in rising order; past the last stop the last colour holds. The gradient
    // is interpolated linearly between stops, premultiplied, as QPainter does.
    struct Stop {
        double at;
        QRgb colour;
    };
    void radialDisc(QPointF centre, double radius, std::initializer_list<Stop> stops);

    // A sprite of the painter (see ScenePainter::sprite): its rect mapped through `toScene`,
    // every texel multiplied by `tint` (white at alpha a fades it; a colour tints a white mask).
    void sprite(int index, const QTransform& toScene, QRgb tint = 0xFFFFFFFF);
    // The part `part` (sprite units) of a sprite, mapped through `toScene`: several pictures
    // in one sprite are one draw (every draw has a fixed cost under a software rasteriser).
    void spritePart(int index, const QRectF& part, const QTransform& toScene,
                    QRgb tint = 0xFFFFFFFF);
    // A whole still layer at its bounds.
    void still(int index);
    // A whole still layer moved by `by`, only where it lands inside `clip`.
    void stillMoved(int index, QPointF by, const QRectF& clip);
    // The part of a still layer inside `rect` (scene coordinates, clipped to the layer's
    // bounds), drawn where it lies.
    void stillPart(int index, const QRectF& rect);
    // A live layer (see ScenePainter::paintLive) at its bounds.
    void live(int index);

    // Set by the engine before ScenePainter::frame: the still and live layers' bounds and the
    // sprites' rects, which the textured draws need for their texture coordinates.
    struct TextureInfo {
        QRectF rect;  // where the texture lies: scene coordinates (layers) or sprite units
        QSize pixels;
        QSizeF uv = {1, 1};  // the part of the texture that covers rect
    };
    void setTextures(std::vector<TextureInfo> stills, std::vector<TextureInfo> sprites,
                     std::vector<TextureInfo> lives = {});
    // Set by the engine before ScenePainter::frame: whether it lays this frame's lined rows
    // (ScenePainter::linedRows) into the lined still itself. When not, the scene draws those
    // lines as geometry.
    void setLinedInPlace(bool on) { linedInPlace_ = on; }
    bool linedInPlace() const { return linedInPlace_; }

private:
    SceneBatch& batch(SceneBatch::Source source, int index);
    void gridInto(const QRectF& area, int columns, int rows, const std::vector<QRgb>& colours);
    // A box (kind 0: gradient along ax, 2: gradient across) of half extents hx, hy, or a
    // capsule (kind 1) of half length hx and radius hy, about `centre` with unit axis ax.
    void shape(QPointF centre, QPointF ax, double hx, double hy, int kind, QRgb from, QRgb to,
               double factor = 1.0);
    void solidTriangle(const SceneVertex& a, const SceneVertex& b, const SceneVertex& c);
    void texturedQuad(SceneBatch::Source source, int index, const QPointF corners[4],
                      const QRectF& uv, QRgb tint);

    std::vector<SceneBatch> batches_;
    std::vector<TextureInfo> stills_;
    std::vector<TextureInfo> sprites_;
    std::vector<TextureInfo> lives_;
    bool linedInPlace_ = false;
};

template <typename ColourAt>
void SceneFrame::opaqueGrid(const QRectF& area, int columns, int rows, ColourAt colourAt) {
    if (columns < 1 || rows < 1 || area.isEmpty()) return;
    std::vector<QRgb> colours;
    colours.reserve(size_t((columns + 1) * (rows + 1)));
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= columns; ++i)
            colours.push_back(colourAt(QPointF(area.x() + area.width() * i / columns,
                                               area.y() + area.height() * j / rows)));
    gridInto(area, columns, rows, colours);
}

// ---- The painter -------------------------------------------------------------------------

// A picture baked once per scene size (a still layer) or once per size for a sprite. `rect`
// is where the image lies: for a still layer the scene rectangle it covers, for a sprite a
// rectangle in the sprite's own units that SceneFrame::sprite maps through its transform. The
// image may hold fewer pixels than the rect (quarter-resolution blurs are scaled up).
struct ScenePicture {
    QImage image;  // ARGB32_Premultiplied
    QRectF rect;
};

// A still layer whose pixels a scene rewrites in place as time goes on: one object per view
// keeps what it drew last and rewrites only the pixels that changed since (slow motion is
// quantised to whole steps, so most frames rewrite nothing), and the engine uploads only those
// rectangles. Under a software rasteriser one opaque picture drawn one texel per pixel is the
// cheapest thing to draw; the CPU then pays per rewritten pixel.
class ScenePatcher {
public:
    virtual ~ScenePatcher() = default;
    // Brings `image` (the layer's pixels over its stillBounds, ARGB32_Premultiplied and opaque;
    // on the first call freshly allocated) to time t, and appends every rectangle of pixels it
    // rewrote (image coordinates). The pixels are a function of t alone, whatever came before.
    virtual void update(QImage& image, double t, std::vector<QRect>& dirty) = 0;
};

// Base of the five scenes. A scene builds its element lists once, in its constructor, from its
// own seeded random source (rnd, pick), and afterwards only reads them: every method below is
// const and may be called for any size and time, in any order.
class ScenePainter {
public:
    // `clock` may be null (tests, still pictures): seconds() then reads 0.
    ScenePainter(quint32 seed, const SceneClock* clock);
    virtual ~ScenePainter();
    ScenePainter(const ScenePainter&) = delete;
    ScenePainter& operator=(const ScenePainter&) = delete;

    // The clock's time in seconds: the t of every layer table.
    double seconds() const;
    const SceneClock* clock() const { return clock_; }

    // The reference: the whole scene at (size, t), every row of the layer table in order, by
    // QPainter, into a painter whose origin is the scene's top left. It does not fill the
    // area first: the first row covers it.
    virtual void paint(QPainter& p, QSizeF size, double t) const = 0;
    // The reference as a picture (ARGB32_Premultiplied, black under the scene).
    QImage reference(QSize size, double t) const;

    // Still layers, baked once per size, each with the bounds it covers (keep them tight: every
    // pixel of a layer is blended each frame).
    virtual int stillCount() const = 0;
    virtual QRectF stillBounds(int index, QSizeF size) const = 0;
    // Paints still layer `index` in scene coordinates (the engine translates the painter to
    // the layer's bounds and clears it to transparent first).
    virtual void paintStill(int index, QPainter& p, QSizeF size) const = 0;
    // Bakes still layer `index` for `size`.
    ScenePicture bakeStill(int index, QSizeF size) const;

    // A patcher for still layer `index` at `size` when its pixels change over time (see
    // ScenePatcher); null, the default, for a layer baked once.
    virtual std::unique_ptr<ScenePatcher> patcher(int index, QSizeF size) const;

    // Sprites (blurred glows and the like), baked once per size. None by default.
    virtual int spriteCount() const { return 0; }
    virtual ScenePicture sprite(int index, QSizeF size) const;

    // Live layers: smooth moving layers repainted every frame at liveScale of the resolution
    // (the engine scales the painter; draw in scene coordinates). None by default.
    virtual int liveCount() const { return 0; }
    virtual QRectF liveBounds(int index, QSizeF size) const;
    virtual double liveScale(int) const { return 0.125; }
    virtual void paintLive(int index, QPainter& p, QSizeF size, double t) const;
    // Paints live layer `index` into `into` (reused from frame to frame while its size holds)
    // and tells where it lies.
    SceneFrame::TextureInfo bakeLive(int index, QSizeF size, double t, QImage& into) const;

    // Scan lines over the moving parts: the still layer that holds one period of them alone
    // (from row 0) and the period in rows. The engine darkens every moving part's pixels by
    // the lines' alpha on its row, as if the lines were laid over the whole scene last.
    virtual int scanStill() const { return -1; }
    virtual int scanPeriod() const { return 0; }

    // Lines across whole rows of a still layer (grid lines that move up or down): the engine
    // can mix those rows into the layer's texture itself, between the layer as baked and a
    // second bake of it with the lines' colour laid over every row (paintLined), instead of
    // drawing the lines over it. Under a software rasteriser a thin line costs a fragment pass
    // over every 4x4 block of pixels it touches; a row mixed on the CPU and uploaded costs a
    // few microseconds. linedStill: that layer, or -1.
    virtual int linedStill() const { return -1; }
    // The two bakes of the lined layer when its rows are mixed in place: without the lines
    // (`lines` false; by default paintStill of the layer) and with the lines' colour over every
    // row. Both may hold still rows that lie over the lines (mixing a row commutes with laying
    // the same colour over it), which the scene then leaves out of its frame.
    virtual void paintLined(QPainter& p, QSizeF size, bool lines) const;
    ScenePicture bakeLined(QSizeF size, bool lines) const;
    // The alpha of the colour the lined bake lays over every row: the engine keeps the lined
    // bake as the plain one times (1 - alpha) plus what the colour adds.
    virtual double linedAlpha() const { return 1; }
    // One row of this frame's lines: a scene row and the share of the lined bake in it (the
    // lines' coverage there, 0 to 1). A row named twice takes both, one over the other.
    struct LinedRow {
        int row;
        double share;
    };
    virtual void linedRows(QSizeF size, double t, std::vector<LinedRow>& out) const;

    // The moving parts and the layers in drawing order for (size, t).
    virtual void frame(SceneFrame& out, QSizeF size, double t) const = 0;

protected:
    // The next uniform real in [0, 1) and whole number in [0, n) of the scene's random source.
    double rnd() { return random_.generateDouble(); }
    int pick(int n) { return int(random_.bounded(n)); }

    // Renders painter `p` antialiased, as the reference draws.
    static void prepare(QPainter& p);

private:
    QRandomGenerator random_;
    const SceneClock* clock_;
};

// ---- The scene list ------------------------------------------------------------------------

using SceneBuild = std::unique_ptr<ScenePainter> (*)(const SceneClock* clock);

struct SceneEntry {
    const char* name;
    quint32 seed;
    SceneBuild build;
};

// Each scene's .cpp defines its build function; kScenes (scene_list.cpp) names them in order.
std::unique_ptr<ScenePainter> buildNeonCityScene(const SceneClock* clock);
std::unique_ptr<ScenePainter> buildSpaceScene(const SceneClock* clock);
std::unique_ptr<ScenePainter> buildForestScene(const SceneClock* clock);
std::unique_ptr<ScenePainter> buildRacingScene(const SceneClock* clock);
std::unique_ptr<ScenePainter> buildArcadeScene(const SceneClock* clock);

inline constexpr int kSceneCount = 5;
// The five scenes in their fixed order: the backdrop keys its slides by index (mod 5).
extern const std::array<SceneEntry, kSceneCount> kScenes;

// A scene index folded into 0..4.
inline int sceneIndex(int i) { return ((i % kSceneCount) + kSceneCount) % kSceneCount; }

}  // namespace quillarene
