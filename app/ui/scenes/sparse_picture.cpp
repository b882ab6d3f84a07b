/*
 * Keeps large pictures in less memory by dropping pixels that can be worked out again.
 * SparsePicture stores joined runs of 64 px tiles holding a non-zero pixel, so a read picks the
 * band by y, looks for a run covering x and otherwise gives 0. RowSpanPicture works per row, and
 * its per-row vectors share the row index.
 */
#include "ui/scenes/sparse_picture.h"

#include <algorithm>
#include <cstring>

namespace quillarene {

SparsePicture::SparsePicture(const QImage& whole) : size_(whole.size()) {
    const int W = whole.width(), H = whole.height();
    bands_.resize(size_t((H + kTile - 1) / kTile));
    for (size_t band = 0; band < bands_.size(); ++band) {
        const int top = int(band) * kTile, rows = std::min(kTile, H - top);
        const int columns = (W + kTile - 1) / kTile;
        std::vector<bool> used(size_t(columns), false);
        for (int y = top; y < top + rows; ++y) {
            const auto* line = reinterpret_cast<const quint32*>(whole.constScanLine(y));
            for (int x = 0; x < W; ++x)
                if (line[x]) used[size_t(x / kTile)] = true;
        }
        for (int c = 0; c < columns;) {
            if (!used[size_t(c)]) {
                ++c;
                continue;
            }
            int end = c;
            while (end < columns && used[size_t(end)]) ++end;
            // The last tile can reach past the right edge: with W = 100 and tiles 0 and 1 used,
            // end * 64 is 128, so the run is cut to 100 columns.
            const int x = c * kTile, w = std::min(W, end * kTile) - x;
            bands_[band].push_back({x, whole.copy(x, top, w, rows)});
            c = end;
        }
    }
}

QRgb SparsePicture::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return 0;
    for (const Run& run : bands_[size_t(y / kTile)])
        if (x >= run.x && x < run.x + run.image.width())
            return reinterpret_cast<const quint32*>(run.image.constScanLine(y % kTile))[x - run.x];
    return 0;
}

// y must be inside the picture, as the band index is not checked. The pointer refers to row's own
// storage and lasts until that vector is changed.
const quint32* SparsePicture::scanLine(int y, std::vector<quint32>& row) const {
    // Clears what an earlier call left behind, since the copies below skip the gaps between runs.
    row.assign(size_t(width()), 0);
    for (const Run& run : bands_[size_t(y / kTile)])
        std::memcpy(row.data() + run.x, run.image.constScanLine(y % kTile),
                    size_t(run.image.width()) * 4);
    return row.data();
}

qsizetype SparsePicture::bytes() const {
    qsizetype sum = 0;
    for (const auto& band : bands_)
        for (const Run& run : band) sum += run.image.sizeInBytes();
    return sum;
}

RowSpanPicture::RowSpanPicture(const QImage& whole) {
    const int rows = whole.height(), width = whole.width();
    colour_.resize(size_t(rows));
    from_.assign(size_t(rows), 0);
    to_.assign(size_t(rows), 0);
    offset_.assign(size_t(rows), 0);
    for (int y = 0; y < rows; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(whole.constScanLine(y));
        const QRgb c = width > 0 ? line[0] : 0;
        colour_[size_t(y)] = c;
        int first = width, last = 0;
        for (int x = 0; x < width; ++x)
            if (line[x] != c) {
                first = std::min(first, x);
                last = x + 1;
            }
        // A row of one colour keeps from = to = 0, so at() falls back to colour_. For A A B A B A,
        // first is 2 and last is 5, so the A between the Bs is stored too.
        if (first >= last) continue;
        from_[size_t(y)] = first;
        to_[size_t(y)] = last;
        offset_[size_t(y)] = pixels_.size();
        pixels_.insert(pixels_.end(), line + first, line + last);
    }
}

qsizetype RowSpanPicture::bytes() const {
    return qsizetype((colour_.size() + pixels_.size()) * sizeof(QRgb) +
                     (from_.size() + to_.size()) * sizeof(int) + offset_.size() * sizeof(size_t));
}

}  // namespace quillarene
