#pragma once

#include <QPainter>
#include <QPoint>
#include <QSizeF>
#include <array>
#include <vector>

#include "ui/scenes/scene_draws.h"
#include "ui/scenes/scene_painter.h"

namespace quillarene {

// A retro arcade screen: a scrolling violet grid, twinkling pixels, falling spinning block
// pieces and scan lines. The layout is fixed by the draws (seed 77).
struct ArcadeLayout {
    struct Shape {
        std::array<QPoint, 4> cells;
        QRgb colour;
    };
    static constexpr int kSeed = 77;
    static const std::array<Shape, 7> kShapes;
    static constexpr std::array<QRgb, 3> kPixelColours = {0xFFFFFFFF, 0xFF22E6FF, 0xFFFF4D9D};

    struct Piece {
        int shape;
        double x, y, size, speed, spin, spinPhase;
    };
    struct Pixel {
        double x, y, phase;
        int kind;
    };
    std::vector<Piece> pieces;
    std::vector<Pixel> pixels;

    static ArcadeLayout build(SceneDraws& draws);

    // g in [-48, 0): where the first grid line sits on both axes.
    static double gridOffset(double t);
    static double pixelAlpha(const Pixel& px, double t);
    static QPointF pieceCentre(const Piece& piece, QSizeF size, double t);
    static double pieceAngle(const Piece& piece, double t) {
        return piece.spin * t + piece.spinPhase;
    }
    // A cell's four parts in the piece's own frame (origin at the turning point), in drawing
    // order: glow, cell, highlight, shadow.
    struct CellPart {
        QRectF rect;
        QRgb colour;
    };
    static std::array<CellPart, 4> cellParts(const Piece& piece, QPoint cell);
};

// Scene 4. Still: the background with the scan lines, and one period of the scan lines alone,
// which the engine lays over the pixels and pieces in their shaders. Moving: the horizontal grid
// lines mixed into the background's rows (or, where the engine cannot, vertex geometry), the
// pixels as vertex geometry, the pieces as sprites (a shape whose fragments work out their own
// coverage costs several times a texel under a software rasteriser).
class ArcadePainter final : public ScenePainter {
public:
    explicit ArcadePainter(const SceneClock* clock);
    const ArcadeLayout& layout() const { return layout_; }

    void paint(QPainter& p, QSizeF size, double t) const override;
    int stillCount() const override { return 2; }
    QRectF stillBounds(int index, QSizeF size) const override;
    void paintStill(int index, QPainter& p, QSizeF size) const override;
    // One sprite holding every piece's cells, baked once; each piece is drawn turned from its
    // part of it.
    int spriteCount() const override { return 1; }
    int scanStill() const override { return kScanLines; }
    int scanPeriod() const override { return 6; }
    ScenePicture sprite(int index, QSizeF size) const override;
    // The horizontal grid lines are mixed into the background's rows where the engine can.
    int linedStill() const override { return kBackground; }
    void paintLined(QPainter& p, QSizeF size, bool lines) const override;
    double linedAlpha() const override;
    void linedRows(QSizeF size, double t, std::vector<LinedRow>& out) const override;
    void frame(SceneFrame& out, QSizeF size, double t) const override;

    enum Still { kBackground, kScanLines };

private:
    // Piece i's cells in its own frame (with a clear pixel around) and where they lie in the
    // sprite.
    QRect pieceReach(int i) const;
    QPoint atlasOffset(int i) const;
    // The parts of piece i's reach that its cells cover, in its own frame.
    std::vector<QRect> pieceBands(int i) const;

    ArcadeLayout layout_;
    std::vector<std::vector<QRect>> bands_;
};

}  // namespace quillarene
