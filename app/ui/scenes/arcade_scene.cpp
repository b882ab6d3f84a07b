#include "ui/scenes/arcade_scene.h"

#include <QLinearGradient>
#include <algorithm>
#include <cmath>
#include <map>

namespace quillarene {

namespace {

QColor at(QRgb c, double alpha) { return QColor::fromRgba(sceneAlpha(c, alpha)); }

void paintBackground(QPainter& p, const QRectF& area) {
    QLinearGradient back(0, 0, 0, area.height());
    back.setColorAt(0, QColor::fromRgba(0xFF080219));
    back.setColorAt(0.5, QColor::fromRgba(0xFF160838));
    back.setColorAt(1, QColor::fromRgba(0xFF240A55));
    p.fillRect(area, back);
}

constexpr QRgb kGrid = 0xFF8E5CFF;
constexpr double kGridAlpha = 0.07;
constexpr double kScanAlpha = 0.12;

void paintScanLines(QPainter& p, const QRectF& area) {
    p.save();
    p.setPen(QPen(at(0xFF000000, kScanAlpha), 1, Qt::SolidLine, Qt::FlatCap));
    for (double y = 0; y < area.height(); y += 6)
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    p.restore();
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

double ArcadeLayout::gridOffset(double t) { return sceneWrap(14 * t, 48) - 48; }

double ArcadeLayout::pixelAlpha(const Pixel& px, double t) {
    return ((std::sin(px.phase + 2 * t) * 0.5 + 0.5) * 0.7 + 0.3) * 0.7;
}

QPointF ArcadeLayout::pieceCentre(const Piece& piece, QSizeF size, double t) {
    const double span = size.height() + 240;
    return {piece.x * size.width(), sceneWrap(piece.y * span + piece.speed * t, span) - 120};
}

std::array<ArcadeLayout::CellPart, 4> ArcadeLayout::cellParts(const Piece& piece, QPoint cell) {
    const QRgb colour = kShapes[std::size_t(piece.shape)].colour;
    const double c = piece.size;
    const QRectF square((cell.x() - 1.5) * c, (cell.y() - 0.5) * c, c - 2, c - 2);
    return {{
        {square.adjusted(-3, -3, 3, 3), sceneAlpha(colour, 0.12)},
        {square, sceneAlpha(colour, 0.85)},
        {QRectF(square.topLeft(), QSizeF(square.width(), c * 0.18)), sceneAlpha(0xFFFFFFFF, 0.35)},
        {QRectF(square.left(), square.bottom() - c * 0.16, square.width(), c * 0.16),
         sceneAlpha(0xFF000000, 0.25)},
    }};
}

ArcadePainter::ArcadePainter(const SceneClock* clock) : ScenePainter(ArcadeLayout::kSeed, clock) {
    SceneDraws draws{[this] { return rnd(); }, [this](int n) { return pick(n); }};
    layout_ = ArcadeLayout::build(draws);
    for (int i = 0; i < int(layout_.pieces.size()); ++i) bands_.push_back(pieceBands(i));
}

void ArcadePainter::paint(QPainter& p, QSizeF size, double t) const {
    const double w = size.width(), h = size.height();
    // 1 background
    paintBackground(p, QRectF(QPointF(0, 0), size));
    p.save();
    // 2 grid
    const double g = ArcadeLayout::gridOffset(t);
    p.setPen(QPen(at(kGrid, kGridAlpha), 1, Qt::SolidLine, Qt::FlatCap));
    for (double x = g; x < w; x += 48) p.drawLine(QPointF(x, 0), QPointF(x, h));
    for (double y = g; y < h; y += 48) p.drawLine(QPointF(0, y), QPointF(w, y));
    // 3 pixels
    for (const auto& px : layout_.pixels)
        p.fillRect(
            QRectF(px.x * w, px.y * h, 3, 3),
            at(ArcadeLayout::kPixelColours[std::size_t(px.kind)], ArcadeLayout::pixelAlpha(px, t)));
    // 4 pieces
    for (const auto& piece : layout_.pieces) {
        p.save();
        p.translate(ArcadeLayout::pieceCentre(piece, size, t));
        p.rotate(qRadiansToDegrees(ArcadeLayout::pieceAngle(piece, t)));
        for (const QPoint& cell : ArcadeLayout::kShapes[std::size_t(piece.shape)].cells)
            for (const auto& part : ArcadeLayout::cellParts(piece, cell))
                p.fillRect(part.rect, QColor::fromRgba(part.colour));
        p.restore();
    }
    p.restore();
    // 5 scan lines
    paintScanLines(p, QRectF(QPointF(0, 0), size));
}

// The background holds the vertical grid lines too, one grid step wider than the area: the
// lines move along the rows only, and every row's colour is the same along it, so the layer
// is simply drawn moved (by whole pixels: one texel per pixel, no filtering).
QRectF ArcadePainter::stillBounds(int index, QSizeF size) const {
    if (index == kScanLines) return QRectF(0, 0, 8, 6);  // one period is all the engine reads
    return QRectF(-48, 0, size.width() + 48, size.height());
}

void ArcadePainter::paintStill(int index, QPainter& p, QSizeF size) const {
    const QRectF bounds = stillBounds(index, size);
    if (index == kBackground) {
        paintBackground(p, bounds);
        p.setPen(QPen(at(kGrid, kGridAlpha), 1, Qt::SolidLine, Qt::FlatCap));
        for (double x = bounds.left(); x < bounds.right(); x += 48)
            p.drawLine(QPointF(x, 0), QPointF(x, size.height()));
    }
    paintScanLines(p, bounds);
}

// The background with a horizontal grid line over every row (under the scan lines, which lie
// over everything): a row of it is a row of the background fully covered by a line.
void ArcadePainter::paintLined(QPainter& p, QSizeF size, bool lines) const {
    if (!lines) return paintStill(kBackground, p, size);
    const QRectF bounds = stillBounds(kBackground, size);
    paintBackground(p, bounds);
    p.setPen(QPen(at(kGrid, kGridAlpha), 1, Qt::SolidLine, Qt::FlatCap));
    for (double x = bounds.left(); x < bounds.right(); x += 48)
        p.drawLine(QPointF(x, 0), QPointF(x, size.height()));
    p.fillRect(bounds, at(kGrid, kGridAlpha));
    paintScanLines(p, bounds);
}

double ArcadePainter::linedAlpha() const { return qAlpha(sceneAlpha(kGrid, kGridAlpha)) / 255.0; }

// A line of width 1 about y covers the two rows it straddles, each by its share.
void ArcadePainter::linedRows(QSizeF size, double t, std::vector<LinedRow>& out) const {
    for (double y = ArcadeLayout::gridOffset(t); y < size.height(); y += 48) {
        const double top = y - 0.5;
        const double row = std::floor(top);
        const double first = row + 1 - top;
        out.push_back({int(row), first});
        if (first < 1) out.push_back({int(row) + 1, 1 - first});
    }
}

void ArcadePainter::frame(SceneFrame& out, QSizeF size, double t) const {
    const double w = size.width(), h = size.height();
    // The scan lines are baked into the background with the vertical grid lines; over the
    // pixels and the pieces the engine lays them again in its shaders (scanStill), as the
    // table draws them last (over the faint horizontal lines they would change under a step).
    const double g = ArcadeLayout::gridOffset(t);
    out.stillMoved(kBackground, QPointF(std::round(g) + 48, 0), QRectF(QPointF(0, 0), size));
    const QRgb grid = sceneAlpha(kGrid, kGridAlpha);
    if (!out.linedInPlace())
        for (double y = g; y < h; y += 48) out.line(QPointF(0, y), QPointF(w, y), 1, grid);
    for (const auto& px : layout_.pixels)
        out.rect(QRectF(px.x * w, px.y * h, 3, 3),
                 sceneAlpha(ArcadeLayout::kPixelColours[std::size_t(px.kind)],
                            ArcadeLayout::pixelAlpha(px, t)));
    for (int i = 0; i < int(layout_.pieces.size()); ++i) {
        const auto& piece = layout_.pieces[std::size_t(i)];
        QTransform toScene;
        const QPointF c = ArcadeLayout::pieceCentre(piece, size, t);
        toScene.translate(c.x(), c.y());
        toScene.rotate(qRadiansToDegrees(ArcadeLayout::pieceAngle(piece, t)));
        const QRect reach = pieceReach(i);
        const QPoint at = atlasOffset(i);
        const QTransform fromAtlas =
            QTransform::fromTranslate(reach.x() - at.x(), reach.y() - at.y()) * toScene;
        for (const QRect& band : bands_[std::size_t(i)])
            out.spritePart(0, QRectF(band.translated(at - reach.topLeft())), fromAtlas);
    }
}

// A piece's cells lie in one or two rows of contiguous cells. Its picture is drawn as bands
// that hold every texel a cell reaches (with the pixel of margin the filtering needs) and
// leave out the clear corners beside the shorter row: a turned piece's every fragment is a
// filtered, blended texel under a software rasteriser.
std::vector<QRect> ArcadePainter::pieceBands(int i) const {
    const auto& piece = layout_.pieces[std::size_t(i)];
    std::map<int, QRectF> rows;
    for (const QPoint& cell : ArcadeLayout::kShapes[std::size_t(piece.shape)].cells)
        rows[cell.y()] |= ArcadeLayout::cellParts(piece, cell)[0].rect;
    std::vector<QRect> reach;
    for (const auto& [y, row] : rows) reach.push_back(row.adjusted(-1, -1, 1, 1).toAlignedRect());
    if (reach.size() != 2) return reach;
    const QRect upper = reach[0], lower = reach[1];
    if (lower.top() > upper.bottom() + 1) return reach;
    const int left = std::min(upper.left(), lower.left());
    const int right = std::max(upper.right(), lower.right());
    std::vector<QRect> bands;
    if (lower.top() > upper.top())
        bands.push_back(
            QRect(QPoint(upper.left(), upper.top()), QPoint(upper.right(), lower.top() - 1)));
    if (lower.top() <= upper.bottom())
        bands.push_back(QRect(QPoint(left, lower.top()), QPoint(right, upper.bottom())));
    if (lower.bottom() > upper.bottom())
        bands.push_back(
            QRect(QPoint(lower.left(), upper.bottom() + 1), QPoint(lower.right(), lower.bottom())));
    return bands;
}

QRect ArcadePainter::pieceReach(int i) const {
    const auto& piece = layout_.pieces[std::size_t(i)];
    QRectF reach;
    for (const QPoint& cell : ArcadeLayout::kShapes[std::size_t(piece.shape)].cells)
        reach |= ArcadeLayout::cellParts(piece, cell)[0].rect;
    // A pixel of clear margin keeps the turned edges filtered against transparency.
    return reach.adjusted(-1, -1, 1, 1).toAlignedRect();
}

// The pieces stacked in one column, two clear pixels apart.
QPoint ArcadePainter::atlasOffset(int i) const {
    int y = 0;
    for (int k = 0; k < i; ++k) y += pieceReach(k).height() + 2;
    return {0, y};
}

ScenePicture ArcadePainter::sprite(int, QSizeF) const {
    const int n = int(layout_.pieces.size());
    int width = 1;
    for (int i = 0; i < n; ++i) width = std::max(width, pieceReach(i).width());
    const int height = n > 0 ? atlasOffset(n - 1).y() + pieceReach(n - 1).height() : 1;
    ScenePicture picture;
    picture.rect = QRectF(0, 0, width, height);
    picture.image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.image.fill(Qt::transparent);
    QPainter p(&picture.image);
    prepare(p);
    for (int i = 0; i < n; ++i) {
        const auto& piece = layout_.pieces[std::size_t(i)];
        p.save();
        p.translate(atlasOffset(i) - pieceReach(i).topLeft());
        for (const QPoint& cell : ArcadeLayout::kShapes[std::size_t(piece.shape)].cells)
            for (const auto& part : ArcadeLayout::cellParts(piece, cell))
                p.fillRect(part.rect, QColor::fromRgba(part.colour));
        p.restore();
    }
    p.end();
    return picture;
}

std::unique_ptr<ScenePainter> buildArcadeScene(const SceneClock* clock) {
    return std::make_unique<ArcadePainter>(clock);
}

}  // namespace quillarene
