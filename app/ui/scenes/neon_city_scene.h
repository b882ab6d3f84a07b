#pragma once

#include <optional>
#include <vector>

#include "ui/scenes/scene_painter.h"

namespace quillarene {

// Scene 0, "neon-city": a skyline at dusk under a striped sun, blinking windows and a glowing
// ground grid that scrolls towards the viewer.
class NeonCityPainter final : public ScenePainter {
public:
    struct Window {
        double column, row, phase, v;
    };
    struct Building {
        double x, width, heightFraction;
        std::vector<Window> windows;
    };
    struct Star {
        double x, y, phase, size;
    };

    explicit NeonCityPainter(const SceneClock* clock);

    const std::vector<Building>& far() const { return far_; }
    const std::vector<Building>& near() const { return near_; }
    const std::vector<Star>& stars() const { return stars_; }

    // Where things are at a size and time (tests probe them).
    static double horizon(QSizeF size) { return 0.6 * size.height(); }
    static QPointF sunCentre(QSizeF size);
    static double sunRadius(QSizeF size) { return 0.19 * size.height(); }
    // Stripe j's top and height at t.
    static QRectF stripe(int j, QSizeF size, double t);
    // Horizontal grid line j's y and alpha at t.
    static double gridY(int j, QSizeF size, double t);
    static double gridAlpha(int j, double t);
    static double starAlpha(const Star& star, double t);

    void paint(QPainter& p, QSizeF size, double t) const override;
    int stillCount() const override { return 2; }
    QRectF stillBounds(int index, QSizeF size) const override;
    void paintStill(int index, QPainter& p, QSizeF size) const override;
    // The horizontal grid lines are mixed into the base's rows where the engine can; the
    // converging lines, which lie over them and never move, are then baked into the base.
    int linedStill() const override { return kBase; }
    void paintLined(QPainter& p, QSizeF size, bool lines) const override;
    double linedAlpha() const override;
    void linedRows(QSizeF size, double t, std::vector<LinedRow>& out) const override;
    void frame(SceneFrame& out, QSizeF size, double t) const override;

private:
    enum Still { kBase, kStripeSource };

    void paintSky(QPainter& p, QSizeF size) const;
    // The sun's layer; with a time, its stripes are cut out of it.
    void paintSun(QPainter& p, QSizeF size, std::optional<double> stripesAt) const;
    void paintHorizonGlow(QPainter& p, QSizeF size) const;
    void paintBodies(QPainter& p, QSizeF size, const std::vector<Building>& layer, double scale,
                     QRgb body) const;
    void paintGround(QPainter& p, QSizeF size) const;
    void paintConverging(QPainter& p, QSizeF size) const;
    // Calls draw(rect, colour) for every lit window of a layer at t.
    template <typename Draw>
    void eachWindow(QSizeF size, double t, const std::vector<Building>& layer, double scale,
                    const QRgb* colours, int n, Draw draw) const;

    std::vector<Building> far_, near_;
    std::vector<Star> stars_;
};

}  // namespace quillarene
