#include "ui/arcade_scene.h"

#include <QLinearGradient>
#include <cmath>

namespace quillarene {

namespace {

double wrap(double a, double b) { return std::fmod(std::fmod(a, b) + b, b); }

QColor at(QRgb c, double alpha) {
    QColor colour = QColor::fromRgba(c);
    colour.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return colour;
}

}  // namespace

const std::array<ArcadeLayout::Shape, 7> ArcadeLayout::kShapes = {{
    {{QPoint(0, 0), QPoint(1, 0), QPoint(2, 0), QPoint(3, 0)}, 0xFF22E6FF},
    {{QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}, 0xFFFFD84D},
    {{QPoint(0, 0), QPoint(1, 0), QPoint(2, 0), QPoint(1, 1)}, 0xFFB86BFF},
    {{QPoint(0, 0), QPoint(1, 0), QPoint(2, 0), QPoint(0, 1)}, 0xFFFF9A3D},
    {{QPoint(0, 0), QPoint(1, 0), QPoint(2, 0), QPoint(2, 1)}, 0xFF4D7BFF},
    {{QPoint(1, 0), QPoint(2, 0), QPoint(0, 1), QPoint(1, 1)}, 0xFF48E27A},
    {{QPoint(0, 0), QPoint(1, 0), QPoint(1, 1), QPoint(2, 1)}, 0xFFFF4D7A},
}};

ArcadeLayout ArcadeLayout::build(SceneDraws& d) {
    ArcadeLayout l;
    for (int i = 0; i < 17; ++i) {
        Piece piece;
        piece.shape = d.pick(7);
        piece.x = d.rnd();
        piece.y = d.rnd();
        piece.size = d.rnd() * 40 + 14;
        piece.speed = d.rnd() * 38 + 18;
        piece.spin = (d.rnd() - 0.5) * 0.7;
        piece.spinPhase = d.rnd() * 6;
        l.pieces.push_back(piece);
    }
    for (int i = 0; i < 60; ++i) {
        Pixel px;
        px.x = d.rnd();
        px.y = d.rnd();
        px.phase = d.rnd() * 6;
        px.kind = d.pick(3);
        l.pixels.push_back(px);
    }
    return l;
}

double ArcadeLayout::gridOffset(double t) { return wrap(14 * t, 48) - 48; }

double ArcadeLayout::pixelAlpha(const Pixel& px, double t) {
    return ((std::sin(px.phase + 2 * t) * 0.5 + 0.5) * 0.7 + 0.3) * 0.7;
}

QPointF ArcadeLayout::pieceCentre(const Piece& piece, QSizeF size, double t) {
    const double span = size.height() + 240;
    return {piece.x * size.width(), wrap(piece.y * span + piece.speed * t, span) - 120};
}

void ArcadeLayout::paintPieceLocal(QPainter& p, const Piece& piece) {
    const Shape& shape = kShapes[std::size_t(piece.shape)];
    const double c = piece.size;
    for (const QPoint& cell : shape.cells) {
        const QRectF square((cell.x() - 1.5) * c, (cell.y() - 0.5) * c, c - 2, c - 2);
        p.fillRect(square.adjusted(-3, -3, 3, 3), at(shape.colour, 0.12));
        p.fillRect(square, at(shape.colour, 0.85));
        p.fillRect(QRectF(square.topLeft(), QSizeF(square.width(), c * 0.18)),
                   at(0xFFFFFFFF, 0.35));
        p.fillRect(QRectF(square.left(), square.bottom() - c * 0.16, square.width(), c * 0.16),
                   at(0xFF000000, 0.25));
    }
}

void paintArcadeReference(QPainter& p, const ArcadeLayout& l, QSizeF size, double t) {
    const double w = size.width(), h = size.height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient back(0, 0, 0, h);
    back.setColorAt(0, QColor::fromRgba(0xFF080219));
    back.setColorAt(0.5, QColor::fromRgba(0xFF160838));
    back.setColorAt(1, QColor::fromRgba(0xFF240A55));
    p.fillRect(QRectF(0, 0, w, h), back);

    const double g = ArcadeLayout::gridOffset(t);
    p.setPen(QPen(at(0xFF8E5CFF, 0.07), 1, Qt::SolidLine, Qt::FlatCap));
    for (double x = g; x < w; x += 48) p.drawLine(QPointF(x, 0), QPointF(x, h));
    for (double y = g; y < h; y += 48) p.drawLine(QPointF(0, y), QPointF(w, y));

    for (const auto& px : l.pixels)
        p.fillRect(
            QRectF(px.x * w, px.y * h, 3, 3),
            at(ArcadeLayout::kPixelColours[std::size_t(px.kind)], ArcadeLayout::pixelAlpha(px, t)));

    for (const auto& piece : l.pieces) {
        p.save();
        p.translate(ArcadeLayout::pieceCentre(piece, size, t));
        p.rotate(qRadiansToDegrees(ArcadeLayout::pieceAngle(piece, t)));
        ArcadeLayout::paintPieceLocal(p, piece);
        p.restore();
    }

    p.setPen(QPen(at(0xFF000000, 0.12), 1, Qt::SolidLine, Qt::FlatCap));
    for (double y = 0; y < h; y += 6) p.drawLine(QPointF(0, y), QPointF(w, y));
    p.restore();
}

}  // namespace quillarene
