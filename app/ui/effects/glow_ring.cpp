/*
 * Draws a glowing ring around a rounded rectangle as a sharp line plus a soft band.
 * glowRingProfile() bakes the brightness across the ring into a one-row texture and reports where
 * it is lit; glowRingMesh() then covers just that strip with triangles. Each vertex carries its
 * angle around the centre and its place in the profile. updatePaintNode() rebuilds the profile
 * first and the mesh second, because the mesh needs the lit bounds. Turn, colours and stops are
 * uniforms, so changing them rebuilds neither.
 */
#include "ui/effects/glow_ring.h"

#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGMaterial>
#include <QSGMaterialShader>
#include <QSGTexture>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "ui/scenes/material_uniforms.h"

namespace quillarene {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The same closed form the band had on the GPU, so the ring keeps its look to the level.
double erfApprox(double x) {
    // The formula works on the square of x, which loses the sign, so the last line puts it back.
    const double x2 = x * x, a = 0.147;
    const double e = std::sqrt(1.0 - std::exp(-x2 * (1.2732395 + a * x2) / (1.0 + a * x2)));
    return x < 0 ? -e : e;
}

}  // namespace

// Each texel stands for a signed distance d from the outline, negative inside, running from -reach
// to +reach. Red holds the line and green the band, both scaled by their alpha.
GlowRingProfile glowRingProfile(const GlowRingLook& look, int width) {
    GlowRingProfile p;
    p.row = QImage(width, 1, QImage::Format_RGBA8888);
    auto* texel = p.row.scanLine(0);
    // This is 1 / (sigma * sqrt 2), the factor that turns a distance into the argument of the
    // error function. The lower bound keeps a sigma of 0 from dividing by zero and gives a band
    // with hard edges.
    const double k = 0.70710678 / std::max(look.bandSigma, 1e-6);
    const double h = 0.5 * look.bandWidth;
    int first = width, last = -1;
    for (int i = 0; i < width; ++i) {
        // Sampled at texel centres: with width 4 and reach 40 the distances are -30, -10, 10 and
        // 30.
        const double d = ((i + 0.5) / width * 2 - 1) * look.reach;
        // The line fades over one pixel at each side. With a lineWidth of 2 it is full up to 0.5
        // from the outline, half at 1 and gone at 1.5.
        const double line =
            std::clamp(0.5 * look.lineWidth + 0.5 - std::abs(d), 0.0, 1.0) * look.lineAlpha;
        // The difference of two error functions is a box of bandWidth blurred by bandSigma, so a
        // wide blur also lowers the peak.
        const double band =
            0.5 * (erfApprox((d + h) * k) - erfApprox((d - h) * k)) * look.bandAlpha;
        const int r = std::clamp(int(std::lround(line * 255)), 0, 255);
        const int g = std::clamp(int(std::lround(band * 255)), 0, 255);
        texel[4 * i + 0] = uchar(r);
        texel[4 * i + 1] = uchar(g);
        texel[4 * i + 2] = 0;
        texel[4 * i + 3] = 255;
        // Judged on the rounded bytes, so a glow too faint for one level does not widen the mesh.
        if (r > 0 || g > 0) {
            first = std::min(first, i);
            last = i;
        }
    }
    // One zero texel past the last one lit on each side: a filtered sample beyond it reads
    // zeros only.
    auto at = [&](int i) { return ((i + 0.5) / width * 2 - 1) * look.reach; };
    // Nothing is lit, so the bounds keep their initial values.
    if (last < 0) return p;
    // If the outermost texel is itself lit, there is no zero texel beyond it and the bound is the
    // full reach.
    p.inner = first == 0 ? -look.reach : at(first - 1);
    p.outer = last == width - 1 ? look.reach : at(last + 1);
    return p;
}

// The outline is inset by reach on all sides, which leaves room for the glow within the item. A
// size of 200 x 100 with reach 20 gives an outline of 160 x 60 at (20, 20), whose radius can be 30
// at most. The result is a plain triangle list, and it is empty when the outline has no area or
// the lit range is empty.
std::vector<GlowRingVertex> glowRingMesh(QSizeF size, double radius, double reach, double inner,
                                         double outer) {
    std::vector<GlowRingVertex> out;
    const double left = reach, top = reach;
    const double right = size.width() - reach, bottom = size.height() - reach;
    const double pw = right - left, ph = bottom - top;
    if (pw <= 0 || ph <= 0 || outer <= inner) return out;
    const double r = std::clamp(radius, 0.0, std::min(pw, ph) / 2);
    // Inwards the band can go no further than the middle of the shorter side, where opposite sides
    // meet.
    const double depth = std::clamp(-inner, 0.0, std::min(pw, ph) / 2);
    const double dIn = -depth;
    const double dOut = std::clamp(outer, 0.0, reach);
    const QPointF centre(left + pw / 2, top + ph / 2);

    auto vertex = [&](QPointF p, double d, double near) {
        double turn = std::atan2(p.y() - centre.y(), p.x() - centre.x()) / (2 * kPi);
        // Unwrapped next to the triangle's first corner: the sweep is interpolated.
        turn = near + std::remainder(turn - near, 1.0);
        // The last value is the inverse of the distance formula in glowRingProfile: d = -reach
        // maps to 0, the outline to 0.5 and +reach to 1.
        return GlowRingVertex{float(p.x()), float(p.y()), float(turn),
                              float(0.5 + 0.5 * d / reach)};
    };
    auto triangle = [&](QPointF a, double da, QPointF b, double db, QPointF c, double dc) {
        const double twice = (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
        // Where the rows shrink to a corner's centre, one triangle of the quad has no area and is
        // dropped.
        if (std::abs(twice) < 1e-9) return;
        const GlowRingVertex first = vertex(a, da, 0);
        out.push_back(first);
        out.push_back(vertex(b, db, first.sweep));
        out.push_back(vertex(c, dc, first.sweep));
    };
    auto quad = [&](QPointF a, double da, QPointF b, double db, QPointF c, double dc, QPointF e,
                    double de) {
        triangle(a, da, b, db, c, dc);
        triangle(a, da, c, dc, e, de);
    };

    // Rows across the rounded part of the band; the outline itself is one, so the sharp line
    // and the colour there are exact.
    std::vector<double> rows = {std::max(dIn, -r), std::max(dIn, -r) / 2, 0, dOut / 2, dOut};
    // The rows stop at -r, because a deeper arc would have a negative radius. With r 12, dIn -20
    // and dOut 16 they are -12, -6, 0, 8 and 16. Equal neighbours, as when r or dOut is 0, are
    // merged so that no empty strips arise.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

    // The straight edges: the outline from `from` to `to`, d along the outward `normal`.
    struct Edge {
        QPointF from, to, normal;
    };
    // The edges run clockwise between the rounded corners.
    const Edge edges[] = {
        {{left + r, top}, {right - r, top}, {0, -1}},
        {{right, top + r}, {right, bottom - r}, {1, 0}},
        {{right - r, bottom}, {left + r, bottom}, {0, 1}},
        {{left, bottom - r}, {left, top + r}, {-1, 0}},
    };
    constexpr double kStep = 24;  // px along an edge between vertices
    for (const Edge& e : edges) {
        const QPointF along = e.to - e.from;
        const double length = std::hypot(along.x(), along.y());
        // An edge vanishes when the two corners take up its whole side, as in a circle.
        if (length <= 0) continue;
        // The angle does not grow evenly along a straight edge, so short columns keep its linear
        // interpolation close. An edge of 60 px gets ceil(2.5) = 3 columns of 20 px.
        const int columns = std::max(1, int(std::ceil(length / kStep)));
        for (int c = 0; c < columns; ++c) {
            const QPointF p0 = e.from + along * (double(c) / columns);
            const QPointF p1 = e.from + along * (double(c + 1) / columns);
            for (size_t i = 0; i + 1 < rows.size(); ++i) {
                const double a = rows[i], b = rows[i + 1];
                quad(p0 + e.normal * a, a, p1 + e.normal * a, a, p1 + e.normal * b, b,
                     p0 + e.normal * b, b);
            }
        }
    }

    // The corners: arcs about each corner's centre, d = distance - r.
    struct Corner {
        QPointF centre;
        double from;  // radians, y down
    };
    // With y pointing down, angles grow clockwise on screen: the top left corner starts at pi,
    // facing left, and ends a quarter turn later facing up.
    const Corner corners[] = {
        {{left + r, top + r}, kPi},
        {{right - r, top + r}, 1.5 * kPi},
        {{right - r, bottom - r}, 0},
        {{left + r, bottom - r}, 0.5 * kPi},
    };
    // A vertex every 8 px along the outer rim, and on the outline itself chords that stray
    // under 0.02 px from the arc: the sharp line keeps its round corners to a few levels.
    const double sweepSegments = std::ceil((r + dOut) * kPi / 2 / 8);
    // A chord strays from its arc by r * (1 - cos(half its angle)), which is solved here for 0.02.
    // With r 12 and dOut 16 the rim asks for 6 segments and the line for 14, so 14 are used. The
    // test on r keeps tiny radii from dividing by zero or leaving the range of acos.
    const double lineSegments = r > 0.02 ? std::ceil(kPi / 4 / std::acos(1 - 0.02 / r)) : 1;
    const int segments = std::max({4, int(sweepSegments), int(lineSegments)});
    for (const Corner& k : corners) {
        auto at = [&](double phi, double d) {
            return k.centre + QPointF(std::cos(phi), std::sin(phi)) * (r + d);
        };
        for (int s = 0; s < segments; ++s) {
            const double f0 = k.from + 0.5 * kPi * s / segments;
            const double f1 = k.from + 0.5 * kPi * (s + 1) / segments;
            for (size_t i = 0; i + 1 < rows.size(); ++i) {
                const double a = rows[i], b = rows[i + 1];
                // At d = -r both inner points fall on the corner's centre, and the quad becomes a
                // single triangle.
                quad(at(f0, a), a, at(f1, a), a, at(f1, b), b, at(f0, b), b);
            }
        }
    }

    // Deeper inside than the corners' radius the lines of equal d are square-cornered
    // rectangles: four trapezoids mitred at the corners' centres.
    if (depth > r) {
        const QPointF c[] = {{left + r, top + r},
                             {right - r, top + r},
                             {right - r, bottom - r},
                             {left + r, bottom - r}};
        const QPointF n[] = {{left + depth, top + depth},
                             {right - depth, top + depth},
                             {right - depth, bottom - depth},
                             {left + depth, bottom - depth}};
        for (int side = 0; side < 4; ++side) {
            const QPointF a0 = c[side], a1 = c[(side + 1) % 4];
            const QPointF b0 = n[side], b1 = n[(side + 1) % 4];
            const double length = std::hypot(a1.x() - a0.x(), a1.y() - a0.y());
            const int columns = std::max(1, int(std::ceil(length / kStep)));
            for (int i = 0; i < columns; ++i) {
                const double t0 = double(i) / columns, t1 = double(i + 1) / columns;
                quad(a0 + (a1 - a0) * t0, -r, a0 + (a1 - a0) * t1, -r, b0 + (b1 - b0) * t1, dIn,
                     b0 + (b1 - b0) * t0, dIn);
            }
        }
    }
    return out;
}

namespace {

// The uniform block after the matrix and the opacity (std140): turn at 68, five colours from 80,
// the stops at 160.
constexpr int kUniformSize = 176;

// Holds what the shader needs for one ring. The profile pointer is borrowed from the node, which
// owns the texture.
class GlowRingMaterial : public QSGMaterial {
public:
    // The glow is translucent, so it has to blend. The second flag keeps the renderer from baking
    // the item's transform into the vertices.
    GlowRingMaterial() { setFlag(Blending | RequiresFullMatrix); }
    QSGMaterialType* type() const override {
        // One static object serves all instances, since the scene graph tells materials apart by
        // this address and shares the shader among those with the same one.
        static QSGMaterialType kind;
        return &kind;
    }
    QSGMaterialShader* createShader(QSGRendererInterface::RenderMode) const override;
    int compare(const QSGMaterial* other) const override {
        // A material equals only itself, so two rings are not merged into one draw with a single
        // set of uniforms. The address gives the others a stable order.
        return this == other ? 0 : (this < other ? -1 : 1);
    }

    QSGTexture* profile = nullptr;
    float turn = 0;
    float colors[5][4] = {};
    float stops[4] = {};
};

class GlowRingShader : public QSGMaterialShader {
public:
    GlowRingShader() {
        setShaderFileName(VertexStage, QStringLiteral(":/shaders/glow_ring.vert.qsb"));
        setShaderFileName(FragmentStage, QStringLiteral(":/shaders/glow_ring.frag.qsb"));
    }
    bool updateUniformData(RenderState& state, QSGMaterial* now, QSGMaterial*) override {
        QByteArray* buf = state.uniformData();
        // The copies below reach up to byte 176, so a smaller block is left untouched.
        if (buf->size() < kUniformSize) return false;
        writeMatrixAndOpacity(state, buf);
        auto* m = static_cast<GlowRingMaterial*>(now);
        std::memcpy(buf->data() + 68, &m->turn, 4);
        // Five colours of 16 bytes fill 80 to 160. Bytes 72 to 80 stay unused, because std140
        // aligns a vector of four floats to 16 bytes.
        std::memcpy(buf->data() + 80, m->colors, sizeof(m->colors));
        std::memcpy(buf->data() + 160, m->stops, sizeof(m->stops));
        return true;
    }
    void updateSampledImage(RenderState& state, int binding, QSGTexture** texture, QSGMaterial* now,
                            QSGMaterial*) override {
        if (binding != 1) return;
        auto* m = static_cast<GlowRingMaterial*>(now);
        // A pending upload has to be recorded before the texture is sampled.
        if (m->profile)
            m->profile->commitTextureOperations(state.rhi(), state.resourceUpdateBatch());
        *texture = m->profile;
    }
};

QSGMaterialShader* GlowRingMaterial::createShader(QSGRendererInterface::RenderMode) const {
    return new GlowRingShader;
}

// Two pairs of floats: the position, then the angle with the profile coordinate. The layout must
// follow GlowRingVertex, which is copied in as raw bytes.
const QSGGeometry::AttributeSet& ringAttributes() {
    static const QSGGeometry::Attribute attributes[] = {
        QSGGeometry::Attribute::createWithAttributeType(0, 2, QSGGeometry::FloatType,
                                                        QSGGeometry::PositionAttribute),
        QSGGeometry::Attribute::createWithAttributeType(1, 2, QSGGeometry::FloatType,
                                                        QSGGeometry::TexCoordAttribute),
    };
    static const QSGGeometry::AttributeSet set = {2, sizeof(GlowRingVertex), attributes};
    return set;
}

// Geometry, material and texture are members, so they live and die with the node. The baked bounds
// are kept too, so a resize can rebuild the mesh without baking the profile again.
class GlowRingNode : public QSGGeometryNode {
public:
    GlowRingNode() : geometry_(ringAttributes(), 0) {
        geometry_.setDrawingMode(QSGGeometry::DrawTriangles);
        setGeometry(&geometry_);
        setMaterial(&material_);
    }
    QSGGeometry geometry_;
    GlowRingMaterial material_;
    std::unique_ptr<QSGTexture> profile_;
    GlowRingProfile baked_;
};

}  // namespace

GlowRingBand::GlowRingBand(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

GlowRingBand::~GlowRingBand() = default;

void GlowRingBand::reshape() {
    meshDirty_ = true;
    emit changed();
    update();
}

void GlowRingBand::setRadius(double v) {
    if (v == radius_) return;
    radius_ = v;
    reshape();
}

// The shared path of the six look properties, with the field chosen by a member pointer. A changed
// look makes the profile stale and moves its lit bounds, so the mesh is rebuilt as well.
void GlowRingBand::setLook(double GlowRingLook::*field, double v) {
    if (look_.*field == v) return;
    look_.*field = v;
    profileDirty_ = true;
    reshape();
}

void GlowRingBand::setReach(double v) { setLook(&GlowRingLook::reach, v); }
void GlowRingBand::setLineWidth(double v) { setLook(&GlowRingLook::lineWidth, v); }
void GlowRingBand::setLineAlpha(double v) { setLook(&GlowRingLook::lineAlpha, v); }
void GlowRingBand::setBandWidth(double v) { setLook(&GlowRingLook::bandWidth, v); }
void GlowRingBand::setBandSigma(double v) { setLook(&GlowRingLook::bandSigma, v); }
void GlowRingBand::setBandAlpha(double v) { setLook(&GlowRingLook::bandAlpha, v); }

// Needs just a repaint, which keeps a steadily turning ring cheap.
void GlowRingBand::setTurn(double v) {
    if (v == turn_) return;
    turn_ = v;
    emit turnChanged();
    update();
}

QVariantList GlowRingBand::colors() const {
    QVariantList list;
    for (const QColor& c : colors_) list.append(c);
    return list;
}

void GlowRingBand::setColors(const QVariantList& list) {
    bool same = true;
    QColor next[5];
    for (int i = 0; i < 5; ++i) {
        // There are always five colours: a list of three is filled up with two whites, and entries
        // past the fifth are ignored.
        next[i] = i < list.size() ? list[i].value<QColor>() : QColor(Qt::white);
        same = same && next[i] == colors_[i];
    }
    if (same) return;
    std::copy(std::begin(next), std::end(next), std::begin(colors_));
    emit changed();
    update();
}

void GlowRingBand::setStops(const QVector4D& v) {
    if (v == stops_) return;
    stops_ = v;
    emit changed();
    update();
}

void GlowRingBand::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A mere move leaves the mesh valid, since its vertices are in item coordinates.
    if (newGeometry.size() != oldGeometry.size()) {
        meshDirty_ = true;
        update();
    }
}

QSGNode* GlowRingBand::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<GlowRingNode*>(old);
    if (width() <= 0 || height() <= 0 || !window()) {
        delete node;
        triangles_ = 0;
        return nullptr;
    }
    if (!node) {
        node = new GlowRingNode;
        // A fresh node holds nothing yet, even if the item's own flags were cleared for an earlier
        // node.
        profileDirty_ = meshDirty_ = true;
    }
    if (profileDirty_ || !node->profile_) {
        node->baked_ = glowRingProfile(look_);
        node->profile_.reset(window()->createTextureFromImage(node->baked_.row));
        node->profile_->setFiltering(QSGTexture::Linear);
        // A sample at either end then repeats the edge texel instead of mixing in the opposite end
        // of the row.
        node->profile_->setHorizontalWrapMode(QSGTexture::ClampToEdge);
        // The reset above freed the old texture, so the material's pointer has to be renewed at
        // once.
        node->material_.profile = node->profile_.get();
        profileDirty_ = false;
        meshDirty_ = true;
    }
    if (meshDirty_) {
        const std::vector<GlowRingVertex> mesh =
            glowRingMesh(size(), radius_, look_.reach, node->baked_.inner, node->baked_.outer);
        // An empty mesh still goes through here, so old triangles vanish.
        node->geometry_.allocate(int(mesh.size()));
        if (!mesh.empty())
            std::memcpy(node->geometry_.vertexData(), mesh.data(),
                        mesh.size() * sizeof(GlowRingVertex));
        node->markDirty(QSGNode::DirtyGeometry);
        triangles_ = int(mesh.size() / 3);
        meshDirty_ = false;
    }
    GlowRingMaterial& m = node->material_;
    m.turn = float(turn_);
    for (int i = 0; i < 5; ++i) {
        m.colors[i][0] = float(colors_[i].redF());
        m.colors[i][1] = float(colors_[i].greenF());
        m.colors[i][2] = float(colors_[i].blueF());
        m.colors[i][3] = float(colors_[i].alphaF());
    }
    m.stops[0] = stops_.x();
    m.stops[1] = stops_.y();
    m.stops[2] = stops_.z();
    m.stops[3] = stops_.w();
    // The uniforms are copied on each paint without a comparison, so the material is marked each
    // time.
    node->markDirty(QSGNode::DirtyMaterial);
    return node;
}

}  // namespace quillarene
