#pragma once

#include <QPainter>
#include <QPoint>
#include <QSizeF>
#include <array>
#include <vector>

#include "ui/forest_scene.h"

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
    // A piece in its own frame (origin at the turning point), the glow, cell, highlight and
    // shadow of every cell in order.
    static void paintPieceLocal(QPainter& p, const Piece& piece);
};

void paintArcadeReference(QPainter& p, const ArcadeLayout& layout, QSizeF size, double t);

}  // namespace quillarene
