/*
 * Fills the whole scene area with one opaque dark colour, offered as a single still layer.
 */
#include "ui/scene_painter.h"

namespace quillarene {

namespace {

// Placeholder until the scene is drawn: one flat still layer.
class SpacePainter final : public ScenePainter {
public:
    explicit SpacePainter(const SceneClock* clock) : ScenePainter(21, clock) {}

    // The time argument is ignored, so painting directly gives the same picture as still layer 0,
    // the one index that frame() hands out.
    void paint(QPainter& p, QSizeF size, double) const override { paintStill(0, p, size); }
    int stillCount() const override { return 1; }
    QRectF stillBounds(int, QSizeF size) const override { return QRectF(QPointF(0, 0), size); }
    void paintStill(int, QPainter& p, QSizeF size) const override {
        p.fillRect(QRectF(QPointF(0, 0), size), QColor::fromRgba(0xFF05030F));
    }
    void frame(SceneFrame& out, QSizeF, double) const override { out.still(0); }
};

}  // namespace

std::unique_ptr<ScenePainter> buildSpaceScene(const SceneClock* clock) {
    return std::make_unique<SpacePainter>(clock);
}

}  // namespace quillarene
