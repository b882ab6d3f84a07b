/*
 * Lays the backdrop's overlay (a gradient in the page colour, a vignette and a dimming) over scene
 * colours. The same formula is worked out three ways: at a single point, over a whole picture on
 * the CPU, and as numbers handed to the shaders. Pictures that were baked ahead need no further
 * work as long as the dimming still matches what they carry. The materials ask the tone whether
 * anything is left to do and pick the plain or the toned fragment shader by the answer. Each
 * material's type must therefore agree with the shader it creates.
 */
#include "ui/scenes/scene_tone.h"

#include <QSGMaterialShader>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "ui/scenes/material_uniforms.h"

namespace quillarene {

namespace {

// The vertical gradient's alpha at overlay height qy of an area `height` high.
double gradientAt(const std::array<double, 3>& stops, double height, double qy) {
    // Heights outside the area take the nearest end stop. Within it, each half runs straight
    // between two stops: with 0.64, 0.204 and 0.68, a quarter of the way down gives 0.64 - 0.436 *
    // 0.5 = 0.422.
    const double t = std::clamp(qy / height, 0.0, 1.0);
    return t < 0.5 ? stops[0] + (stops[1] - stops[0]) * t * 2
                   : stops[1] + (stops[2] - stops[1]) * (t * 2 - 1);
}

}  // namespace

// Leaves the dimming out, so the caller multiplies it into keep. BakeSetup repeats this formula in
// float; a change to one must be made in the other, or meshes and baked layers drift apart.
void SceneTone::at(QPointF q, double& keep, double add[3]) const {
    const double a = gradientAt(stops, std::max(area.height(), 1.0), q.y());
    // The floor keeps the division below finite when the area is empty.
    const double radius = std::max(vignetteRadius * std::min(area.width(), area.height()), 1e-6);
    const QPointF c(area.width() / 2, area.height() / 2);
    const double r = std::hypot(q.x() - c.x(), q.y() - c.y()) / radius;
    // Nothing up to vignetteFrom, then growing linearly to full strength at one radius and staying
    // there beyond it.
    const double v = vignetteAlpha * std::clamp((r - vignetteFrom) / (1 - vignetteFrom), 0.0, 1.0);
    // The vignette lies over the gradient, so it also darkens the page colour the gradient added.
    // With a = 0.4 and v = 0.5, 0.3 of the colour is kept; a black vignette leaves 0.2 of the page
    // colour, and a vignette in the page colour brings that to 0.7.
    keep = (1 - a) * (1 - v);
    const double share = vignetteInPage ? 1 - keep : a * (1 - v);
    add[0] = page.redF() * share;
    add[1] = page.greenF() * share;
    add[2] = page.blueF() * share;
}

namespace {

// The overlay's constants as the bake's per-pixel loop uses them. The loop runs over every
// rewritten rectangle on every frame, so it avoids per-pixel transforms, hypot and lround:
// the vignette works from the squared distance, in float.
struct BakeSetup {
    double height, cx, cy;
    std::array<double, 3> stops;
    // inner2 is the squared distance within which the vignette is zero, or -1, which no squared
    // distance can reach, when that shortcut does not apply.
    float inner2, invRadius, from, invSpan, vignette, lit;
    float page[3];
    bool inPage;

    explicit BakeSetup(const SceneTone& t) {
        height = std::max(t.area.height(), 1.0);
        cx = t.area.width() / 2;
        cy = t.area.height() / 2;
        stops = t.stops;
        const double radius =
            std::max(t.vignetteRadius * std::min(t.area.width(), t.area.height()), 1e-6);
        invRadius = float(1 / radius);
        from = float(t.vignetteFrom);
        invSpan = float(1 / (1 - t.vignetteFrom));
        // Inside from * radius the vignette is nothing (only while it grows outwards).
        inner2 = t.vignetteFrom >= 0 && t.vignetteFrom < 1
                     ? float(t.vignetteFrom * radius * t.vignetteFrom * radius)
                     : -1.0f;
        vignette = float(t.vignetteAlpha);
        // The share of light the resting dimming lets through, fixed for the whole bake.
        lit = float(1 - std::clamp(t.bakedDim, 0.0, 1.0));
        page[0] = float(t.page.redF());
        page[1] = float(t.page.greenF());
        page[2] = float(t.page.blueF());
        inPage = t.vignetteInPage;
    }
    // The gradient's alpha at an overlay height.
    double gradient(double qy) const { return gradientAt(stops, height, qy); }
    // One minus the vignette at a squared distance from the middle.
    float clear(float d2) const {
        // Spares the square root in the middle of the picture. With a radius of 1100 and from at
        // 0.5, the vignette starts 550 away, so squared distances up to 302500 return here.
        if (d2 <= inner2) return 1.0f;
        const float r = std::sqrt(d2) * invRadius;
        return 1.0f - vignette * std::clamp((r - from) * invSpan, 0.0f, 1.0f);
    }
    // A premultiplied pixel (alpha > 0) under the overlay, given the gradient's alpha and the
    // vignette's clear share there.
    QRgb tone(QRgb p, int alpha, float a, float clearShare) const {
        // The dimming lies beneath the gradient: lit scales only the pixel's own colour, never the
        // page colour added to it. A channel of 200 at full alpha, with a = 0.4, no vignette, lit
        // = 0.5 and a page channel of 0.1, becomes 200 * 0.3 + 0.1 * 0.4 * 255 = 70.2, stored as
        // 70.
        const float kept = (1 - a) * clearShare;
        const float share = inPage ? 1 - kept : a * clearShare;
        const float keep = kept * lit, plus = share * float(alpha);
        auto ch = [&](int v, float colour) {
            // A premultiplied channel may not exceed its alpha, so rounding is capped there and
            // not at 255.
            return std::clamp(int(float(v) * keep + colour * plus + 0.5f), 0, alpha);
        };
        return qRgba(ch(qRed(p), page[0]), ch(qGreen(p), page[1]), ch(qBlue(p), page[2]), alpha);
    }
};

// One row of the axis-aligned bake: the gradient's alpha `a` holds along it, `dx2` holds the
// squared distances of its columns from the middle and `dy2` its own.
void toneRow(const BakeSetup& s, QRgb* line, const float* dx2, int width, float a, float dy2) {
    // Shared by both loops: the scalar one goes on where the vector one stops. A row of 10 pixels
    // has 0 to 7 done four at a time and 8 and 9 singly.
    int x = 0;
#ifdef __SSE2__
    // Four pixels at a time (x86-64 always has SSE2); the loop below takes the rest.
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1), half = _mm_set1_ps(0.5f);
    // The gradient and the row's vertical distance are the same for the whole row, so they are
    // spread over the lanes once.
    const __m128 rowA = _mm_set1_ps(a), rowKept = _mm_set1_ps(1 - a), rowDy2 = _mm_set1_ps(dy2);
    const __m128 invRadius = _mm_set1_ps(s.invRadius), from = _mm_set1_ps(s.from);
    const __m128 invSpan = _mm_set1_ps(s.invSpan), vignette = _mm_set1_ps(s.vignette);
    const __m128 lit = _mm_set1_ps(s.lit);
    const __m128 page[3] = {_mm_set1_ps(s.page[0]), _mm_set1_ps(s.page[1]), _mm_set1_ps(s.page[2])};
    const __m128i byte = _mm_set1_epi32(255);
    for (; x + 4 <= width; x += 4) {
        // Unaligned loads and stores, since a row may begin at any pixel of a larger picture.
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
        const __m128i ai = _mm_srli_epi32(p, 24);
        const __m128i transparent = _mm_cmpeq_epi32(ai, _mm_setzero_si128());
        // Skips the group only when all four pixels are transparent; a partly transparent group is
        // sorted out at the store.
        if (_mm_movemask_epi8(transparent) == 0xffff) continue;
        const __m128 alpha = _mm_cvtepi32_ps(ai);
        const __m128 d2 = _mm_add_ps(_mm_loadu_ps(dx2 + x), rowDy2);
        const __m128 r = _mm_mul_ps(_mm_sqrt_ps(d2), invRadius);
        // No test against inner2 here: the clamp at zero gives the same clear middle without
        // branching per lane.
        const __m128 v =
            _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_sub_ps(r, from), invSpan), zero), one);
        const __m128 clearShare = _mm_sub_ps(one, _mm_mul_ps(vignette, v));
        const __m128 kept = _mm_mul_ps(rowKept, clearShare);
        const __m128 share = s.inPage ? _mm_sub_ps(one, kept) : _mm_mul_ps(rowA, clearShare);
        const __m128 keep = _mm_mul_ps(kept, lit), plus = _mm_mul_ps(share, alpha);
        // Clamped in float before the truncation: the same as clamping the rounded value.
        auto ch = [&](__m128i shifted, __m128 colour) {
            // The shift brings the wanted channel into the low byte, and the mask drops the
            // channels above it.
            const __m128 c = _mm_cvtepi32_ps(_mm_and_si128(shifted, byte));
            const __m128 t =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(c, keep), _mm_mul_ps(colour, plus)), half);
            return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(t, zero), alpha));
        };
        const __m128i red = ch(_mm_srli_epi32(p, 16), page[0]);
        const __m128i green = ch(_mm_srli_epi32(p, 8), page[1]);
        const __m128i blue = ch(p, page[2]);
        const __m128i out =
            _mm_or_si128(_mm_or_si128(_mm_slli_epi32(ai, 24), _mm_slli_epi32(red, 16)),
                         _mm_or_si128(_mm_slli_epi32(green, 8), blue));
        // Transparent lanes get their old bits back, as in the scalar loop, which skips such
        // pixels.
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(line + x),
            _mm_or_si128(_mm_and_si128(transparent, p), _mm_andnot_si128(transparent, out)));
    }
#endif
    for (; x < width; ++x) {
        const int alpha = qAlpha(line[x]);
        if (alpha == 0) continue;
        line[x] = s.tone(line[x], alpha, a, s.clear(dx2[x] + dy2));
    }
}

}  // namespace

// Changes the picture in place and leaves alpha as it was, so a test for opacity gives the same
// answer before and after. Calling it twice on the same pixels would lay the overlay twice;
// callers that repaint must start from untoned pixels.
void SceneTone::bake(QImage& image, const QRectF& rect) const {
    if (!overlay || image.isNull()) return;
    // The loops read rows as QRgb with premultiplied channels. A picture already in this format is
    // left where it is, which lets a QImage wrapped around part of another picture's memory be
    // toned in place.
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const BakeSetup s(*this);
    const int width = image.width(), height = image.height();
    // Item units per image pixel, as a picture may hold fewer pixels than the rectangle it fills.
    // The 0.5 added below samples at pixel centres.
    const double sx = rect.width() / width, sy = rect.height() / height;
    // Any shear, rotation or projection makes the overlay's height vary along a row, which the row
    // loop below cannot express.
    if (toOverlay.type() > QTransform::TxScale) {
        // Rotated or projected: every pixel maps on its own.
        for (int y = 0; y < height; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const int alpha = qAlpha(line[x]);
                if (alpha == 0) continue;
                double qx, qy;
                toOverlay.map(rect.x() + (x + 0.5) * sx, rect.y() + (y + 0.5) * sy, &qx, &qy);
                const double dx = qx - s.cx, dy = qy - s.cy;
                line[x] = s.tone(line[x], alpha, float(s.gradient(qy)),
                                 s.clear(float(dx * dx + dy * dy)));
            }
        }
        return;
    }
    // Axis-aligned: the overlay's x is per column and its y per row.
    const double m11 = toOverlay.m11(), m22 = toOverlay.m22();
    const double tx = toOverlay.dx(), ty = toOverlay.dy();
    // The horizontal part of the squared distance is the same on every row, so it is worked out
    // once per column and only the vertical part is added per row.
    std::vector<float> columns(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        const double dx = m11 * (rect.x() + (x + 0.5) * sx) + tx - s.cx;
        columns[size_t(x)] = float(dx * dx);
    }
    const float* dx2 = columns.data();
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double qy = m22 * (rect.y() + (y + 0.5) * sy) + ty;
        // One gradient value serves the row, because without rotation the overlay's height depends
        // on the row alone.
        const float a = float(s.gradient(qy));
        const float dy2 = float((qy - s.cy) * (qy - s.cy));
        toneRow(s, line, dx2, width, a, dy2);
    }
}

// Decides whether baked layers can stay. The dimming is ignored because the shaders can make up a
// difference in it; a change in the fields compared below cannot be made up and needs a new bake.
bool SceneTone::sameBake(const SceneTone& o) const {
    if (overlay != o.overlay) return false;
    // With no overlay on either side the other fields have no effect on a bake, so differences in
    // them do not count.
    if (!overlay) return true;
    return page == o.page && stops == o.stops && area == o.area &&
           vignetteAlpha == o.vignetteAlpha && vignetteFrom == o.vignetteFrom &&
           vignetteRadius == o.vignetteRadius && vignetteInPage == o.vignetteInPage &&
           toOverlay == o.toOverlay;
}

// The order of the floats is the layout the shaders read, so it must change together with their
// uniform block. The 31 floats take 124 bytes and end at 68 + 124 = 192, which is kUniformSize;
// the block must be at least that long.
void SceneTone::write(char* block, bool prebaked, bool scanned) const {
    float f[31] = {};
    // toneOn, scanPeriod, prebaked at 68, 72, 76; then seven vec4 from 80.
    f[0] = overlay ? 1 : 0;
    // A period of zero turns the lines off for this material alone, while the tone it shares stays
    // as it is.
    f[1] = scanned ? float(scanPeriod) : 0.0f;
    f[2] = prebaked ? 1 : 0;
    float* v = f + 3;
    for (int i = 0; i < 6; ++i) v[i] = scan[size_t(i)];
    // Kept below 1 so that one minus it, the light left in a baked texel, never reaches zero. The
    // element before it stays zero as padding.
    v[7] = float(std::clamp(bakedDim, 0.0, 0.99));
    v[8] = float(page.redF());
    v[9] = float(page.greenF());
    v[10] = float(page.blueF());
    v[11] = float(std::max(area.height(), 1.0));
    v[12] = float(stops[0]);
    v[13] = float(stops[1]);
    v[14] = float(stops[2]);
    v[15] = float(dim);
    v[16] = float(area.width() / 2);
    v[17] = float(area.height() / 2);
    v[18] = float(std::max(vignetteRadius * std::min(area.width(), area.height()), 1e-6));
    v[19] = float(vignetteFrom);
    // The first two rows of the mapping, for x and then y, with the vignette's strength filling
    // the gap between them. The projective terms are not sent.
    v[20] = float(toOverlay.m11());
    v[21] = float(toOverlay.m21());
    v[22] = float(toOverlay.dx());
    v[23] = float(vignetteAlpha);
    v[24] = float(toOverlay.m12());
    v[25] = float(toOverlay.m22());
    v[26] = float(toOverlay.dy());
    std::memcpy(block + 68, f, sizeof(f));
}

// The cheaper plain shader is used whenever this is false. Scan lines count only for pixels that
// were not prebaked; without an overlay nothing else can matter.
bool SceneToneMaterial::toned() const {
    if (!tone) return false;
    if (!prebaked && scanned && tone->scanPeriod > 0) return true;
    if (!tone->overlay) return false;
    if (!prebaked) return true;
    // Pixels baked at 0.4 need the shader while the dimming passes through 0.3 and stop needing it
    // once it settles at 0.4.
    return !dimBaked && std::abs(tone->dim - tone->bakedDim) > 1e-6;
}

// Gives the renderer a consistent order, with 0 for materials it may treat as alike. Tones are
// compared by address, so two views with equal values still count as different.
int SceneToneMaterial::compareTone(const SceneToneMaterial* o) const {
    if (tone != o->tone) return tone < o->tone ? -1 : 1;
    if (prebaked != o->prebaked) return prebaked ? 1 : -1;
    if (dimBaked != o->dimBaked) return dimBaked ? 1 : -1;
    return 0;
}

namespace {

// Stands in for a missing tone: no overlay and no scan lines, so the block is always filled with
// defined values.
const SceneTone kNoTone;

// The scene shaders share one uniform block: the combined matrix, the opacity, the tone.
class SceneShader : public QSGMaterialShader {
public:
    // Only the fragment stage has a toned form: a toned scene_shape loads scene_shape.vert.qsb and
    // scene_shape_tone.frag.qsb.
    SceneShader(const QString& name, bool toned) {
        setShaderFileName(VertexStage,
                          QStringLiteral(":/shaders/") + name + QStringLiteral(".vert.qsb"));
        setShaderFileName(FragmentStage, QStringLiteral(":/shaders/") + name +
                                             (toned ? QStringLiteral("_tone") : QString()) +
                                             QStringLiteral(".frag.qsb"));
    }
    bool updateUniformData(RenderState& state, QSGMaterial* now, QSGMaterial*) override {
        QByteArray* buf = state.uniformData();
        writeMatrixAndOpacity(state, buf);
        // The tone moves with the backdrop (dimming, zoom), so it is written every time.
        auto* m = static_cast<SceneToneMaterial*>(now);
        (m->tone ? *m->tone : kNoTone).write(buf->data(), m->prebaked, m->scanned);
        // Tells the renderer that the block changed and has to be uploaded.
        return true;
    }
};

class SceneTextureShader : public SceneShader {
public:
    explicit SceneTextureShader(bool toned, const QString& name = QStringLiteral("scene_texture"))
        : SceneShader(name, toned) {}
    void updateSampledImage(RenderState& state, int binding, QSGTexture** texture, QSGMaterial* now,
                            QSGMaterial*) override {
        // The shaders sample one texture, at binding 1.
        if (binding != 1) return;
        auto* m = static_cast<SceneTextureMaterial*>(now);
        if (m->texture)
            m->texture->commitTextureOperations(state.rhi(), state.resourceUpdateBatch());
        *texture = m->texture;
    }
};

}  // namespace

// The kit's shaders are baked without the batchable variant; a view has only a few nodes, so
// the renderer need not merge them.
SceneTextureMaterial::SceneTextureMaterial() { setFlag(RequiresFullMatrix); }

// Qt keeps one shader per type address, so the toned and plain forms need an address each; with a
// single one, whichever shader was created first would serve both.
QSGMaterialType* SceneTextureMaterial::type() const {
    static QSGMaterialType kind, tonedKind;
    return toned() ? &tonedKind : &kind;
}

QSGMaterialShader* SceneTextureMaterial::createShader(QSGRendererInterface::RenderMode) const {
    // Asks toned() again, so the answer must not change between type() and this call.
    return new SceneTextureShader(toned());
}

// Qt compares only materials of the same type, which is what makes the cast valid. The texture
// comes first, so draws sharing one sort together.
int SceneTextureMaterial::compare(const QSGMaterial* other) const {
    const auto* o = static_cast<const SceneTextureMaterial*>(other);
    if (texture != o->texture) return texture < o->texture ? -1 : 1;
    return compareTone(o);
}

// Needs a type of its own, or it would share the plain texture shader. One is enough: the overlay
// arrives in the vertex colours, so there is no toned form.
QSGMaterialType* SceneGradedMaterial::type() const {
    static QSGMaterialType kind;
    return &kind;
}

QSGMaterialShader* SceneGradedMaterial::createShader(QSGRendererInterface::RenderMode) const {
    return new SceneTextureShader(false, QStringLiteral("scene_graded"));
}

// Blending is on for good here, while the texture material's constructor leaves it unset.
SceneShapeMaterial::SceneShapeMaterial() { setFlag(Blending | RequiresFullMatrix); }

QSGMaterialType* SceneShapeMaterial::type() const {
    static QSGMaterialType kind, tonedKind;
    return toned() ? &tonedKind : &kind;
}

QSGMaterialShader* SceneShapeMaterial::createShader(QSGRendererInterface::RenderMode) const {
    return new SceneShader(QStringLiteral("scene_shape"), toned());
}

int SceneShapeMaterial::compare(const QSGMaterial* other) const {
    // There is no texture to compare, so the tone and its flags decide alone.
    return compareTone(static_cast<const SceneToneMaterial*>(other));
}

SceneSolidMaterial::SceneSolidMaterial() { setFlag(Blending | RequiresFullMatrix); }

QSGMaterialType* SceneSolidMaterial::type() const {
    // Separate from the shape material's pair although the names match: each function's statics
    // have their own addresses.
    static QSGMaterialType kind, tonedKind;
    return toned() ? &tonedKind : &kind;
}

QSGMaterialShader* SceneSolidMaterial::createShader(QSGRendererInterface::RenderMode) const {
    return new SceneShader(QStringLiteral("scene_solid"), toned());
}

int SceneSolidMaterial::compare(const QSGMaterial* other) const {
    return compareTone(static_cast<const SceneToneMaterial*>(other));
}

}  // namespace quillarene
