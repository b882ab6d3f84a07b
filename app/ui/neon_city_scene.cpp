/*
 * Supplies a scene that is one opaque colour over the whole area. frame asks for still 0, while
 * paint draws that same still directly, so both routes end in paintStill. With a single still and
 * no motion, the index and the time are ignored.
 */
#include "ui/scene_painter.h"

namespace quillarene {

namespace {

// Placeholder until the scene is drawn: one flat still layer.
class NeonCityPainter final : public ScenePainter {
public:
    explicit NeonCityPainter(const SceneClock* clock) : ScenePainter(7, clock) {}

    void paint(QPainter& p, QSizeF size, double) const override { paintStill(0, p, size); }
    int stillCount() const override { return 1; }
    QRectF stillBounds(int, QSizeF size) const override { return QRectF(QPointF(0, 0), size); }
    void paintStill(int, QPainter& p, QSizeF size) const override {
        p.fillRect(QRectF(QPointF(0, 0), size), QColor::fromRgba(0xFF070419));
    }
    void frame(SceneFrame& out, QSizeF, double) const override { out.still(0); }
};

}  // namespace

std::unique_ptr<ScenePainter> buildNeonCityScene(const SceneClock* clock) {
    return std::make_unique<NeonCityPainter>(clock);
}

}  // namespace quillarene
