/*
 * Collects a scene's shapes into batches of triangles for the scene graph, and bakes its still,
 * lined and live layers into images with QPainter. Drawing calls append to the last batch while
 * its kind fits, so batches keep the painting order. Colours are premultiplied by alpha and edge
 * coverage as the vertices are made, and soft edges come either from feathered triangles or from
 * quads that carry their shape's measurements. Textured draws look up their layer in the lists
 * given to setTextures(), so those must be set first; an index outside them draws nothing.
 */
#include "ui/scenes/scene_painter.h"

#include <QLineF>

#include "ui/style/scene_clock.h"

namespace quillarene {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Coverage scales colour and alpha alike, as premultiplied blending needs. For 0x80FF0000 at
// coverage 0.5 the alpha is 128 / 255 * 0.5, about 0.251, so both red and alpha come out as 64.
SceneVertex vertex(double x, double y, QRgb c, double coverage = 1.0) {
    const double a = qAlpha(c) / 255.0 * std::clamp(coverage, 0.0, 1.0);
    auto ch = [a](int v) { return uchar(std::lround(v * a)); };
    return {float(x),
            float(y),
            0,
            0,
            ch(qRed(c)),
            ch(qGreen(c)),
            ch(qBlue(c)),
            uchar(std::lround(255.0 * a))};
}

// The one-pixel feather across one axis of extent e: the inner half-extent that is fully
// covered, the outer one where coverage reaches 0, and the factor that keeps the covered
// area equal to e when e is thinner than a pixel.
struct Feather {
    double inner, outer, factor;
};
Feather featherOf(double e) {
    e = std::max(e, 0.0);
    if (e >= 1) return {e / 2 - 0.5, e / 2 + 0.5, 1.0};
    const double outer = 0.5 + e / 2;
    return {0, outer, e / outer};
}

// The capsule's edge (coverage falling from 1 to 0 over the pixel around the radius) covers
// more than the true disc when the radius is under a pixel: this factor keeps the area.
double discFactor(double r) {
    // `a` is where coverage starts to fall and `b` where it reaches 0. The volume is coverage
    // summed over the plane: a full disc up to `a`, then the sloping ring. For a radius of 0.5 it
    // is pi / 3 against a true area of pi / 4, so the factor is 0.75.
    const double a = std::max(r - 0.5, 0.0), b = r + 0.5;
    const double volume =
        kPi * a * a + 2 * kPi * (b * (b * b - a * a) / 2 - (b * b * b - a * a * a) / 3);
    return std::min(1.0, kPi * r * r / volume);
}

}  // namespace

// ---- SceneFrame ------------------------------------------------------------------------------

void SceneFrame::clear() {
    for (SceneBatch& b : batches_) b.vertices.clear();
    batches_.clear();
}

size_t SceneFrame::vertexCount() const {
    size_t n = 0;
    for (const SceneBatch& b : batches_) n += b.vertices.size() + b.shapes.size();
    return n;
}

// `c` is the centre, `ax` a unit vector along the shape, `hx` and `hy` the half extents. From the
// callers, kind 0 is a box, 1 a capsule with round ends and 2 a box shaded from top to bottom. The
// second axis is `ax` turned by a quarter, so shapes always have right angles.
void SceneFrame::shape(QPointF c, QPointF ax, double hx, double hy, int kind, QRgb from, QRgb to,
                       double factor) {
    const QPointF ay(-ax.y(), ax.x());
    // The quad reaches one pixel past the shape, where coverage has fallen to 0.
    const double ex = hx + (kind == 1 ? hy : 0) + 1, ey = hy + 1;
    // Made at a dummy position, just to get the two colours premultiplied the same way as
    // elsewhere.
    const SceneVertex ca = vertex(0, 0, from), cb = vertex(0, 0, to);
    auto corner = [&](double lx, double ly) {
        const QPointF p = c + ax * lx + ay * ly;
        return SceneShapeVertex{float(p.x()),
                                float(p.y()),
                                float(lx),
                                float(ly),
                                float(hx),
                                float(hy),
                                float(kind),
                                float(factor),
                                {ca.r, ca.g, ca.b, ca.a},
                                {cb.r, cb.g, cb.b, cb.a}};
    };
    const SceneShapeVertex v[4] = {corner(-ex, -ey), corner(ex, -ey), corner(ex, ey),
                                   corner(-ex, ey)};
    auto& out = batch(SceneBatch::Source::Shape, 0).shapes;
    for (int i : {0, 1, 2, 0, 2, 3}) out.push_back(v[i]);
}

// Replaces all three lists at once. Their sizes decide which indices the textured draws accept,
// and their rectangles say where the layers lie.
void SceneFrame::setTextures(std::vector<TextureInfo> stills, std::vector<TextureInfo> sprites,
                             std::vector<TextureInfo> lives) {
    stills_ = std::move(stills);
    sprites_ = std::move(sprites);
    lives_ = std::move(lives);
}

// Just the last batch can be extended, since joining an earlier one would change what covers what:
// solid, solid, shape, solid makes three batches. Solid, shape and mesh batches ignore the index,
// having no texture to tell apart. The returned reference is good until the next call that may add
// a batch.
SceneBatch& SceneFrame::batch(SceneBatch::Source source, int index) {
    if (batches_.empty() || batches_.back().source != source ||
        (source != SceneBatch::Source::Solid && source != SceneBatch::Source::Shape &&
         source != SceneBatch::Source::Mesh && batches_.back().index != index)) {
        batches_.push_back({source, index, {}});
        if (source == SceneBatch::Source::Shape)
            batches_.back().shapes.reserve(4096);
        else
            batches_.back().vertices.reserve(source == SceneBatch::Source::Solid ? 1024 : 64);
    }
    return batches_.back();
}

// Adds the corners as they are, with no feather; line() uses it for quads whose coverage is
// already worked out.
void SceneFrame::solidTriangle(const SceneVertex& a, const SceneVertex& b, const SceneVertex& c) {
    auto& v = batch(SceneBatch::Source::Solid, 0).vertices;
    v.push_back(a);
    v.push_back(b);
    v.push_back(c);
}

// A box in its own frame (origin, unit axes ax and ay, extents ex and ey from the origin at
// its top left) with a feathered edge; colour per position along ax through `colourAt`.
template <typename ColourAt>
static void featheredBox(SceneFrame& frame, std::vector<SceneVertex>& out, QPointF origin,
                         QPointF ax, QPointF ay, double ex, double ey, ColourAt colourAt) {
    (void)frame;
    // The box becomes a grid of four by four points. The four inner ones get full coverage and the
    // twelve outer ones none, so interpolation across the border cells draws the soft edge.
    const Feather fx = featherOf(ex), fy = featherOf(ey);
    const double cover = fx.factor * fy.factor;
    const double cx = ex / 2, cy = ey / 2;
    // Positions along each axis: outer, inner, inner, outer.
    const double xs[4] = {cx - fx.outer, cx - fx.inner, cx + fx.inner, cx + fx.outer};
    const double ys[4] = {cy - fy.outer, cy - fy.inner, cy + fy.inner, cy + fy.outer};
    SceneVertex grid[4][4];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const QPointF p = origin + ax * xs[i] + ay * ys[j];
            const bool inside = (i == 1 || i == 2) && (j == 1 || j == 2);
            // Outer points lie half a pixel or more beyond the ends, so `colourAt` is also asked
            // for places outside 0 to 1: for a box 10 long it gets -0.05 and 1.05. The lower bound
            // on the divisor keeps an empty box from dividing by zero.
            grid[j][i] =
                vertex(p.x(), p.y(), colourAt(xs[i] / std::max(ex, 1e-9)), inside ? cover : 0.0);
        }
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // The degenerate middle cells of a thin box have zero area; they cost little.
            out.push_back(grid[j][i]);
            out.push_back(grid[j][i + 1]);
            out.push_back(grid[j + 1][i + 1]);
            out.push_back(grid[j][i]);
            out.push_back(grid[j + 1][i + 1]);
            out.push_back(grid[j + 1][i]);
        }
}

void SceneFrame::rect(const QRectF& r, QRgb colour) {
    // Written as a negated test so that a NaN width or height is rejected along with zero and
    // negative ones.
    if (!(r.width() > 0 && r.height() > 0)) return;
    shape(r.center(), QPointF(1, 0), r.width() / 2, r.height() / 2, 0, colour, colour);
}

void SceneFrame::rectVertical(const QRectF& r, QRgb top, QRgb bottom) {
    if (!(r.width() > 0 && r.height() > 0)) return;
    shape(r.center(), QPointF(1, 0), r.width() / 2, r.height() / 2, 2, top, bottom);
}

void SceneFrame::rect(const QRectF& r, const QTransform& toScene, QRgb colour) {
    // The sides are measured after mapping, so a scale in the transform ends up in the half
    // extents and a rotation in the axis. The transform should keep right angles, as shape()
    // builds the second axis itself. One that flattens a side to nothing draws nothing.
    const QPointF o = toScene.map(r.topLeft());
    const QPointF x = toScene.map(r.topRight()) - o;
    const QPointF y = toScene.map(r.bottomLeft()) - o;
    const double lx = std::hypot(x.x(), x.y()), ly = std::hypot(y.x(), y.y());
    if (lx <= 0 || ly <= 0) return;
    shape(toScene.map(r.center()), x / lx, lx / 2, ly / 2, 0, colour, colour);
}

void SceneFrame::line(QPointF from, QPointF to, double width, QRgb fromColour, QRgb toColour,
                      Cap cap) {
    const QPointF d = to - from;
    const double length = std::hypot(d.x(), d.y());
    // A round cap of zero length still goes on and becomes a dot; a butt end of zero length has no
    // area.
    if (width <= 0 || (length <= 0 && cap == Cap::Butt)) return;
    // An axis-aligned line of one colour between whole pixels covers whole pixel rows (or
    // columns) with a known share each: flat quads of solid colour are exact and far cheaper
    // to fill than a shape whose every fragment works out its own coverage.
    const bool horizontal = d.y() == 0, vertical = d.x() == 0;
    auto whole = [](double v) { return v == std::floor(v); };
    if (cap == Cap::Butt && fromColour == toColour && length > 0 && (horizontal || vertical) &&
        whole(horizontal ? from.x() : from.y()) && whole(horizontal ? to.x() : to.y())) {
        const double a0 = horizontal ? std::min(from.x(), to.x()) : std::min(from.y(), to.y());
        const double a1 = a0 + length;
        const double centre = horizontal ? from.y() : from.x();
        const double lo = centre - width / 2, hi = centre + width / 2;
        // Draws one strip along the line: `b0` and `b1` bound it across the line, while `a0` and
        // `a1` are the line's ends. Swapping the roles of x and y serves both directions.
        auto span = [&](double b0, double b1, double coverage) {
            SceneVertex v[4];
            const double xs[4] = {horizontal ? a0 : b0, horizontal ? a1 : b1, horizontal ? a1 : b1,
                                  horizontal ? a0 : b0};
            const double ys[4] = {horizontal ? b0 : a0, horizontal ? b0 : a0, horizontal ? b1 : a1,
                                  horizontal ? b1 : a1};
            for (int i = 0; i < 4; ++i) v[i] = vertex(xs[i], ys[i], fromColour, coverage);
            solidTriangle(v[0], v[1], v[2]);
            solidTriangle(v[0], v[2], v[3]);
        };
        const double first = std::floor(lo), last = std::ceil(hi);
        // Full rows are gathered into one strip and partial ones drawn alone. With a centre of 10
        // and a width of 3 the line spans 8.5 to 11.5: row 8 gets 0.5, rows 9 and 10 form one full
        // strip, row 11 gets 0.5.
        double runStart = first;
        for (double j = first; j < last; ++j) {
            const double coverage = std::min(j + 1, hi) - std::max(j, lo);
            const bool full = coverage >= 1;
            if (!full) {
                if (runStart < j) span(runStart, j, 1);
                span(j, j + 1, coverage);
                runStart = j + 1;
            }
        }
        if (runStart < last) span(runStart, last, 1);
        return;
    }
    // A line of zero length has no direction, so any unit axis will do for the round dot it
    // becomes.
    const QPointF u = length > 0 ? d / length : QPointF(1, 0);
    shape((from + to) / 2, u, length / 2, width / 2, cap == Cap::Round ? 1 : 0, fromColour,
          toColour, cap == Cap::Round ? discFactor(width / 2) : 1.0);
}

void SceneFrame::disc(QPointF c, double radius, QRgb colour) {
    if (radius <= 0) return;
    // A capsule with no straight part is a disc, so this shares the batch and the area correction
    // of round lines.
    shape(c, QPointF(1, 0), 0, radius, 1, colour, colour, discFactor(radius));
}

void SceneFrame::radialDisc(QPointF c, double radius, std::initializer_list<Stop> stops) {
    if (radius <= 0 || stops.size() == 0) return;
    // Stops are fractions of the radius and should be in rising order. The colours of the first
    // and last are carried on to the centre and the rim, so the rings cover the whole disc.
    std::vector<Stop> rings(stops);
    if (rings.front().at > 0) rings.insert(rings.begin(), {0, rings.front().colour});
    if (rings.back().at < 1) rings.push_back({1, rings.back().colour});
    // An edge that is not transparent gets the usual half-pixel feather.
    const bool feather = qAlpha(rings.back().colour) > 0;
    // About one segment for 8 pixels of circumference, within limits: a radius of 10 would get 8
    // and is raised to 24, a radius of 100 gets 79, and a radius of 300 is held at 180.
    const int steps = std::clamp(int(std::ceil(2 * kPi * radius / 8)), 24, 180);
    auto& out = batch(SceneBatch::Source::Solid, 0).vertices;
    std::vector<double> cs(steps + 1), sn(steps + 1);
    for (int i = 0; i <= steps; ++i) {
        cs[i] = std::cos(2 * kPi * i / steps);
        sn[i] = std::sin(2 * kPi * i / steps);
    }
    auto ring = [&](double r0, QRgb c0, double a0, double r1, QRgb c1, double a1) {
        for (int i = 0; i < steps; ++i) {
            const SceneVertex p00 = vertex(c.x() + cs[i] * r0, c.y() + sn[i] * r0, c0, a0);
            const SceneVertex p01 = vertex(c.x() + cs[i + 1] * r0, c.y() + sn[i + 1] * r0, c0, a0);
            const SceneVertex p10 = vertex(c.x() + cs[i] * r1, c.y() + sn[i] * r1, c1, a1);
            const SceneVertex p11 = vertex(c.x() + cs[i + 1] * r1, c.y() + sn[i + 1] * r1, c1, a1);
            // At the centre both inner points coincide, so one triangle is enough and the second
            // would have no area.
            if (r0 <= 0) {
                for (const SceneVertex& v : {p00, p10, p11}) out.push_back(v);
            } else {
                for (const SceneVertex& v : {p00, p10, p11, p00, p11, p01}) out.push_back(v);
            }
        }
    };
    for (size_t k = 0; k + 1 < rings.size(); ++k) {
        double r0 = rings[k].at * radius, r1 = rings[k + 1].at * radius;
        // The last ring ends half a pixel early to leave room for the feather: with a radius of 20
        // it stops at 19.5 and the fade runs from 19.5 to 20.5.
        if (feather && k + 2 == rings.size()) r1 = std::max(r0, r1 - 0.5);
        // Two stops at the same place make a ring without width, which is skipped and leaves a
        // hard change of colour.
        if (r1 > r0) ring(r0, rings[k].colour, 1, r1, rings[k + 1].colour, 1);
    }
    if (feather) {
        const double r0 = std::max(radius - 0.5, 0.0);
        ring(r0, rings.back().colour, 1, radius + 0.5, rings.back().colour, 0);
    }
}

// A convex polygon: the edges pushed out and in by half a pixel, the ring between feathered.
static void featheredPolygon(std::vector<SceneVertex>& out, const QPointF* p, int n, QRgb colour) {
    // Twice the signed area. Its sign tells which way round the corners run, so callers may give
    // them in either order and the normals still point outwards. A polygon without area has no
    // outside and is dropped.
    double area = 0;
    for (int i = 0; i < n; ++i) {
        const QPointF a = p[i], b = p[(i + 1) % n];
        area += a.x() * b.y() - b.x() * a.y();
    }
    if (std::abs(area) < 1e-9) return;
    const double sign = area > 0 ? 1 : -1;
    // These arrays limit the polygon to eight corners; the callers here pass three or four.
    QPointF inner[8], outer[8];
    for (int i = 0; i < n; ++i) {
        const QPointF prev = p[(i + n - 1) % n], cur = p[i], next = p[(i + 1) % n];
        auto normal = [sign](QPointF a, QPointF b) {
            const QPointF d = b - a;
            const double l = std::hypot(d.x(), d.y());
            // A repeated corner gives an edge without direction; its zero normal lets the
            // neighbouring edge decide alone.
            if (l <= 0) return QPointF(0, 0);
            return QPointF(d.y(), -d.x()) * (sign / l);  // outward
        };
        const QPointF n1 = normal(prev, cur), n2 = normal(cur, next);
        QPointF m = n1 + n2;
        // Dividing the summed normals by this value moves both edges by the same distance. At a
        // right angle with normals (0, -1) and (1, 0) the offset is (1, -1), so a corner at (10,
        // 0) goes out to (10.5, -0.5) and in to (9.5, 0.5). Where the edges double back the
        // divisor nears 0, and one normal is used instead.
        const double dot = 1 + n1.x() * n2.x() + n1.y() * n2.y();
        m = dot > 1e-3 ? m / dot : n1;
        const double len = std::hypot(m.x(), m.y());
        if (len > 2) m *= 2 / len;  // sharp corners: keep the miter short
        inner[i] = cur - m * 0.5;
        outer[i] = cur + m * 0.5;
    }
    std::vector<SceneVertex> in(n), ou(n);
    for (int i = 0; i < n; ++i) {
        in[i] = vertex(inner[i].x(), inner[i].y(), colour);
        ou[i] = vertex(outer[i].x(), outer[i].y(), colour, 0);
    }
    // The inside is a fan from the first corner, which fills the shape correctly just because it
    // is convex.
    for (int i = 1; i + 1 < n; ++i) {
        out.push_back(in[0]);
        out.push_back(in[i]);
        out.push_back(in[i + 1]);
    }
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        for (const SceneVertex& v : {in[i], ou[i], ou[j], in[i], ou[j], in[j]}) out.push_back(v);
    }
}

// `colours` holds the grid's corners row by row, one more each way than there are cells: 4 columns
// and 3 rows need 20 colours and give 72 vertices. Alpha is forced to opaque because meshes are
// drawn without blending.
void SceneFrame::gridInto(const QRectF& area, int columns, int rows,
                          const std::vector<QRgb>& colours) {
    auto& out = batch(SceneBatch::Source::Mesh, 0).vertices;
    auto v = [&](int i, int j) {
        return vertex(area.x() + area.width() * i / columns, area.y() + area.height() * j / rows,
                      colours[size_t(j * (columns + 1) + i)] | 0xFF000000u);
    };
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const SceneVertex a = v(i, j), b = v(i + 1, j), c = v(i + 1, j + 1), d = v(i, j + 1);
            for (const SceneVertex& x : {a, b, c, a, c, d}) out.push_back(x);
        }
}

void SceneFrame::triangle(QPointF a, QPointF b, QPointF c, QRgb colour) {
    const QPointF p[3] = {a, b, c};
    featheredPolygon(batch(SceneBatch::Source::Solid, 0).vertices, p, 3, colour);
}

void SceneFrame::quad(QPointF a, QPointF b, QPointF c, QPointF d, QRgb colour) {
    const QPointF p[4] = {a, b, c, d};
    featheredPolygon(batch(SceneBatch::Source::Solid, 0).vertices, p, 4, colour);
}

// Corners go round from the top left, in the same order as the texture coordinates built here;
// another order would turn or mirror the picture. The tint is premultiplied, so its alpha fades
// the texture's colours too.
void SceneFrame::texturedQuad(SceneBatch::Source source, int index, const QPointF corners[4],
                              const QRectF& uv, QRgb tint) {
    auto& out = batch(source, index).vertices;
    const QPointF uvs[4] = {uv.topLeft(), uv.topRight(), uv.bottomRight(), uv.bottomLeft()};
    SceneVertex v[4];
    for (int i = 0; i < 4; ++i) {
        v[i] = vertex(corners[i].x(), corners[i].y(), tint);
        v[i].u = float(uvs[i].x());
        v[i].v = float(uvs[i].y());
    }
    for (int i : {0, 1, 2, 0, 2, 3}) out.push_back(v[i]);
}

void SceneFrame::sprite(int index, const QTransform& toScene, QRgb tint) {
    if (index < 0 || index >= int(sprites_.size())) return;
    const QRectF r = sprites_[index].rect;
    const QPointF corners[4] = {toScene.map(r.topLeft()), toScene.map(r.topRight()),
                                toScene.map(r.bottomRight()), toScene.map(r.bottomLeft())};
    texturedQuad(SceneBatch::Source::Sprite, index, corners, QRectF(0, 0, 1, 1), tint);
}

// `part` is in the sprite's own coordinates, like its rectangle. For a sprite from -10 to 10, a
// part from 0 to 10 starts at 0.5 of the texture and spans 0.5.
void SceneFrame::spritePart(int index, const QRectF& part, const QTransform& toScene, QRgb tint) {
    if (index < 0 || index >= int(sprites_.size())) return;
    const QRectF r = sprites_[index].rect;
    const QPointF corners[4] = {toScene.map(part.topLeft()), toScene.map(part.topRight()),
                                toScene.map(part.bottomRight()), toScene.map(part.bottomLeft())};
    const QRectF uv((part.x() - r.x()) / r.width(), (part.y() - r.y()) / r.height(),
                    part.width() / r.width(), part.height() / r.height());
    texturedQuad(SceneBatch::Source::Sprite, index, corners, uv, tint);
}

void SceneFrame::still(int index) {
    if (index < 0 || index >= int(stills_.size())) return;
    const QRectF r = stills_[index].rect;
    const QPointF corners[4] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
    // White at full alpha leaves the baked pixels as they are.
    texturedQuad(SceneBatch::Source::Still, index, corners, QRectF(0, 0, 1, 1), 0xFFFFFFFF);
}

void SceneFrame::stillMoved(int index, QPointF by, const QRectF& clip) {
    if (index < 0 || index >= int(stills_.size())) return;
    const QRectF bounds = stills_[index].rect;
    // The layer is moved first and clipped after, then the visible piece is moved back to find its
    // pixels. A layer from 0 to 100, moved by 30 and clipped to 0 to 100, shows at 30 to 100 and
    // takes the first 0.7 of the texture.
    const QRectF r = bounds.translated(by).intersected(clip);
    if (r.isEmpty()) return;
    const QPointF corners[4] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
    const QRectF source = r.translated(-by);
    const QRectF uv((source.x() - bounds.x()) / bounds.width(),
                    (source.y() - bounds.y()) / bounds.height(), source.width() / bounds.width(),
                    source.height() / bounds.height());
    texturedQuad(SceneBatch::Source::Still, index, corners, uv, 0xFFFFFFFF);
}

void SceneFrame::live(int index) {
    if (index < 0 || index >= int(lives_.size())) return;
    const QRectF r = lives_[index].rect;
    const QPointF corners[4] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
    // The texture is rounded up to whole pixels, so just the share that bakeLive() reports as
    // covered is stretched over the layer's rectangle.
    texturedQuad(SceneBatch::Source::Live, index, corners, QRectF(QPointF(0, 0), lives_[index].uv),
                 0xFFFFFFFF);
}

void SceneFrame::stillPart(int index, const QRectF& rect) {
    if (index < 0 || index >= int(stills_.size())) return;
    const QRectF bounds = stills_[index].rect;
    const QRectF r = rect.intersected(bounds);
    if (r.isEmpty()) return;
    // Feathered like a solid rectangle: the tint's alpha falls off across the edge pixel.
    std::vector<SceneVertex>& out = batch(SceneBatch::Source::Still, index).vertices;
    // The batch may already hold other parts of the same still; their texture coordinates are left
    // alone.
    const size_t first = out.size();
    featheredBox(*this, out, r.topLeft(), QPointF(1, 0), QPointF(0, 1), r.width(), r.height(),
                 [](double) { return QRgb(0xFFFFFFFF); });
    for (size_t i = first; i < out.size(); ++i) {
        SceneVertex& v = out[i];
        // Taken from the final position, feather included, so the picture's pixels stay where the
        // whole still would show them.
        v.u = float((v.x - bounds.x()) / bounds.width());
        v.v = float((v.y - bounds.y()) / bounds.height());
    }
}

// ---- ScenePainter ----------------------------------------------------------------------------

ScenePainter::ScenePainter(quint32 seed, const SceneClock* clock) : random_(seed), clock_(clock) {}

ScenePainter::~ScenePainter() = default;

// A painter without a clock stands at time 0.
double ScenePainter::seconds() const { return clock_ ? clock_->seconds() : 0.0; }

void ScenePainter::prepare(QPainter& p) { p.setRenderHint(QPainter::Antialiasing, true); }

// Paints the whole scene with QPainter in one pass, on opaque black and without batches or baked
// layers. The image depends on the size and `t` passed in, not on seconds().
QImage ScenePainter::reference(QSize size, double t) const {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    prepare(p);
    paint(p, QSizeF(size), t);
    p.end();
    return image;
}

namespace {

// A transparent picture over the whole pixels of bounds, painted in the scene's coordinates.
template <typename Paint>
ScenePicture bakeOver(const QRectF& bounds, Paint&& paint) {
    // Bounds are widened to whole pixels, so 10.4 to 20.6 becomes 10 to 21, and the picture
    // reports that wider rectangle. Drawn there, its pixels fall one to one on the scene's.
    const QRect pixels = bounds.toAlignedRect();
    ScenePicture picture;
    picture.rect = QRectF(pixels);
    // Empty bounds still get an image of one transparent pixel, as a painter can't open on an
    // image without size.
    picture.image =
        QImage(pixels.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    picture.image.fill(Qt::transparent);
    QPainter p(&picture.image);
    p.translate(-pixels.topLeft());
    paint(p);
    p.end();
    return picture;
}

}  // namespace

ScenePicture ScenePainter::bakeStill(int index, QSizeF size) const {
    return bakeOver(stillBounds(index, size), [&](QPainter& p) {
        prepare(p);
        paintStill(index, p, size);
    });
}

// By default the flag is ignored and both bakes come out the same; a scene with lines overrides
// this to leave them out or draw them.
void ScenePainter::paintLined(QPainter& p, QSizeF size, bool) const {
    paintStill(linedStill(), p, size);
}

void ScenePainter::linedRows(QSizeF, double, std::vector<LinedRow>&) const {}

// Both values of `lines` use the same bounds, so the two pictures match pixel for pixel and can be
// mixed row by row.
ScenePicture ScenePainter::bakeLined(QSizeF size, bool lines) const {
    return bakeOver(stillBounds(linedStill(), size), [&](QPainter& p) {
        prepare(p);
        paintLined(p, size, lines);
    });
}

// Null tells the caller that the still has no patcher.
std::unique_ptr<ScenePatcher> ScenePainter::patcher(int, QSizeF) const { return nullptr; }

ScenePicture ScenePainter::sprite(int, QSizeF) const { return {}; }

QRectF ScenePainter::liveBounds(int, QSizeF size) const { return QRectF(QPointF(0, 0), size); }

void ScenePainter::paintLive(int, QPainter&, QSizeF, double) const {}

// Repaints a live layer into the caller's image, which is replaced when the pixel size changes and
// otherwise reused. Bounds of 101 by 50 at scale 0.5 need 50.5 by 25 pixels and get 51 by 25, so
// the returned share is about 0.99 across and 1 down.
SceneFrame::TextureInfo ScenePainter::bakeLive(int index, QSizeF size, double t,
                                               QImage& into) const {
    const QRectF bounds = liveBounds(index, size);
    const double scale = liveScale(index);
    const QSize pixels(std::max(1, int(std::ceil(bounds.width() * scale))),
                       std::max(1, int(std::ceil(bounds.height() * scale))));
    if (into.size() != pixels) into = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // A reused image still holds the previous frame, which would show through the transparent
    // parts.
    into.fill(Qt::transparent);
    QPainter p(&into);
    prepare(p);
    // Painter transforms act on points in reverse order: the layer's corner is moved to the origin
    // first and then scaled, so the offset is scaled along with it.
    p.scale(scale, scale);
    p.translate(-bounds.topLeft());
    paintLive(index, p, size, t);
    p.end();
    return {
        bounds, pixels,
        QSizeF(bounds.width() * scale / pixels.width(), bounds.height() * scale / pixels.height())};
}

}  // namespace quillarene
