#pragma once

#include <QImage>
#include <QtGlobal>
#include <cstdint>
#include <vector>

namespace quillarene {

// A lined layer kept in about half the memory of its two bakes: the bake without the lines in
// full (only the rows where the two differ), and the bake with them worked out from it.
//
// With a colour of alpha `a` laid over every row, a lined pixel is the plain one times (1 - a)
// plus what the colour adds there; under a smooth overlay that addition changes slowly along a
// row, so it is kept every few pixels and interpolated. Where that misses by a step (rounding)
// a byte a pixel says so, and where it misses by more (parts drawn over the lines) the pixel
// is kept as it is. Rows come back exactly as baked.
class LinedBake {
public:
    LinedBake() = default;
    // `clean` and `lined` are one size and one 32-bit premultiplied format (channels are
    // treated alike, so any byte order does); `lineAlpha` is the lines' alpha (0..1).
    LinedBake(const QImage& clean, const QImage& lined, double lineAlpha);

    int width() const { return width_; }
    int height() const { return height_; }
    bool isNull() const { return width_ == 0; }
    // Whether row y differs between the bakes (others never change when mixed).
    bool lined(int y) const { return y >= first_ && y < first_ + rows_; }
    // The bake without the lines at row y (4 bytes a pixel); only for lined(y).
    const uchar* clean(int y) const;
    // The bake with the lines at row y, into `out` (width() * 4 bytes); only for lined(y).
    void linedRow(int y, uchar* out) const;
    // Row y mixed: the lined bake's share in 256ths, into `out` (width() * 4 bytes).
    void mixedRow(int y, int share, uchar* out) const;
    // The same from row y of the lined bake worked out before (linedRow): a row stays under a
    // moving line for a few frames, each with another share.
    void mixedRow(int y, int share, const uchar* lined, uchar* out) const;

    // What the bake keeps, in bytes.
    size_t bytes() const;
    // Pixels kept as they are.
    size_t exceptions() const { return far_.size(); }

    // Columns between two kept additions.
    static constexpr int kStep = 16;

private:
    int width_ = 0, height_ = 0;
    int first_ = 0, rows_ = 0;  // the rows that differ
    int keep_ = 256;            // (1 - a) in 256ths
    int samples_ = 0;           // additions a row, per channel
    std::vector<uchar> clean_;  // rows_ × width_ × 4
    std::vector<int16_t> add_;  // rows_ × samples_ × 4, in 16ths of a step
    // Per pixel of a row that needs it: two bits a channel (1: one step up, 2: one down), or
    // kFar for a pixel kept in far_.
    static constexpr uchar kFar = 0xFF;
    static constexpr uint32_t kNoMask = 0xFFFFFFFFu;
    std::vector<uchar> mask_;
    std::vector<uint32_t> maskStart_;  // rows_, kNoMask for a row predicted exactly
    std::vector<uint32_t> far_;
    std::vector<uint32_t> farStart_;  // rows_ + 1
    mutable std::vector<uchar> scratch_;
};

}  // namespace quillarene
