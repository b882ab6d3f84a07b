/*
 * Keeps one image of hills, mists and trees over a still sky up to date by rewriting just the
 * areas where a layer moved. The constructor works out what time does not change, such as the sky
 * and the mist tables. An update rounds the motions to steps, stores the layers' new state, then
 * visits the moved trees, hills and mists; pixel blends a colour from that shared state and
 * reports a change. Changed pixels mark tiles, which rects joins into rectangles. Later calls need
 * the same image with its contents kept, since the first call alone fills it whole.
 */
#include "ui/scenes/forest_band.h"

#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>

namespace quillarene {

namespace {

// The share of the unit interval [0, 1] that a linear function a − s·u (u over [0, 1]) keeps
// inside [0, 1], integrated: the area of a pixel row under a straight edge.
inline float rampArea(float a, float s) {
    // G is the running integral of clamp(z, 0, 1), so the integral over u comes out as (G(a) − G(a
    // − s)) / s for either sign of s. With a = 1 and s = 1 it is (0.5 − 0) / 1 = 0.5, a pixel cut
    // from corner to corner.
    auto G = [](float z) { return z <= 0 ? 0.0f : z < 1 ? 0.5f * z * z : z - 0.5f; };
    // A nearly level edge would divide by almost nothing; the cover is then simply the height a.
    if (std::abs(s) < 1e-4f) return std::clamp(a, 0.0f, 1.0f);
    return std::clamp((G(a) - G(a - s)) / s, 0.0f, 1.0f);
}

inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

// The rows come from rect, but columns are counted from the scene's left edge, so rect has to
// start at x = 0 for the sky to line up with the hills. A larger stepScale makes the layers move
// less often and in coarser jumps.
ForestBand::ForestBand(const ForestLayout& layout, QSizeF size, QRect rect, double stepScale)
    : layout_(layout),
      size_(size),
      hillStep_(ForestPainter::kHillStep * stepScale),
      mistStep_(ForestPainter::kMistStep * stepScale),
      treeStep_(ForestPainter::kTreeStep * stepScale) {
    const double w = size.width(), h = size.height();
    width_ = rect.width();
    rows_ = rect.height();
    top_ = rect.top();
    // The still part: sky and moon, as QPainter draws them.
    {
        QImage sky(width_, rows_, QImage::Format_ARGB32_Premultiplied);
        sky.fill(Qt::black);
        QPainter p(&sky);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.translate(-rect.topLeft());
        ForestPainter::paintSky(p, size);
        ForestPainter::paintMoon(p, size);
        p.end();
        // A vertical gradient under the moon: kept as a colour a row and the moon's span.
        sky_ = RowSpanPicture(sky);
    }
    for (int i = 0; i < 4; ++i) {
        Hill& hill = hills_[size_t(i)];
        hill.amplitude = ForestLayout::hillAmplitude(i, h);
        hill.base = ForestLayout::hillBase(i, h);
        hill.colour = ForestLayout::kHills[size_t(i)];
        hill.r = float(qRed(hill.colour));
        hill.g = float(qGreen(hill.colour));
        hill.b = float(qBlue(hill.colour));
        hill.lo.assign(size_t(width_), 0);
        hill.hi.assign(size_t(width_), 0);
        hill.centre.assign(size_t(width_), 0);
        hill.slope.assign(size_t(width_), 0);
        Mist& mist = mists_[size_t(i)];
        // Time 0 serves for the height, since update reads just x from mistCentre: a mist drifts
        // sideways and its rows stay put.
        mist.cy = float(ForestLayout::mistCentre(i, size, 0).y());
        mist.alpha = float(ForestLayout::mistAlpha(i));
    }
    // The ellipse's half width (0.65 w) exceeds the radius of the fade (0.55 w), so a mist fades
    // out sideways before it meets the ellipse's ends, and the ellipse trims it above and below.
    mistA_ = float(0.65 * w);
    mistB_ = float(0.06 * h);
    mistR_ = float(0.55 * w);
    // Each mist's alpha about its centre, once: the centre moves by whole pixels.
    reach_ = int(std::ceil(mistR_)) + 1;
    for (int i = 0; i < 4; ++i) {
        Mist& mist = mists_[size_t(i)];
        mist.row0 = int(std::floor(mist.cy - mistB_ - 1));
        mist.rows = int(std::ceil(mist.cy + mistB_ + 1)) - mist.row0;
        // A row's alphas mirror about its middle (the shape reads dx squared), so the
        // table holds the left half: column j reads entry min(j, 2 reach - 1 - j).
        mist.table.resize(size_t(mist.rows) * size_t(reach_));
        mist.lit.assign(size_t(mist.rows), {0, 0});
        for (int y = 0; y < mist.rows; ++y) {
            // Starts as an empty range, which update skips when a row has no alpha. The first lit
            // entry j also fixes the right end by mirroring: with reach_ 100 and j = 30, the lit
            // columns are [30, 170).
            int lit0 = 2 * reach_, lit1 = 0;
            for (int j = 0; j < reach_; ++j) {
                const float alpha = mistShape(mist, float(j - reach_) + 0.5f,
                                              float(mist.row0 + y) + 0.5f - mist.cy);
                mist.table[size_t(y) * size_t(reach_) + size_t(j)] = alpha;
                if (alpha != 0) {
                    lit0 = std::min(lit0, j);
                    lit1 = std::max(lit1, 2 * reach_ - j);
                }
            }
            mist.lit[size_t(y)] = {lit0, lit1};
        }
    }
    // The top tier's apex stands 0.91 a + 0.3 a = 1.21 a above the tree's foot at 1.01 h. Rows
    // above the highest apex, less a margin of two, need no cover, so remain_ starts at treeTop_
    // and may be empty.
    double treeTop = h;
    for (const auto& tree : layout.trees) {
        const double a = tree.height * h;
        treeTop = std::min(treeTop, 1.01 * h - 1.21 * a);
    }
    treeTop_ = std::max(top_, int(std::floor(treeTop)) - 2);
    remain_.assign(size_t(width_) * size_t(std::max(0, top_ + rows_ - treeTop_)), 1.0f);
    trees_.resize(layout.trees.size());
    // A tier's slanted sides lean the same way whatever the tree's height.
    for (int k = 0; k < 4; ++k)
        tierCosine_[size_t(k)] = float(0.3 / std::hypot(0.3, 0.34 - 0.06 * k));
}

void ForestBand::update(QImage& image, double t, std::vector<QRect>& dirty) {
    // pixel writes through these two for the rest of the call. The stride counts pixels, so the
    // image needs 32 bits a pixel, and it has to be at least as large as the band.
    bits_ = reinterpret_cast<quint32*>(image.bits());
    stride_ = image.bytesPerLine() / 4;
    tileColumns_ = (width_ + kTileW - 1) / kTileW;
    tileRows_ = (rows_ + kTileH - 1) / kTileH;
    tiles_.assign(size_t(tileColumns_) * size_t(tileRows_), 0);
    const bool fresh = !drawn_;
    // The new state, everything at once, then the pixels whose inputs changed.
    std::array<bool, 4> hillMoved{}, mistMoved{};
    // The state before the step is kept because both the area a layer leaves and the area it
    // enters have to be rewritten.
    std::array<std::vector<float>, 4> oldLo, oldHi;
    std::array<float, 4> oldMist{};
    std::array<int, 4> oldWhole{};
    for (int i = 0; i < 4; ++i) {
        Hill& hill = hills_[size_t(i)];
        // A phase step of hillStep_ / amplitude lifts or lowers the crest by at most about
        // hillStep_ pixels: with an amplitude of 40 and a hillStep_ of 0.5, the phase goes in
        // steps of 0.0125. Until the next step is reached the hill counts as unmoved.
        const double rate = 0.012 * (i + 1), step = hillStep_ / hill.amplitude;
        const auto n = qint64(std::floor(rate * t / step));
        if (fresh || n != hill.step) {
            hillMoved[size_t(i)] = true;
            oldLo[size_t(i)] = hill.lo;
            oldHi[size_t(i)] = hill.hi;
            hill.step = n;
            crest(i, double(n) * step);
        }
        Mist& mist = mists_[size_t(i)];
        const double c = ForestLayout::mistCentre(i, size_, t).x();
        const auto m = qint64(std::floor(c / mistStep_ + 0.5));
        if (fresh || m != mist.step) {
            mistMoved[size_t(i)] = true;
            oldMist[size_t(i)] = mist.cx;
            oldWhole[size_t(i)] = mist.cxWhole;
            mist.step = m;
            mist.cx = float(double(m) * mistStep_);
            // The mist table is read at whole-pixel offsets, so the drawn mist sits at this
            // rounded centre; cx just bounds the columns to visit.
            mist.cxWhole = int(std::lround(double(m) * mistStep_));
        }
    }
    std::vector<int> treesMoved;
    for (size_t k = 0; k < trees_.size(); ++k) {
        const auto& tree = layout_.trees[k];
        const double sway = 1.5 * std::sin(tree.phase + 0.6 * t);
        // Rounds the sway to the nearest step. With a treeStep_ of 0.25, a sway of 0.6 gives
        // floor(2.9) = 2, so the tree stands 0.5 pixels right of its place.
        const auto n = qint64(std::floor(sway / treeStep_ + 0.5));
        Tree& state = trees_[k];
        if (fresh || n != state.step) {
            state.oldX = state.x;
            state.step = n;
            state.x = tree.x * size_.width() + double(n) * treeStep_;
            treesMoved.push_back(int(k));
        }
    }
    if (fresh) {
        for (int k = 0; k < int(trees_.size()); ++k) trees_[size_t(k)].oldX = trees_[size_t(k)].x;
        // The cover has to be filled before the first composeRow, because pixel reads it. There is
        // no earlier state to compare with, so the whole band is composed and reported as one
        // rectangle.
        remainIn(0, width_, treeTop_, top_ + rows_);
        for (int y = top_; y < top_ + rows_; ++y) composeRow(y, 0, width_);
        drawn_ = true;
        dirty.push_back(QRect(0, 0, width_, rows_));
        return;
    }
    // Trees first: their cover feeds every pixel under them.
    for (int k : treesMoved) {
        const Tree& state = trees_[size_t(k)];
        const double a = layout_.trees[size_t(k)].height * size_.height();
        // The trees that can reach any column the step rewrites, worked out once for all
        // its rows.
        const double reach = 0.34 * a + 6;
        const double from = std::min(state.oldX, state.x) - reach,
                     to = std::max(state.oldX, state.x) + reach;
        // remainRow resets the columns it is given and then multiplies in the trees of near_
        // alone, so a neighbour missing from the list would vanish from those columns. The 6
        // pixels in reach allow for the widening that treeRows gives its spans.
        near_.clear();
        for (size_t j = 0; j < trees_.size(); ++j) {
            const double c0 = 0.34 * layout_.trees[j].height * size_.height();
            if (trees_[j].x + c0 + 2 >= from && trees_[j].x - c0 - 2 <= to) near_.push_back(j);
        }
        // Cover before colour on each row: composeRow reads what remainRow has just written.
        treeRows(state, a, [&](int y, const std::vector<std::pair<int, int>>& spans) {
            remainRow(y, spans, &near_);
            for (const auto& [x0, x1] : spans) composeRow(y, x0, x1);
        });
    }
    for (int i = 0; i < 4; ++i) {
        if (!hillMoved[size_t(i)]) continue;
        const Hill& hill = hills_[size_t(i)];
        // Block by block of columns, row by row inside a block: the rows of a crest's
        // neighbouring columns lie close, and each row of a block is one run of memory.
        // A row the crest's edge never crossed keeps its cover (none above the edge, all
        // from its highest point down), and a row a nearer hill covers whole shows that
        // hill alone: neither is rewritten.
        constexpr int kBlock = 16;
        int from[kBlock], to[kBlock];
        for (int b = 0; b < width_; b += kBlock) {
            const int n = std::min(kBlock, width_ - b);
            int lo = INT_MAX, hi = INT_MIN;
            for (int k = 0; k < n; ++k) {
                const size_t x = size_t(b + k);
                from[k] =
                    std::max(top_, int(std::floor(std::min(oldLo[size_t(i)][x], hill.lo[x]))));
                // Below both the old and the new edge nothing changes, and a nearer hill can end
                // the range sooner. Its new edge is enough here: if it rose in this update, its
                // own pass writes the rows it now hides.
                float end = std::max(oldHi[size_t(i)][x], hill.hi[x]);
                for (int j = i + 1; j < 4; ++j) end = std::min(end, hills_[size_t(j)].hi[x]);
                to[k] = std::min(top_ + rows_, int(std::ceil(end)));
                lo = std::min(lo, from[k]);
                hi = std::max(hi, to[k]);
            }
            // lo and hi span the whole block, so each column still has to check its own range.
            for (int y = lo; y < hi; ++y) {
                uchar* tiles = tiles_.data() + size_t((y - top_) / kTileH) * size_t(tileColumns_);
                const RowMists mists = rowMists(y);
                for (int k = 0; k < n; ++k)
                    if (y >= from[k] && y < to[k] && pixel(b + k, y, mists))
                        tiles[(b + k) / kTileW] = 1;
            }
        }
    }
    for (int i = 0; i < 4; ++i) {
        if (!mistMoved[size_t(i)]) continue;
        const Mist& mist = mists_[size_t(i)];
        const float from = std::min(oldMist[size_t(i)], mist.cx) - float(reach_);
        const float to = std::max(oldMist[size_t(i)], mist.cx) + float(reach_);
        const int x0 = std::max(0, int(std::floor(from))),
                  x1 = std::min(width_, int(std::ceil(to)));
        const int y0 = mist.row0, y1 = mist.row0 + mist.rows;
        // Under a nearer hill that covers it whole, the mist is hidden.
        ends_.resize(size_t(width_));
        for (int x = x0; x < x1; ++x) {
            int end = y1;
            for (int j = i + 1; j < 4; ++j)
                end = std::min(end, int(std::ceil(hills_[size_t(j)].hi[size_t(x)])));
            ends_[size_t(x)] = end;
        }
        // Along a row, only where the mist shows before or after: outside its ellipse both
        // alphas are 0.
        const int left = std::min(oldWhole[size_t(i)], mist.cxWhole) - reach_,
                  right = std::max(oldWhole[size_t(i)], mist.cxWhole) - reach_;
        for (int y = std::max(y0, top_); y < std::min(y1, top_ + rows_); ++y) {
            // left and right place the table's first column at the two ends of the move. A centre
            // going from 100 to 101 with reach_ 50 gives 50 and 51, so a row lit over [10, 90) is
            // rewritten over [60, 141), which takes in both positions.
            const auto& [lit0, lit1] = mist.lit[size_t(y - mist.row0)];
            if (lit0 >= lit1) continue;
            const int end = std::min(x1, right + lit1);
            int x = std::max(x0, left + lit0);
            // Splits the row into runs of columns where no nearer hill hides the mist, and
            // composes each run in one call.
            while (x < end) {
                while (x < end && y >= ends_[size_t(x)]) ++x;
                int run = x;
                while (run < end && y < ends_[size_t(run)]) ++run;
                if (x < run) composeRow(y, x, run);
                x = run;
            }
        }
    }
    rects(dirty);
}

// Adds to dirty without clearing it, in coordinates that start at the image's corner, not the
// scene's. Marks on tile columns 2 to 4 in two neighbouring tile rows give one rectangle; if the
// lower run is wider, it starts a new one.
void ForestBand::rects(std::vector<QRect>& dirty) const {
    std::vector<size_t> open, next;  // indices into dirty of the rects ending on the last row
    for (int ty = 0; ty < tileRows_; ++ty) {
        next.clear();
        const uchar* row = tiles_.data() + size_t(ty) * size_t(tileColumns_);
        for (int tx = 0; tx < tileColumns_;) {
            if (!row[tx]) {
                ++tx;
                continue;
            }
            int end = tx;
            while (end < tileColumns_ && row[end]) ++end;
            const int x0 = tx * kTileW, x1 = std::min(width_, end * kTileW);
            const int y0 = ty * kTileH, y1 = std::min(rows_, (ty + 1) * kTileH);
            bool joined = false;
            for (size_t k : open) {
                QRect& r = dirty[k];
                // A rectangle grows downwards when the run below has the same two ends. QRect's
                // right and bottom are the last pixel inside, hence the + 1.
                if (r.left() == x0 && r.right() + 1 == x1 && r.bottom() + 1 == y0) {
                    r.setBottom(y1 - 1);
                    next.push_back(k);
                    joined = true;
                    break;
                }
            }
            if (!joined) {
                dirty.push_back(QRect(x0, y0, x1 - x0, y1 - y0));
                // An index stays good when a later push_back moves the vector's contents, which a
                // pointer would not.
                next.push_back(dirty.size() - 1);
            }
            tx = end;
        }
        std::swap(open, next);
    }
}

// Samples the crest every 12 columns and joins the samples with straight lines. The phase enters
// the first sine alone, so the longest wave travels while the two shorter ones stand still. y
// grows downwards, so a positive wave lifts the crest above base.
void ForestBand::crest(int i, double phase) {
    Hill& hill = hills_[size_t(i)];
    const double w = size_.width();
    // The extra samples keep k + 1 in range for the last column.
    const int samples = width_ / 12 + 2;
    std::vector<double> y(size_t(samples) + 1);
    for (int k = 0; k <= samples; ++k) {
        const double a = (12.0 * k / w) * (3.2 + 0.7 * i);
        const double wave = std::sin(a + 1.3 * i + phase) + 0.55 * std::sin(2.3 * a + 2.1 * i) +
                            0.2 * std::sin(5.1 * a + i);
        y[size_t(k)] = hill.base - wave * hill.amplitude;
    }
    for (int x = 0; x < width_; ++x) {
        const int k = x / 12;
        // With samples of 100 and 106, s is 0.5 and column 0 gets centre 100.25, lo 100 and hi
        // 100.5: the heights at which the edge enters and leaves the column.
        const double s = (y[size_t(k) + 1] - y[size_t(k)]) / 12;
        const double c = y[size_t(k)] + s * (x + 0.5 - 12.0 * k);
        hill.centre[size_t(x)] = float(c);
        hill.slope[size_t(x)] = float(s);
        hill.lo[size_t(x)] = float(c - std::abs(s) / 2);
        hill.hi[size_t(x)] = float(c + std::abs(s) / 2);
    }
}

// Calls each with a row and the columns where the tree's edges were or now are. Away from the
// edges the cover is the same before and after the step, so those columns are left out.
template <typename Each>
void ForestBand::treeRows(const Tree& state, double a, Each&& each) const {
    const double h = size_.height(), base = 1.01 * h;
    const double lo = std::min(state.oldX, state.x), hi = std::max(state.oldX, state.x);
    const int yTop = std::max(treeTop_, int(std::floor(base - 1.21 * a)) - 1);
    const int yEnd = top_ + rows_;
    std::vector<std::pair<int, int>> spans, merged;
    for (int y = yTop; y < yEnd; ++y) {
        spans.clear();
        auto add = [&](double from, double to) {
            const int x0 = std::max(0, int(std::floor(from)) - 1),
                      x1 = std::min(width_, int(std::ceil(to)) + 1);
            if (x0 < x1) spans.push_back({x0, x1});
        };
        const double py = y + 0.5;
        for (int k = 0; k < 4; ++k) {
            const double bottom = base - (0.25 + 0.22 * k) * a, apex = bottom - 0.3 * a;
            if (py < apex - 1 || py > bottom + 1) continue;
            const double c = (0.34 - 0.06 * k) * a;
            const double half = c * (py - apex) / (0.3 * a);
            // Half the width, along the row, over which a slanted side's cover goes from 0 to 1;
            // the slant stretches it by 1 / cosine. The + 0.5 matches the tier edges in remainRow,
            // and the two have to stay alike.
            const double reach = 0.5 / double(tierCosine_[size_t(k)]);
            add(lo - half + 0.5 - reach, hi - half + 0.5 + reach);
            add(lo + half + 0.5 - reach, hi + half + 0.5 + reach);
        }
        // The trunk reaches 2 pixels to either side of the tree's x, and each of its sides sweeps
        // from the old place to the new.
        if (y + 1 >= base - 0.22 * a - 1) {
            add(lo - 2 - 1, hi - 2 + 1);
            add(lo + 2 - 1, hi + 2 + 1);
        }
        // remainRow needs the spans sorted and apart: it takes the first start and the last end as
        // their extent, and a column in two spans would have a tree's cover multiplied in twice.
        // [3, 8) and [8, 12) become [3, 12).
        std::sort(spans.begin(), spans.end());
        merged.clear();
        for (const auto& span : spans) {
            if (merged.empty() || span.first > merged.back().second)
                merged.push_back(span);
            else
                merged.back().second = std::max(merged.back().second, span.second);
        }
        if (!merged.empty()) each(y, merged);
    }
}

void ForestBand::remainIn(int x0, int x1, int y0, int y1) {
    const std::vector<std::pair<int, int>> span = {{x0, x1}};
    for (int y = y0; y < y1; ++y) remainRow(y, span);
}

// Works out afresh the share of each pixel in the spans that the trees leave open. It starts from
// 1 and multiplies by 1 − cover for each tier and trunk, so two half covers leave 0.25. The trees
// share one colour, so their order does not matter. With a null list, the whole set of trees is
// considered.
void ForestBand::remainRow(int y, const std::vector<std::pair<int, int>>& spans,
                           const std::vector<size_t>* only) {
    if (y < treeTop_ || y >= top_ + rows_ || spans.empty()) return;
    const double h = size_.height(), base = 1.01 * h;
    float* row = remain_.data() + size_t(y - treeTop_) * size_t(width_);
    for (const auto& [x0, x1] : spans)
        for (int x = x0; x < x1; ++x) row[x] = 1.0f;
    const int first = spans.front().first, last = spans.back().second;
    struct Tier {
        float left, right, cosine, below;
    };
    const double py = y + 0.5;
    const size_t considered = only ? only->size() : trees_.size();
    for (size_t n = 0; n < considered; ++n) {
        const size_t k = only ? (*only)[n] : n;
        const double a = layout_.trees[k].height * h, X = trees_[k].x;
        const double c0 = 0.34 * a;
        const int treeFrom = int(std::floor(X - c0 - 2)), treeTo = int(std::ceil(X + c0 + 2));
        if (treeTo <= first || treeFrom >= last) continue;
        // The tiers across this row, worked out once for the row.
        Tier tiers[4];
        int count = 0;
        for (int t = 0; t < 4; ++t) {
            const double bottom = base - (0.25 + 0.22 * t) * a, apex = bottom - 0.3 * a;
            if (py < apex - 1 || py > bottom + 1) continue;
            const double c = (0.34 - 0.06 * t) * a, height = 0.3 * a;
            const double half = c * (py - apex) / height;
            // The last figure is the share of the row that lies above the tier's bottom edge: for
            // a bottom at 100.4 it is 1 in row 99 and 0.4 in row 100.
            tiers[count++] = {float(X - half + 0.5), float(X + half + 0.5), tierCosine_[size_t(t)],
                              clamp01(float(bottom - y))};
        }
        const double trunkTop = base - 0.22 * a;
        const double trunkRows =
            std::max(0.0, std::min(y + 1.0, base) - std::max(double(y), trunkTop));
        if (count == 0 && trunkRows <= 0) continue;
        for (const auto& [x0, x1] : spans) {
            const int from = std::max(x0, treeFrom), to = std::min(x1, treeTo);
            for (int x = from; x < to; ++x) {
                float keep = row[x];
                // Nothing is left to cover, and a further tree could only lower the share.
                if (keep <= 0) continue;
                const float px = float(x);
                for (int t = 0; t < count; ++t) {
                    const Tier& tier = tiers[t];
                    // The cosine turns a distance along the row into one square to the slanted
                    // side, so the cover rises over one pixel across the edge whatever the slope.
                    // For the top tier it is 0.3 / hypot(0.3, 0.16) = 0.3 / 0.34, about 0.88.
                    const float left = clamp01(0.5f + (px - tier.left) * tier.cosine);
                    const float right = clamp01(0.5f + (tier.right - px) * tier.cosine);
                    keep *= 1 - left * right * tier.below;
                }
                if (trunkRows > 0) {
                    // The overlap of column x with the trunk: with X = 50.25 the trunk runs from
                    // 48.25 to 52.25, so column 48 gets 0.75 and column 52 gets 0.25.
                    const double ox =
                        std::max(0.0, std::min(x + 1.0, X + 2) - std::max(double(x), X - 2));
                    keep *= float(1 - std::min(1.0, ox) * std::min(1.0, trunkRows));
                }
                row[x] = std::max(keep, 0.0f);
            }
        }
    }
}

// The row is in scene coordinates and may lie outside the band, as may the columns; both are
// checked here because pixel does not check them.
void ForestBand::composeRow(int y, int x0, int x1) {
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width_);
    if (y < top_ || y >= top_ + rows_ || x0 >= x1) return;
    uchar* tiles = tiles_.data() + size_t((y - top_) / kTileH) * size_t(tileColumns_);
    const RowMists mists = rowMists(y);
    for (int x = x0; x < x1; ++x)
        if (pixel(x, y, mists)) tiles[x / kTileW] = 1;
}

// Finds, once for a row, each mist's line in its table and the columns it spans, which spares
// pixel that work. A mist that misses the row keeps from = to = 0, and no column passes pixel's
// test.
ForestBand::RowMists ForestBand::rowMists(int y) const {
    RowMists row{};
    for (int i = 0; i < 4; ++i) {
        const Mist& mist = mists_[size_t(i)];
        const int r = y - mist.row0;
        if (r < 0 || r >= mist.rows) continue;  // an empty range
        row.from[i] = mist.cxWhole - reach_;
        row.to[i] = mist.cxWhole + reach_;
        row.at[i] = mist.table.data() + size_t(r) * size_t(reach_);
    }
    return row;
}

// Blends from back to front: sky, then each hill followed by its own mist, then the trees. The
// colour comes from the layers' state and not from the old pixel, so composing a pixel twice in
// one update does no harm. The caller marks the tile when the result is true.
Q_ALWAYS_INLINE bool ForestBand::pixel(int x, int y, const RowMists& mists) {
    const size_t col = size_t(x);
    quint32* out = bits_ + size_t(y - top_) * size_t(stride_) + col;
    float keep = 1.0f;
    if (y >= treeTop_) {
        keep = remain_[size_t(y - treeTop_) * size_t(width_) + col];
        // Trees hide the pixel whole, so the sky, hills and mists need no work.
        if (keep <= 0) {
            const bool changed = *out != ForestLayout::kTree;
            *out = ForestLayout::kTree;
            return changed;
        }
    }
    // The nearest hill that covers the pixel whole hides everything under it.
    const float fy = float(y);
    int first = -1;
    // Hill 3 is the nearest. hi is the edge's lowest point in the column, so from there down the
    // hill fills the pixel.
    for (int i = 3; i >= 0; --i)
        if (fy >= hills_[size_t(i)].hi[col]) {
            first = i;
            break;
        }
    float r, g, b;
    if (first < 0) {
        const QRgb sky = sky_.at(x, y - top_);
        r = float(qRed(sky));
        g = float(qGreen(sky));
        b = float(qBlue(sky));
    } else {
        const Hill& hill = hills_[size_t(first)];
        r = hill.r;
        g = hill.g;
        b = hill.b;
    }
    // Starts at the covering hill itself, not after it, because that hill's own mist still lies
    // over it.
    for (int i = std::max(first, 0); i < 4; ++i) {
        const Hill& hill = hills_[size_t(i)];
        if (i != first && fy + 1 > hill.lo[col]) {
            // The edge's height at the column's left side is centre − slope / 2. For centre
            // 100.25, slope 0.5 and row 100, a is 1 and s is 0.5, which gives (0.5 − 0.125) / 0.5
            // = 0.75.
            const float cover =
                rampArea(fy + 1 - (hill.centre[col] - hill.slope[col] / 2), hill.slope[col]);
            r += (hill.r - r) * cover;
            g += (hill.g - g) * cover;
            b += (hill.b - b) * cover;
        }
        // The table holds the left half, so a column right of the centre reads its mirror: with
        // from 0 and to 200, x = 150 reads entry min(150, 49) = 49.
        const float m = x >= mists.from[i] && x < mists.to[i]
                            ? mists.at[i][std::min(x - mists.from[i], mists.to[i] - 1 - x)]
                            : 0.0f;
        if (m > 0) {
            r += (255 - r) * m;
            g += (255 - g) * m;
            b += (255 - b) * m;
        }
    }
    // The trees stand in front, so their colour goes on last, over the share 1 − keep that they
    // cover.
    if (keep < 1) {
        r = r * keep + float(qRed(ForestLayout::kTree)) * (1 - keep);
        g = g * keep + float(qGreen(ForestLayout::kTree)) * (1 - keep);
        b = b * keep + float(qBlue(ForestLayout::kTree)) * (1 - keep);
    }
    // Through int: the channels are never negative, and an unsigned conversion costs more.
    const quint32 value = 0xFF000000u | (quint32(int(r + 0.5f)) << 16) |
                          (quint32(int(g + 0.5f)) << 8) | quint32(int(b + 0.5f));
    // A step too small to shift a channel by one level leaves the value as it was, and the pixel
    // then marks no tile.
    const bool changed = *out != value;
    *out = value;
    return changed;
}

// A radial fade, strongest at the centre and 0 from mistR_ on, cut to an ellipse with the half
// axes mistA_ and mistB_. Halfway out the fade is half the mist's alpha. dx and dy are pixels from
// the mist's centre.
float ForestBand::mistShape(const Mist& mist, float dx, float dy) const {
    if (std::abs(dy) > mistB_ + 1) return 0;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d >= mistR_) return 0;
    const float fade = mist.alpha * (1 - d / mistR_);
    const float nx = dx / mistA_, ny = dy / mistB_;
    const float q = std::sqrt(nx * nx + ny * ny);
    // At the centre q is 0, and the division below would be 0 / 0.
    if (q < 1e-6f) return fade;
    // grad is how fast q grows per pixel, so (q − 1) / grad is about the distance in pixels from
    // the ellipse's edge. Straight below the centre, with mistB_ = 40 and dy = 40.25, q is 1.00625
    // and grad is 0.025: the point lies 0.25 pixels outside and keeps a quarter of the fade.
    const float grad = std::sqrt(nx * nx / (mistA_ * mistA_) + ny * ny / (mistB_ * mistB_)) / q;
    return fade * clamp01(0.5f - (q - 1) / grad);
}

}  // namespace quillarene
