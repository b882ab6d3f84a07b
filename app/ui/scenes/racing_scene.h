#pragma once

#include <QPainter>
#include <QPointF>
#include <QSizeF>
#include <array>
#include <optional>
#include <vector>

#include "ui/scenes/scene_draws.h"
#include "ui/scenes/scene_painter.h"

namespace quillarene {

// A straight road at sunset: a ridge, neon road edges, centre dashes rushing closer and light
// streaks flying past. The layout is fixed by the draws (seed 55).
struct RacingLayout {
    struct Streak {
        double side, phase, speed;
        int kind;
    };
    struct RidgePoint {
        double x, height;
    };
    static constexpr int kSeed = 55;
    static constexpr int kDashes = 12;
    static constexpr std::array<QRgb, 3> kStreakColours = {0xFF22E6FF, 0xFFFF3FA5, 0xFFFFFFFF};

    std::vector<Streak> streaks;
    std::vector<RidgePoint> ridge;

    static RacingLayout build(SceneDraws& draws);

    // Dash i's quadrilateral (far left, far right, near right, near left) and its alpha.
    struct Dash {
        std::array<QPointF, 4> corners;
        double alpha;
    };
    static Dash dash(int i, QSizeF size, double t);
    // A streak's line, its width and its head colour's alpha, or nothing when off the picture.
    struct StreakLine {
        QPointF tail, head;
        double width, alpha;
    };
    static std::optional<StreakLine> streakLine(const Streak& s, QSizeF size, double t);
};

// Scene 3. Still: sky, sun, ridge, ground, road and its edges; then the moving dashes and
// streaks; then the horizon glow, a thin still strip over them.
class RacingPainter final : public ScenePainter {
public:
    explicit RacingPainter(const SceneClock* clock);
    const RacingLayout& layout() const { return layout_; }

    void paint(QPainter& p, QSizeF size, double t) const override;
    int stillCount() const override { return 2; }
    QRectF stillBounds(int index, QSizeF size) const override;
    void paintStill(int index, QPainter& p, QSizeF size) const override;
    void frame(SceneFrame& out, QSizeF size, double t) const override;

private:
    void paintLandscape(QPainter& p, QSizeF size) const;

    RacingLayout layout_;
};

}  // namespace quillarene
