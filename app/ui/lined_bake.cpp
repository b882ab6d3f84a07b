/*
 * Stores a clean image and a lined version of it as the clean rows plus a compact account of the
 * difference. The constructor keeps the span of rows that differ, estimates the lines' addition at
 * spaced samples, and records where the prediction misses. linedRow runs the same predict and
 * corrects those misses, so it returns the lined pixels exactly, in the clean image's format.
 * Callers must ask for rows within the stored span. mixedRow works through the shared scratch_
 * row, so two calls on one object must not overlap.
 */
#include "ui/lined_bake.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quillarene {

namespace {

// Row y's prediction of the lined bake from the clean one, before the kept pixels.
void predict(const uchar* clean, const int16_t* add, int width, int keep, uchar* out) {
    // The last block interpolates towards the sample after it, which is why samples_ is one more
    // than the number of blocks.
    constexpr int step = LinedBake::kStep;
    for (int x0 = 0, j = 0; x0 < width; x0 += step, ++j) {
        const int16_t* a = add + j * 4;
        const int16_t* b = a + 4;
        const int x1 = std::min(width, x0 + step);
        for (int x = x0; x < x1; ++x) {
            const int d = x - x0;
            for (int c = 0; c < 4; ++c) {
                const int i = x * 4 + c;
                // In 256ths: the clean share plus the addition interpolated between samples.
                const int v = clean[i] * keep + a[c] * (step - d) + b[c] * d + 128;
                out[i] = uchar(std::clamp(v >> 8, 0, 255));
            }
        }
    }
}

}  // namespace

LinedBake::LinedBake(const QImage& clean, const QImage& lined, double lineAlpha) {
    if (clean.isNull() || clean.size() != lined.size() || clean.depth() != 32 ||
        lined.depth() != 32)
        return;
    // The comparison and the predictions work byte by byte, so both images need the same channel
    // order.
    const QImage lines =
        lined.format() == clean.format() ? lined : lined.convertToFormat(clean.format());
    width_ = clean.width();
    height_ = clean.height();
    // The clean share in 256ths: a line alpha of 0.25 gives 192.
    keep_ = int(std::lround((1 - std::clamp(lineAlpha, 0.0, 1.0)) * 256));
    const size_t rowBytes = size_t(width_) * 4;
    int first = height_, last = -1;
    for (int y = 0; y < height_; ++y)
        if (std::memcmp(clean.constScanLine(y), lines.constScanLine(y), rowBytes) != 0) {
            first = std::min(first, y);
            last = y;
        }
    // Identical images leave first above last, and then no rows are stored.
    first_ = first > last ? 0 : first;
    rows_ = first > last ? 0 : last - first + 1;
    samples_ = (width_ - 1) / kStep + 2;
    clean_.resize(size_t(rows_) * rowBytes);
    add_.resize(size_t(rows_) * size_t(samples_) * 4);
    maskStart_.assign(size_t(rows_), kNoMask);
    // One entry more than rows: row r's far pixels run from farStart_[r] up to farStart_[r + 1].
    farStart_.assign(size_t(rows_) + 1, 0);
    std::vector<uchar> predicted(rowBytes);
    std::vector<int> window;
    mask_.reserve(size_t(rows_) * size_t(width_));
    for (int r = 0; r < rows_; ++r) {
        const int y = first_ + r;
        const uchar* c = clean.constScanLine(y);
        const uchar* l = lines.constScanLine(y);
        std::memcpy(clean_.data() + size_t(r) * rowBytes, c, rowBytes);
        // The addition about each sample: the median over its neighbourhood, so that a part
        // drawn over the lines at a sample spoils no more than its own pixels.
        int16_t* add = add_.data() + size_t(r) * size_t(samples_) * 4;
        for (int j = 0; j < samples_; ++j) {
            // The last sample can lie past the right edge; pulling it back to the last pixel keeps
            // its window from being empty.
            const int centre = std::min(j * kStep, width_ - 1);
            const int from = std::max(0, centre - kStep / 2);
            const int to = std::min(width_, centre + kStep / 2 + 1);
            for (int ch = 0; ch < 4; ++ch) {
                window.clear();
                for (int x = from; x < to; ++x) {
                    const int i = x * 4 + ch;
                    // The addition in 256ths: clean 100 with keep 192 and lined 139 gives 35584 -
                    // 19200 = 16384, which is 64 levels.
                    window.push_back(l[i] * 256 - c[i] * keep_);
                }
                auto mid = window.begin() + window.size() / 2;
                std::nth_element(window.begin(), mid, window.end());
                // predict's two weights add up to kStep, so dividing by it here brings the sum
                // back to 256ths.
                add[j * 4 + ch] = int16_t(std::lround(*mid / double(kStep)));
            }
        }
        // Predicting from the rounded, stored samples makes the misses measured here the same ones
        // linedRow will meet.
        predict(c, add, width_, keep_, predicted.data());
        // What the prediction misses: one step up or down per channel in two bits of a byte a
        // pixel (rounding, mostly), the pixel itself where it misses by more.
        const size_t start = mask_.size();
        bool any = false;
        for (int x = 0; x < width_; ++x) {
            uchar code = 0;
            bool far = false;
            for (int ch = 0; ch < 4; ++ch) {
                const int e = l[x * 4 + ch] - predicted[size_t(x) * 4 + ch];
                // Two bits a channel, 1 for up and 2 for down: channel 0 up and channel 2 down
                // give 1 + 32 = 33. No pair becomes 3, and kFar must stay a value these codes
                // cannot form.
                if (e == 1) code |= uchar(1 << (2 * ch));
                if (e == -1) code |= uchar(2 << (2 * ch));
                far = far || e > 1 || e < -1;
            }
            if (far) {
                code = kFar;
                uint32_t pixel;
                std::memcpy(&pixel, l + x * 4, 4);
                far_.push_back(pixel);
            }
            any = any || code != 0;
            mask_.push_back(code);
        }
        // A row predicted exactly gives its mask bytes back and is marked kNoMask.
        if (!any) mask_.resize(start);
        maskStart_[size_t(r)] = any ? uint32_t(start) : kNoMask;
        farStart_[size_t(r) + 1] = uint32_t(far_.size());
    }
    mask_.shrink_to_fit();
    far_.shrink_to_fit();
    scratch_.resize(rowBytes);
}

const uchar* LinedBake::clean(int y) const {
    return clean_.data() + size_t(y - first_) * size_t(width_) * 4;
}

void LinedBake::linedRow(int y, uchar* out) const {
    const int r = y - first_;
    predict(clean(y), add_.data() + size_t(r) * size_t(samples_) * 4, width_, keep_, out);
    const uint32_t at = maskStart_[size_t(r)];
    if (at == kNoMask) return;
    const uchar* mask = mask_.data() + at;
    const uint32_t* far = far_.data() + farStart_[size_t(r)];
    for (int x = 0; x < width_; ++x) {
        const uchar code = mask[x];
        if (code == 0) continue;
        uchar* px = out + x * 4;
        if (code == kFar) {
            // Far pixels were stored from left to right, so stepping the pointer once per kFar
            // code keeps it in line with x.
            std::memcpy(px, far++, 4);
            continue;
        }
        for (int ch = 0; ch < 4; ++ch) {
            const int bits = (code >> (2 * ch)) & 3;
            px[ch] = uchar(px[ch] + (bits == 1) - (bits == 2));
        }
    }
}

// share runs from 0 (clean) to 256 (lined), and both ends come out exact: (l * 256 + 128) >> 8 is
// l. Values outside that range would make one weight negative.
void LinedBake::mixedRow(int y, int share, uchar* out) const {
    linedRow(y, scratch_.data());
    const uchar* c = clean(y);
    const uchar* l = scratch_.data();
    for (int i = 0; i < width_ * 4; ++i)
        out[i] = uchar((c[i] * (256 - share) + l[i] * share + 128) >> 8);
}

// Counts the elements in use, not the spare capacity of the vectors or the object itself.
size_t LinedBake::bytes() const {
    return clean_.size() + add_.size() * sizeof(int16_t) + mask_.size() +
           (maskStart_.size() + farStart_.size() + far_.size()) * sizeof(uint32_t) +
           scratch_.size();
}

}  // namespace quillarene
