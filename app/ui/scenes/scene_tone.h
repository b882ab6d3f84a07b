#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSGMaterial>
#include <QSGTexture>
#include <QTransform>
#include <array>

namespace quillarene {

// What lies over a scene's moving parts, worked out per fragment by the scene shaders instead
// of blending whole-screen layers (under a software rasteriser each costs a full pass):
// - the scan lines: a darkening per pixel row, repeating every `scanPeriod` rows, for parts
//   drawn over a still that has the lines already;
// - the living backdrop's overlay: a dimming in black, a vertical gradient in the page colour
//   and a dark vignette, in the overlay's own coordinates (`toOverlay` maps item positions).
// Each is "over" blending, so together they scale a premultiplied colour and add one.
struct SceneTone {
    int scanPeriod = 0;
    std::array<float, 6> scan{};

    bool overlay = false;
    QColor page;
    std::array<double, 3> stops = {0.64, 0.204, 0.68};
    double dim = 0;
    // The level the dimming rests at, and the dimming that baked pixels already carry: still
    // layers are baked at the resting level, so a settled dimming costs the shaders nothing.
    double restDim = 0;
    double bakedDim = 0;
    QSizeF area;
    double vignetteAlpha = 0.5;
    double vignetteFrom = 0.5;
    double vignetteRadius = 1.1;  // times the shorter side
    // The vignette in the page colour instead of black (the art backdrop's). Only the per-vertex
    // and baked forms honour it; the scene shaders draw the vignette black.
    bool vignetteInPage = false;
    QTransform toOverlay;

    // The overlay without the dimming at an overlay position: the share of the colour kept
    // and the premultiplied colour added (to be scaled by the part's alpha).
    void at(QPointF q, double& keep, double add[3]) const;
    // Lays the overlay, with the dimming at `bakedDim`, over a premultiplied picture lying at
    // `rect` in item coordinates; its pixels then carry it "prebaked".
    void bake(QImage& image, const QRectF& rect) const;
    // Same overlay (the dimming aside) and same mapping.
    bool sameBake(const SceneTone& other) const;

    // The uniform block after the matrix and opacity (std140, 128 bytes from offset 68).
    static constexpr int kUniformSize = 192;
    // A prebaked texel carries the dimming at `bakedDim`; the shader scales it to `dim`.
    void write(char* block, bool prebaked, bool scanned) const;
};

// Materials of the scene items; each reads its tone from `tone` (owned by the item's node).
class SceneToneMaterial : public QSGMaterial {
public:
    const SceneTone* tone = nullptr;
    bool prebaked = false;
    // Prebaked pixels that carry the dimming as it is (else they carry `bakedDim`).
    bool dimBaked = false;
    bool scanned = true;  // false: the scan lines are left out
    // Whether the tone changes anything here: only then the shader works it out (a fragment
    // shader's every step costs under a software rasteriser). Set before the node is drawn.
    bool toned() const;
    int compareTone(const SceneToneMaterial* o) const;
};

// A texture times the vertex colour (premultiplied), for still layers and sprites.
class SceneTextureMaterial : public SceneToneMaterial {
public:
    SceneTextureMaterial();
    QSGMaterialType* type() const override;
    QSGMaterialShader* createShader(QSGRendererInterface::RenderMode) const override;
    int compare(const QSGMaterial* other) const override;
    QSGTexture* texture = nullptr;
};

// A texture under an overlay given per vertex: the vertex colour holds the added colour in
// rgb and the share of the texel kept in alpha (smooth overlays on a mesh of a few dozen cells).
class SceneGradedMaterial : public SceneTextureMaterial {
public:
    QSGMaterialType* type() const override;
    QSGMaterialShader* createShader(QSGRendererInterface::RenderMode) const override;
};

// Boxes and capsules that cover themselves (shaders/scene_shape.*).
class SceneShapeMaterial : public SceneToneMaterial {
public:
    SceneShapeMaterial();
    QSGMaterialType* type() const override;
    QSGMaterialShader* createShader(QSGRendererInterface::RenderMode) const override;
    int compare(const QSGMaterial* other) const override;
};

// Flat triangles with a colour per vertex (QSGGeometry's ColoredPoint2D).
class SceneSolidMaterial : public SceneToneMaterial {
public:
    SceneSolidMaterial();
    QSGMaterialType* type() const override;
    QSGMaterialShader* createShader(QSGRendererInterface::RenderMode) const override;
    int compare(const QSGMaterial* other) const override;
};

}  // namespace quillarene
