/*
 * Changes scene colours by a page-coloured gradient, a vignette and dimming, either baked into an
 * image on the CPU or handed to shaders as uniforms. at() works out the change for one point and
 * bake() applies it per pixel, while write() packs the same inputs for the GPU. For the texture,
 * shape and solid materials, toned() decides both the material type and the fragment shader, so
 * the two must agree. The shader then writes the tone of the material being drawn on each uniform
 * update.
 */
#include "ui/scene_tone.h"

#include <QSGMaterialShader>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ui/material_uniforms.h"

namespace quillarene {

// The caller applies the result as colour * keep + add, which folds two layers into one step: the
// gradient of strength a, then the vignette of strength v. With a = 0.5 and v = 0.2, keep is 0.5 *
// 0.8 = 0.4.
void SceneTone::at(QPointF q, double& keep, double add[3]) const {
    const double h = std::max(area.height(), 1.0);
    const double t = std::clamp(q.y() / h, 0.0, 1.0);
    const double a = t < 0.5 ? stops[0] + (stops[1] - stops[0]) * t * 2
                             : stops[1] + (stops[2] - stops[1]) * (t * 2 - 1);
    const double radius = std::max(vignetteRadius * std::min(area.width(), area.height()), 1e-6);
    const QPointF c(area.width() / 2, area.height() / 2);
    const double r = std::hypot(q.x() - c.x(), q.y() - c.y()) / radius;
    const double v = vignetteAlpha * std::clamp((r - vignetteFrom) / (1 - vignetteFrom), 0.0, 1.0);
    keep = (1 - a) * (1 - v);
    // A vignette in the page colour gives back page colour for all that was taken away, 1 - 0.4 =
    // 0.6 in the example above. Otherwise it is black: it adds nothing and also darkens the
    // gradient's share to 0.5 * 0.8 = 0.4.
    const double share = vignetteInPage ? 1 - keep : a * (1 - v);
    add[0] = page.redF() * share;
    add[1] = page.greenF() * share;
    add[2] = page.blueF() * share;
}

void SceneTone::bake(QImage& image, const QRectF& rect) const {
    if (!overlay || image.isNull()) return;
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const double sx = rect.width() / image.width(), sy = rect.height() / image.height();
    // Dimming goes into keep alone, so it darkens the picture's own colour but not the page colour
    // added over it.
    const double lit = 1 - std::clamp(bakedDim, 0.0, 1.0);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int alpha = qAlpha(p);
            if (alpha == 0) continue;
            double keep, add[3];
            // The + 0.5 samples at pixel centres, and toOverlay is needed because at() measures
            // from the overlay area's own top left corner.
            at(toOverlay.map(QPointF(rect.x() + (x + 0.5) * sx, rect.y() + (y + 0.5) * sy)), keep,
               add);
            keep *= lit;
            auto ch = [&](int v, double plus) {
                // A premultiplied channel may not exceed alpha, so the added colour is weighted by
                // alpha and the sum capped there: v = 100, keep = 0.4, plus = 0.3 and alpha = 128
                // give 40 + 38.4, stored as 78.
                return std::clamp(int(std::lround(v * keep + plus * alpha)), 0, alpha);
            };
            line[x] =
                qRgba(ch(qRed(p), add[0]), ch(qGreen(p), add[1]), ch(qBlue(p), add[2]), alpha);
        }
    }
}

bool SceneTone::sameBake(const SceneTone& o) const {
    if (overlay != o.overlay) return false;
    // bake() leaves the image alone without an overlay, so two such tones match whatever their
    // other fields hold.
    if (!overlay) return true;
    return page == o.page && stops == o.stops && area == o.area &&
           vignetteAlpha == o.vignetteAlpha && vignetteFrom == o.vignetteFrom &&
           vignetteRadius == o.vignetteRadius && vignetteInPage == o.vignetteInPage &&
           toOverlay == o.toOverlay;
}

void SceneTone::write(char* block, bool prebaked, bool scanned) const {
    // Three scalars and 28 vector floats make 124 bytes, so the copy covers bytes 68 to 191 and
    // the block must hold at least 192. The unset slots v[6] and v[27] stay zero.
    float f[31] = {};
    // toneOn, scanPeriod, prebaked at 68, 72, 76; then seven vec4 from 80.
    f[0] = overlay ? 1 : 0;
    f[1] = scanned ? float(scanPeriod) : 0.0f;
    f[2] = prebaked ? 1 : 0;
    float* v = f + 3;
    for (int i = 0; i < 6; ++i) v[i] = scan[size_t(i)];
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
    // One row of the affine map per vec4: x' = m11 * x + m21 * y + dx here, and y' from v[24]. The
    // spare fourth float of this row carries vignetteAlpha.
    v[20] = float(toOverlay.m11());
    v[21] = float(toOverlay.m21());
    v[22] = float(toOverlay.dx());
    v[23] = float(vignetteAlpha);
    v[24] = float(toOverlay.m12());
    v[25] = float(toOverlay.m22());
    v[26] = float(toOverlay.dy());
    std::memcpy(block + 68, f, sizeof(f));
}

bool SceneToneMaterial::toned() const {
    if (!tone) return false;
    if (!prebaked && scanned && tone->scanPeriod > 0) return true;
    if (!tone->overlay) return false;
    if (!prebaked) return true;
    // A prebaked layer needs the tone shader only when the dimming has moved since the bake: dim
    // 0.30 over bakedDim 0.30 draws plain, 0.35 draws toned.
    return !dimBaked && std::abs(tone->dim - tone->bakedDim) > 1e-6;
}

int SceneToneMaterial::compareTone(const SceneToneMaterial* o) const {
    // Tones are ordered by address, not by value; swapping the operands flips the sign, as sorting
    // needs.
    if (tone != o->tone) return tone < o->tone ? -1 : 1;
    if (prebaked != o->prebaked) return prebaked ? 1 : -1;
    if (dimBaked != o->dimBaked) return dimBaked ? 1 : -1;
    return 0;
}

namespace {

const SceneTone kNoTone;

// The scene shaders share one uniform block: the combined matrix, the opacity, the tone.
class SceneShader : public QSGMaterialShader {
public:
    // Only the fragment stage has a toned variant: scene_shape pairs scene_shape.vert.qsb with
    // scene_shape.frag.qsb or scene_shape_tone.frag.qsb.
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
        return true;
    }
};

class SceneTextureShader : public SceneShader {
public:
    explicit SceneTextureShader(bool toned, const QString& name = QStringLiteral("scene_texture"))
        : SceneShader(name, toned) {}
    void updateSampledImage(RenderState& state, int binding, QSGTexture** texture, QSGMaterial* now,
                            QSGMaterial*) override {
        if (binding != 1) return;
        auto* m = static_cast<SceneTextureMaterial*>(now);
        // Pending uploads must be recorded here, before the draw that samples the texture.
        if (m->texture)
            m->texture->commitTextureOperations(state.rhi(), state.resourceUpdateBatch());
        *texture = m->texture;
    }
};

}  // namespace

// The kit's shaders are baked without the batchable variant; a view has only a few nodes, so
// the renderer need not merge them.
SceneTextureMaterial::SceneTextureMaterial() { setFlag(RequiresFullMatrix); }

QSGMaterialType* SceneTextureMaterial::type() const {
    // The scene graph caches shaders by type, so the toned variant needs its own type or it would
    // get whichever shader was created first.
    static QSGMaterialType kind, tonedKind;
    return toned() ? &tonedKind : &kind;
}

QSGMaterialShader* SceneTextureMaterial::createShader(QSGRendererInterface::RenderMode) const {
    return new SceneTextureShader(toned());
}

int SceneTextureMaterial::compare(const QSGMaterial* other) const {
    const auto* o = static_cast<const SceneTextureMaterial*>(other);
    if (texture != o->texture) return texture < o->texture ? -1 : 1;
    return compareTone(o);
}

QSGMaterialType* SceneGradedMaterial::type() const {
    // One type is enough, as the shader does not depend on toned().
    static QSGMaterialType kind;
    return &kind;
}

QSGMaterialShader* SceneGradedMaterial::createShader(QSGRendererInterface::RenderMode) const {
    return new SceneTextureShader(false, QStringLiteral("scene_graded"));
}

SceneShapeMaterial::SceneShapeMaterial() { setFlag(Blending | RequiresFullMatrix); }

QSGMaterialType* SceneShapeMaterial::type() const {
    static QSGMaterialType kind, tonedKind;
    return toned() ? &tonedKind : &kind;
}

QSGMaterialShader* SceneShapeMaterial::createShader(QSGRendererInterface::RenderMode) const {
    return new SceneShader(QStringLiteral("scene_shape"), toned());
}

int SceneShapeMaterial::compare(const QSGMaterial* other) const {
    return compareTone(static_cast<const SceneToneMaterial*>(other));
}

SceneSolidMaterial::SceneSolidMaterial() { setFlag(Blending | RequiresFullMatrix); }

QSGMaterialType* SceneSolidMaterial::type() const {
    static QSGMaterialType kind, tonedKind;
    return toned() ? &tonedKind : &kind;
}

QSGMaterialShader* SceneSolidMaterial::createShader(QSGRendererInterface::RenderMode) const {
    return new SceneShader(QStringLiteral("scene_solid"), toned());
}

int SceneSolidMaterial::compare(const QSGMaterial* other) const {
    // The cast to the base is enough, as compareTone() reads only its fields.
    return compareTone(static_cast<const SceneToneMaterial*>(other));
}

}  // namespace quillarene
