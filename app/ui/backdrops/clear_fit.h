#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

namespace quillarene {

// Where a block of `size` goes inside `area` so that it keeps `gap` clear of every box in
// `keepClear` (cards, notices and credits in the screen's corners): its rectangle, scaled down
// (never up) as little as the boxes allow. Left of, right of, above or below each box are
// tried together, and the largest fit wins; among equals the one nearest the area's centre.
// Where the block fits at full size with no box in the way it stays centred. Empty boxes, and
// boxes outside the area, count for nothing.
QRectF clearFit(QSizeF size, const QRectF& area, const QList<QRectF>& keepClear, double gap);

}  // namespace quillarene
