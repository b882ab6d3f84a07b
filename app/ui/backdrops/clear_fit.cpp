/*
 * Places a block in an area around boxes it must not cover. The centred position is tried first
 * and returned if it is clear. Otherwise every combination of passing each box on one of its sides
 * cuts the area down to a room, the block is fitted into that room, and the best fit is kept.
 */
#include "ui/backdrops/clear_fit.h"

#include <algorithm>
#include <cmath>

namespace quillarene {

namespace {

// Needs a size that is not empty, as it divides by both sides; clearFit checks this first. A 200
// by 100 block in a 100 by 100 room gets scale 0.5 and is shown at 100 by 50.
QRectF placed(QSizeF size, const QRectF& room, QPointF centre) {
    const double scale =
        std::min({1.0, room.width() / size.width(), room.height() / size.height()});
    const QSizeF shown = size * std::max(0.0, scale);
    // As near the centre as the room lets it be.
    const double x = std::clamp(centre.x() - shown.width() / 2, room.left(),
                                std::max(room.left(), room.right() - shown.width()));
    const double y = std::clamp(centre.y() - shown.height() / 2, room.top(),
                                std::max(room.top(), room.bottom() - shown.height()));
    return QRectF(QPointF(x, y), shown);
}

bool touches(const QRectF& block, const QList<QRectF>& boxes, double gap) {
    return std::any_of(boxes.begin(), boxes.end(), [&](const QRectF& box) {
        // Growing the box by the gap turns the distance test into an overlap test. A block exactly
        // the gap away only shares an edge, which does not count as intersecting.
        return block.intersects(box.adjusted(-gap, -gap, gap, gap));
    });
}

}  // namespace

QRectF clearFit(QSizeF size, const QRectF& area, const QList<QRectF>& keepClear, double gap) {
    if (size.isEmpty() || area.isEmpty()) return QRectF(area.center(), QSizeF(0, 0));
    QList<QRectF> boxes;
    for (const QRectF& box : keepClear)
        if (!box.isEmpty() && box.intersects(area)) boxes << box;
    const QPointF centre = area.center();
    const QRectF centred = placed(size, area, centre);
    if (!touches(centred, boxes, gap)) return centred;

    // Each box is passed on one of its four sides: every choice of sides is a room.
    QRectF best;
    double bestScale = -1, bestDistance = 0;
    // Two bits per box name its side, so 2 boxes give 16 choices and each further box multiplies
    // the work by four. Choice 9 is binary 1001: box 0 has side 1 (block to its right), box 1 has
    // side 2 (block above it).
    const int choices = 1 << (2 * boxes.size());
    for (int choice = 0; choice < choices; ++choice) {
        QRectF room = area;
        for (int i = 0; i < boxes.size(); ++i) {
            const QRectF& box = boxes[i];
            switch ((choice >> (2 * i)) & 3) {
                case 0:
                    room.setRight(std::min(room.right(), box.left() - gap));
                    break;
                case 1:
                    room.setLeft(std::max(room.left(), box.right() + gap));
                    break;
                case 2:
                    room.setBottom(std::min(room.bottom(), box.top() - gap));
                    break;
                default:
                    room.setTop(std::max(room.top(), box.bottom() + gap));
                    break;
            }
        }
        if (room.width() <= 0 || room.height() <= 0) continue;
        const QRectF block = placed(size, room, centre);
        const double scale = block.width() / size.width();
        const QPointF d = block.center() - centre;
        const double distance = std::hypot(d.x(), d.y());
        // The tolerance treats scales that differ only by rounding as equal, so that distance to
        // the centre decides between them.
        if (scale > bestScale + 1e-9 ||
            (std::abs(scale - bestScale) <= 1e-9 && distance < bestDistance)) {
            best = block;
            bestScale = scale;
            bestDistance = distance;
        }
    }
    // The scale is still -1 when no choice left a room; the caller then gets an empty rectangle at
    // the centre.
    return bestScale > 0 ? best : QRectF(centre, QSizeF(0, 0));
}

}  // namespace quillarene
