#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QPolygonF>
#include <QSizeF>
#include <array>
#include <vector>

#include "ui/scenes/scene_draws.h"
#include "ui/scenes/scene_painter.h"

namespace quillarene {

// A night forest: stars, a haloed moon, four rolling hills with mist, swaying firs and
// fireflies. The layout is fixed by the draws (seed 33); painting only walks it.
struct ForestLayout {
    struct Star {
        double x, y, phase;
    };
    struct Tree {
        double x, height, phase;
    };
    struct Firefly {
        double x, y, ax, ay, p1, p2, speed;
    };
    static constexpr int kSeed = 33;
    static constexpr std::array<QRgb, 4> kHills = {0xFF1B3B5E, 0xFF12304D, 0xFF0B2238, 0xFF061321};
    static constexpr QRgb kTree = 0xFF040B14;

    std::vector<Star> stars;
    std::vector<Tree> trees;
    std::vector<Firefly> fireflies;

    static ForestLayout build(SceneDraws& draws);

    // Shared by the reference paint and the fast path, so both draw the same shapes.
    static double starAlpha(const Star& s, double t);
    static double hillBase(int i, double h) { return (0.56 + 0.085 * i) * h; }
    static double hillAmplitude(int i, double h) { return (0.075 - 0.008 * i) * h; }
    // The outline from (0, h) over the sampled crest to (w, h).
    static QPolygonF hillOutline(int i, QSizeF size, double t);
    static QPointF mistCentre(int i, QSizeF size, double t);
    static double mistAlpha(int i) { return 0.09 - 0.012 * i; }
    // Tier k's triangle (apex, left, right) and the trunk of a tree.
    static std::array<QPolygonF, 4> treeTiers(const Tree& tree, QSizeF size, double t);
    static QRectF treeTrunk(const Tree& tree, QSizeF size, double t);
    static QPointF fireflyAt(const Firefly& f, QSizeF size, double t);
    static double fireflyPulse(const Firefly& f, double t);
};

inline constexpr QRgb kFireflyGlow = 0xFFD6FF6B;

// A disc of `radius` blurred with a Gaussian of `sigma` as an alpha mask (white, premultiplied),
// centred in the image: the one blurred paint of the scenes, baked once.
QImage blurredDisc(double radius, double sigma);

// Scene 2. Still: the sky above the hills with the moon, and the bare sky and the moon's glow
// whose patches keep the stars under the glow. Patched: everything from just under the stars to
// the bottom edge (sky, hills, mist and trees) in one opaque picture whose pixels are rewritten
// on the CPU only where they change: the hills roll, the mist drifts and the trees sway by
// fractions of a pixel a frame, so their motion is quantised to small steps and most frames
// rewrite a few rows or nothing. Moving: stars and the fireflies (the sigma-7 glow baked once
// as a sprite, then the cores).
class ForestPainter final : public ScenePainter {
public:
    explicit ForestPainter(const SceneClock* clock);
    const ForestLayout& layout() const { return layout_; }

    void paint(QPainter& p, QSizeF size, double t) const override;
    int stillCount() const override { return 4; }
    QRectF stillBounds(int index, QSizeF size) const override;
    void paintStill(int index, QPainter& p, QSizeF size) const override;
    std::unique_ptr<ScenePatcher> patcher(int index, QSizeF size) const override;
    int spriteCount() const override { return 1; }
    ScenePicture sprite(int index, QSizeF size) const override;
    void frame(SceneFrame& out, QSizeF size, double t) const override;

    enum Still { kTop, kBareSky, kMoon, kBand };
    static constexpr int kGlowSprite = 0;

    // The sky, and the moon with its glow, as the reference paint draws them; the band starts
    // from both.
    static void paintSky(QPainter& p, QSizeF size);
    static void paintMoon(QPainter& p, QSizeF size);

    // The first row of the band: below every star, above every hill.
    static double bandTop(QSizeF size);

    // The steps the band's slow motion is quantised to: a hill's rolling phase moves its crest
    // by at most kHillStep px a step, a mist's centre moves kMistStep px, a tree kTreeStep px.
    static constexpr double kHillStep = 0.25;
    static constexpr double kMistStep = 48;
    static constexpr double kTreeStep = 0.25;
    // At a slower frame rate the steps grow with the frame period: the band then rewrites
    // about as much per frame as at the full rate instead of as much per second, and a step
    // of a hill or a tree stays well under a pixel. The scale for a clock ticking every
    // periodMs (0: no clock, the full rate's steps).
    static double stepScale(int periodMs);

private:
    ForestLayout layout_;
};

}  // namespace quillarene
