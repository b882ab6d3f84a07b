#include "ui/scenes/lined_bake.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace quillarene {

namespace {

// Row y's prediction of the lined bake from the clean one, before the kept pixels. Written in
// plain loops over one sample's span so that the compiler keeps it in vector registers: rows
// are worked out on every frame.
void predict(const uchar* __restrict clean, const int16_t* add, int width, int keep,
             uchar* __restrict out) {
    constexpr int step = LinedBake::kStep;
    for (int x0 = 0, j = 0; x0 < width; x0 += step, ++j) {
        const int16_t* a = add + j * 4;
        const int16_t* b = a + 4;
        // In 256ths: the addition at the first sample (with the rounding), stepped towards the
        // next one pixel by pixel; four channels side by side.
        int32_t acc[4], slope[4];
        for (int c = 0; c < 4; ++c) {
            acc[c] = a[c] * step + 128;
            slope[c] = b[c] - a[c];
        }
        const int x1 = std::min(width, x0 + step);
        for (int x = x0; x < x1; ++x) {
            const uchar* __restrict in = clean + x * 4;
            uchar* __restrict to = out + x * 4;
            for (int c = 0; c < 4; ++c) {
                const int32_t v = (in[c] * keep + acc[c]) >> 8;
                to[c] = uchar(v < 0 ? 0 : v > 255 ? 255 : v);
                acc[c] += slope[c];
            }
        }
    }
}

// out = (c * keep + l * take + 128) / 256 over n bytes, keep + take = 256 (fits in 16 bits:
// 255 * 256 + 128 at most).
void mix(const uchar* __restrict c, const uchar* __restrict l, int n, uint16_t keep, uint16_t take,
         uchar* __restrict out) {
    int i = 0;
    for (; i + 64 <= n; i += 64)
        for (int k = 0; k < 64; ++k)
            out[i + k] = uchar(uint16_t(c[i + k] * keep + l[i + k] * take + 128) >> 8);
    for (; i < n; ++i) out[i] = uchar(uint16_t(c[i] * keep + l[i] * take + 128) >> 8);
}

}  // namespace

LinedBake::LinedBake(const QImage& clean, const QImage& lined, double lineAlpha) {
    if (clean.isNull() || clean.size() != lined.size() || clean.depth() != 32 ||
        lined.depth() != 32)
        return;
    const QImage lines =
        lined.format() == clean.format() ? lined : lined.convertToFormat(clean.format());
    width_ = clean.width();
    height_ = clean.height();
    keep_ = int(std::lround((1 - std::clamp(lineAlpha, 0.0, 1.0)) * 256));
    const size_t rowBytes = size_t(width_) * 4;
    int first = height_, last = -1;
    for (int y = 0; y < height_; ++y)
        if (std::memcmp(clean.constScanLine(y), lines.constScanLine(y), rowBytes) != 0) {
            first = std::min(first, y);
            last = y;
        }
    first_ = first > last ? 0 : first;
    rows_ = first > last ? 0 : last - first + 1;
    samples_ = (width_ - 1) / kStep + 2;
    clean_.resize(size_t(rows_) * rowBytes);
    add_.resize(size_t(rows_) * size_t(samples_) * 4);
    maskStart_.assign(size_t(rows_), kNoMask);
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
            const int centre = std::min(j * kStep, width_ - 1);
            const int from = std::max(0, centre - kStep / 2);
            const int to = std::min(width_, centre + kStep / 2 + 1);
            for (int ch = 0; ch < 4; ++ch) {
                window.clear();
                for (int x = from; x < to; ++x) {
                    const int i = x * 4 + ch;
                    window.push_back(l[i] * 256 - c[i] * keep_);
                }
                auto mid = window.begin() + window.size() / 2;
                std::nth_element(window.begin(), mid, window.end());
                add[j * 4 + ch] = int16_t(std::lround(*mid / double(kStep)));
            }
        }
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
    // A code's steps as bytes to add and to take away (a byte never overflows: the result is
    // the baked value).
    static const auto steps = [] {
        std::array<std::array<uint32_t, 2>, 256> t{};
        for (int code = 0; code < 256; ++code)
            for (int ch = 0; ch < 4; ++ch) {
                const int bits = (code >> (2 * ch)) & 3;
                if (bits == 1) t[size_t(code)][0] |= 1u << (8 * ch);
                if (bits == 2) t[size_t(code)][1] |= 1u << (8 * ch);
            }
        return t;
    }();
    const uchar* mask = mask_.data() + at;
    const uint32_t* far = far_.data() + farStart_[size_t(r)];
    for (int x = 0; x < width_; ++x) {
        const uchar code = mask[x];
        if (code == 0) continue;
        uchar* px = out + x * 4;
        if (code == kFar) {
            std::memcpy(px, far++, 4);
            continue;
        }
        uint32_t v;
        std::memcpy(&v, px, 4);
        v = v + steps[code][0] - steps[code][1];
        std::memcpy(px, &v, 4);
    }
}

void LinedBake::mixedRow(int y, int share, uchar* out) const {
    linedRow(y, scratch_.data());
    mixedRow(y, share, scratch_.data(), out);
}

void LinedBake::mixedRow(int y, int share, const uchar* lined, uchar* out) const {
    mix(clean(y), lined, width_ * 4, uint16_t(256 - share), uint16_t(share), out);
}

size_t LinedBake::bytes() const {
    return clean_.size() + add_.size() * sizeof(int16_t) + mask_.size() +
           (maskStart_.size() + farStart_.size() + far_.size()) * sizeof(uint32_t) +
           scratch_.size();
}

}  // namespace quillarene
