#pragma once

#include <QImage>
#include <vector>

namespace quillarene {

// Pictures that the scenes keep whole for reading pixel by pixel, although most of their area
// holds nothing particular: each reads back exactly the picture it was made from, but keeps
// only the pixels that say something.

// A picture over transparency that covers little of its area (the space scene's moon and
// planet): only the 64 px tiles its pixels touch are kept, in runs of tiles along each band of
// rows; every other pixel reads transparent.
class SparsePicture {
public:
    explicit SparsePicture(const QImage& whole);  // premultiplied ARGB32

    QSize size() const { return size_; }
    int width() const { return size_.width(); }
    int height() const { return size_.height(); }
    QRgb pixel(int x, int y) const;
    QRgb pixel(QPoint p) const { return pixel(p.x(), p.y()); }
    // Row y over the whole width, read into `row` (resized to fit).
    const quint32* scanLine(int y, std::vector<quint32>& row) const;
    // The bytes its pixels take.
    qsizetype bytes() const;

    static constexpr int kTile = 64;

private:
    struct Run {
        int x = 0;
        QImage image;  // the run's pixels, band rows high
    };
    QSize size_;
    std::vector<std::vector<Run>> bands_;  // per band of kTile rows, left to right
};

// A picture whose rows are each one colour but for a span (a vertical gradient with a moon over
// it): per row its first pixel's colour and the span of pixels that differ from it.
class RowSpanPicture {
public:
    RowSpanPicture() = default;
    explicit RowSpanPicture(const QImage& whole);  // 32-bit pixels

    int height() const { return int(colour_.size()); }
    // Pixel (x, y), for x and y inside the picture.
    QRgb at(int x, int y) const {
        const auto r = size_t(y);
        return x >= from_[r] && x < to_[r] ? pixels_[offset_[r] + size_t(x - from_[r])]
                                           : colour_[r];
    }
    // The bytes it takes.
    qsizetype bytes() const;

private:
    std::vector<QRgb> colour_;
    std::vector<int> from_, to_;  // per row, the columns [from, to) kept as they are
    std::vector<size_t> offset_;  // per row, where those start in pixels_
    std::vector<QRgb> pixels_;
};

}  // namespace quillarene
