#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "ui/scenes/scene_painter.h"
#include "ui/scenes/sparse_picture.h"

namespace quillarene {

// Scene 1, "space": drifting nebulae, three parallax layers of stars, a pale moon, a ringed
// planet and three shooting stars.
class SpacePainter final : public ScenePainter {
public:
    struct Star {
        double x, y, phase, speed, radius;
    };
    struct Nebula {
        double x, y, radius;
        QRgb colour;
        double phase;
    };
    struct ShootingStar {
        double period, offset, height, angle;
    };
    static const std::array<Nebula, 4> kNebulae;
    static const std::array<ShootingStar, 3> kShootingStars;

    explicit SpacePainter(const SceneClock* clock);

    // The three layers, far to near.
    const std::array<std::vector<Star>, 3>& stars() const { return stars_; }

    static QPointF planetCentre(QSizeF size) { return {0.8 * size.width(), 0.76 * size.height()}; }
    static double planetRadius(QSizeF size) { return 0.33 * size.height(); }
    static QPointF moonCentre(QSizeF size) { return {0.17 * size.width(), 0.24 * size.height()}; }
    static double moonRadius(QSizeF size) { return 0.045 * size.height(); }
    static QPointF starAt(const Star& s, QSizeF size, double t);
    static double starAlpha(const Star& s, double t);
    static QPointF nebulaCentre(const Nebula& n, QSizeF size, double t);
    // A shooting star's tail and head at t; nothing while it is not shown.
    struct Streak {
        QPointF tail, head;
    };
    static std::optional<Streak> streak(const ShootingStar& s, QSizeF size, double t);
    // Rows 1 and 2 at a point: the background under the four nebulae.
    static QRgb skyAt(QPointF q, QSizeF size, double t);

    void paint(QPainter& p, QSizeF size, double t) const override;
    int stillCount() const override { return 1; }
    QRectF stillBounds(int index, QSizeF size) const override;
    void paintStill(int index, QPainter& p, QSizeF size) const override;
    std::unique_ptr<ScenePatcher> patcher(int index, QSizeF size) const override;
    void frame(SceneFrame& out, QSizeF size, double t) const override;

    // One opaque picture of the whole area: the sky (background and nebulae) under the moon and
    // the planet, rewritten on the CPU where the nebulae's slow drift changes its pixels.
    enum Still { kBase };
    // The nebulae drift by a few pixels a second over gradients a thousand pixels wide: the sky
    // is worked out anew every kSkyStep seconds of t.
    static constexpr double kSkyStep = 1.0;
    // Rows 4 to 10 (moon and planet) alone over transparency, the whole area at `size`:
    // premultiplied, baked once per size and shared while anyone holds it. The painter lives
    // as long as the backdrop, so it keeps no hold of its own: the picture goes with the last
    // view of the scene.
    std::shared_ptr<const SparsePicture> front(QSize size) const;

private:
    void paintBackground(QPainter& p, QSizeF size) const;
    void paintNebulae(QPainter& p, QSizeF size, double t) const;
    void paintMoon(QPainter& p, QSizeF size) const;
    void paintPlanet(QPainter& p, QSizeF size) const;
    void paintRing(QPainter& p, QSizeF size, double start, double sweep) const;

    mutable std::mutex frontLock_;
    mutable std::weak_ptr<const SparsePicture> front_;
    std::array<std::vector<Star>, 3> stars_;
};

}  // namespace quillarene
