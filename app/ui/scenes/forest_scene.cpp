#include "ui/scenes/forest_scene.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <algorithm>
#include <climits>
#include <cmath>

#include "ui/scenes/scene_clock.h"
#include "ui/scenes/sparse_picture.h"
#include "ui/style/shadow.h"

namespace quillarene {

ForestLayout ForestLayout::build(SceneDraws& d) {
    ForestLayout l;
    for (int i = 0; i < 40; ++i) {
        Star s;
        s.x = d.rnd();
        s.y = d.rnd() * 0.4;
        s.phase = d.rnd() * 6;
        l.stars.push_back(s);
    }
    for (int i = 0; i < 28; ++i) {
        Tree tree;
        tree.x = i / 28.0 + d.rnd() * 0.02;
        tree.height = d.rnd() * 0.12 + 0.1;
        tree.phase = d.rnd() * 6;
        l.trees.push_back(tree);
    }
    for (int i = 0; i < 38; ++i) {
        Firefly f;
        f.x = d.rnd();
        f.y = d.rnd() * 0.5 + 0.45;
        f.ax = d.rnd() * 0.5 + 0.2;
        f.ay = d.rnd() * 0.5 + 0.2;
        f.p1 = d.rnd() * 6;
        f.p2 = d.rnd() * 6;
        f.speed = d.rnd() * 1.2 + 0.5;
        l.fireflies.push_back(f);
    }
    return l;
}

double ForestLayout::starAlpha(const Star& s, double t) {
    return ((std::sin(s.phase + 1.1 * t) * 0.5 + 0.5) * 0.7 + 0.3) * 0.7;
}

QPolygonF ForestLayout::hillOutline(int i, QSizeF size, double t) {
    const double w = size.width(), h = size.height();
    const double u = hillBase(i, h), v = hillAmplitude(i, h);
    QPolygonF outline;
    outline << QPointF(0, h);
    for (double x = 0; x <= w + 12; x += 12) {
        const double a = (x / w) * (3.2 + 0.7 * i);
        const double wave = std::sin(a + 1.3 * i + 0.012 * t * (i + 1)) +
                            0.55 * std::sin(2.3 * a + 2.1 * i) + 0.2 * std::sin(5.1 * a + i);
        outline << QPointF(x, u - wave * v);
    }
    outline << QPointF(w, h);
    return outline;
}

QPointF ForestLayout::mistCentre(int i, QSizeF size, double t) {
    const double h = size.height();
    return {(0.5 + 0.35 * std::sin(2 * i + 0.05 * t)) * size.width(),
            hillBase(i, h) + 0.2 * hillAmplitude(i, h)};
}

std::array<QPolygonF, 4> ForestLayout::treeTiers(const Tree& tree, QSizeF size, double t) {
    const double x = tree.x * size.width() + 1.5 * std::sin(tree.phase + 0.6 * t);
    const double base = 1.01 * size.height(), a = tree.height * size.height();
    std::array<QPolygonF, 4> tiers;
    for (int k = 0; k < 4; ++k) {
        const double y = base - (0.25 + 0.22 * k) * a, c = (0.34 - 0.06 * k) * a;
        tiers[k] << QPointF(x, y - 0.3 * a) << QPointF(x - c, y) << QPointF(x + c, y);
    }
    return tiers;
}

QRectF ForestLayout::treeTrunk(const Tree& tree, QSizeF size, double t) {
    const double x = tree.x * size.width() + 1.5 * std::sin(tree.phase + 0.6 * t);
    const double base = 1.01 * size.height(), a = tree.height * size.height();
    return QRectF(QPointF(x - 2, base - 0.22 * a), QPointF(x + 2, base));
}

QPointF ForestLayout::fireflyAt(const Firefly& f, QSizeF size, double t) {
    return {(f.x + 0.03 * std::sin(0.3 * t * f.speed + f.p1)) * size.width() +
                22 * std::sin(f.ax * t + f.p1),
            f.y * size.height() + 18 * std::cos(f.ay * t + f.p2)};
}

double ForestLayout::fireflyPulse(const Firefly& f, double t) {
    return std::clamp(std::sin(1.8 * t * f.speed + f.p2) * 0.5 + 0.5, 0.0, 1.0);
}

QImage blurredDisc(double radius, double sigma) {
    // The Gaussian reaches three sigmas past the disc's edge.
    const int half = int(std::ceil(radius + 3 * sigma));
    const int side = 2 * half;
    std::vector<float> cover(std::size_t(side * side), 0.0f);
    constexpr int kSub = 4;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            int in = 0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    const double px = x + (sx + 0.5) / kSub - half,
                                 py = y + (sy + 0.5) / kSub - half;
                    in += px * px + py * py <= radius * radius;
                }
            cover[std::size_t(y * side + x)] = float(in) / (kSub * kSub);
        }
    gaussianBlur(cover, side, side, sigma);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const int a =
                int(std::lround(std::clamp(cover[std::size_t(y * side + x)], 0.0f, 1.0f) * 255));
            line[x] = qRgba(a, a, a, a);
        }
    }
    return image;
}

namespace {

QColor at(QRgb c, double alpha) { return QColor::fromRgba(sceneAlpha(c, alpha)); }

void paintSky(QPainter& p, QSizeF size) {
    QLinearGradient sky(0, 0, 0, 0.7 * size.height());
    sky.setColorAt(0, QColor::fromRgba(0xFF050B1F));
    sky.setColorAt(0.42, QColor::fromRgba(0xFF10294A));
    sky.setColorAt(0.78, QColor::fromRgba(0xFF2C6B72));
    sky.setColorAt(1, QColor::fromRgba(0xFFE7A25F));
    p.fillRect(QRectF(QPointF(0, 0), size), sky);
}

QPointF moonCentre(QSizeF size) { return {0.72 * size.width(), 0.2 * size.height()}; }

void paintMoon(QPainter& p, QSizeF size) {
    const QPointF moon = moonCentre(size);
    const double r = 0.07 * size.height();
    p.setPen(Qt::NoPen);
    QRadialGradient glow(moon, 4 * r);
    glow.setColorAt(0, QColor::fromRgba(0x55FFF3C4));
    glow.setColorAt(1, Qt::transparent);
    p.setBrush(glow);
    p.drawEllipse(moon, 4 * r, 4 * r);
    QRadialGradient disc(moon + QPointF(-0.25 * r, -0.25 * r), 1.3 * r);
    disc.setColorAt(0, QColor::fromRgba(0xFFFFFBE6));
    disc.setColorAt(1, QColor::fromRgba(0xFFF3D68A));
    p.setBrush(disc);
    p.drawEllipse(moon, r, r);
}

// Mist i as an ellipse centred on `c`.
void paintMist(QPainter& p, int i, QPointF c, QSizeF size) {
    QRadialGradient mist(c, 0.55 * size.width());
    mist.setColorAt(0, at(0xFFFFFFFF, ForestLayout::mistAlpha(i)));
    mist.setColorAt(1, Qt::transparent);
    p.setPen(Qt::NoPen);
    p.setBrush(mist);
    p.drawEllipse(c, 0.65 * size.width(), 0.06 * size.height());
}

// The glow sprite tinted once: painting it at an opacity gives the colour at that alpha.
const QImage& fireflyGlow() {
    static const QImage glow = [] {
        QImage image = blurredDisc(5, 7);
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), QColor::fromRgba(kFireflyGlow));
        return image;
    }();
    return glow;
}

// Rows 5 and 6: each hill with its mist, then the trees.
void paintHillsAndTrees(const ForestLayout& layout, QPainter& p, QSizeF size, double t) {
    for (int i = 0; i < 4; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(ForestLayout::kHills[std::size_t(i)]));
        p.drawPolygon(ForestLayout::hillOutline(i, size, t));
        paintMist(p, i, ForestLayout::mistCentre(i, size, t), size);
    }
    p.setBrush(QColor::fromRgba(ForestLayout::kTree));
    for (const auto& tree : layout.trees) {
        for (const QPolygonF& tier : ForestLayout::treeTiers(tree, size, t)) p.drawPolygon(tier);
        p.drawRect(ForestLayout::treeTrunk(tree, size, t));
    }
}

}  // namespace

ForestPainter::ForestPainter(const SceneClock* clock) : ScenePainter(ForestLayout::kSeed, clock) {
    SceneDraws draws{[this] { return rnd(); }, [this](int n) { return pick(n); }};
    layout_ = ForestLayout::build(draws);
}

void ForestPainter::paint(QPainter& p, QSizeF size, double t) const {
    const double w = size.width(), h = size.height();
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(Qt::NoPen);
    // 1 sky
    paintSky(p, size);
    // 2 stars
    for (const auto& s : layout_.stars) {
        p.setBrush(at(0xFFFFFFFF, ForestLayout::starAlpha(s, t)));
        p.drawEllipse(QPointF(s.x * w, s.y * h), 1, 1);
    }
    // 3 moon glow, 4 moon
    paintMoon(p, size);
    // 5 hills and mist, 6 trees
    paintHillsAndTrees(layout_, p, size, t);
    // 7 fireflies: the blurred glow, then the core
    const QImage& glow = fireflyGlow();
    for (const auto& f : layout_.fireflies) {
        const QPointF c = ForestLayout::fireflyAt(f, size, t);
        const double pulse = ForestLayout::fireflyPulse(f, t);
        p.setOpacity(qAlpha(sceneAlpha(kFireflyGlow, 0.55 * pulse)) / 255.0);
        p.drawImage(QRectF(c - QPointF(glow.width() / 2.0, glow.height() / 2.0), glow.size()),
                    glow);
        p.setOpacity(1);
        p.setBrush(at(0xFFFFFFFF, 0.6 * pulse + 0.4));
        p.drawEllipse(c, 1.5, 1.5);
    }
    p.restore();
}

double ForestPainter::bandTop(QSizeF size) {
    const double h = size.height();
    // Stars lie at most 0.4·h down, one pixel of radius; the farthest crest rises at most 1.75
    // amplitudes above its base line.
    return std::floor(std::min(
        0.4 * h + 2, ForestLayout::hillBase(0, h) - 1.75 * ForestLayout::hillAmplitude(0, h) - 2));
}

QRectF ForestPainter::stillBounds(int index, QSizeF size) const {
    const double w = size.width(), h = size.height();
    if (index == kTop) return QRectF(0, 0, w, bandTop(size));
    if (index == kBand) return QRectF(QPointF(0, bandTop(size)), QPointF(w, h));
    const double reach = 4 * 0.07 * h + 1;
    const QPointF m = moonCentre(size);
    return QRectF(m.x() - reach, m.y() - reach, 2 * reach, 2 * reach);
}

namespace {

// Rows 1, 3 and 4 where they reach into the band (no star lies this low), then 5 and 6.
void paintBand(const ForestLayout& layout, QPainter& p, QSizeF size, double t) {
    paintSky(p, size);
    paintMoon(p, size);
    paintHillsAndTrees(layout, p, size, t);
}

// The share of the unit interval [0, 1] that a linear function a − s·u (u over [0, 1]) keeps
// inside [0, 1], integrated: the area of a pixel row under a straight edge.
inline float rampArea(float a, float s) {
    auto G = [](float z) { return z <= 0 ? 0.0f : z < 1 ? 0.5f * z * z : z - 0.5f; };
    if (std::abs(s) < 1e-4f) return std::clamp(a, 0.0f, 1.0f);
    return std::clamp((G(a) - G(a - s)) / s, 0.0f, 1.0f);
}

inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The band under the stars: sky, hills, mist and trees, composed per pixel on the CPU from the
// quantised state of everything that moves there. Every pixel is a function of that state
// alone, so rewriting only the pixels whose inputs changed gives the picture a fresh
// composition would.
class ForestBand final : public ScenePatcher {
public:
    ForestBand(const ForestLayout& layout, QSizeF size, QRect rect, double stepScale)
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
            paintSky(p, size);
            paintMoon(p, size);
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
            mist.cy = float(ForestLayout::mistCentre(i, size, 0).y());
            mist.alpha = float(ForestLayout::mistAlpha(i));
        }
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

    void update(QImage& image, double t, std::vector<QRect>& dirty) override {
        bits_ = reinterpret_cast<quint32*>(image.bits());
        stride_ = image.bytesPerLine() / 4;
        tileColumns_ = (width_ + kTileW - 1) / kTileW;
        tileRows_ = (rows_ + kTileH - 1) / kTileH;
        tiles_.assign(size_t(tileColumns_) * size_t(tileRows_), 0);
        const bool fresh = !drawn_;
        // The new state, everything at once, then the pixels whose inputs changed.
        std::array<bool, 4> hillMoved{}, mistMoved{};
        std::array<std::vector<float>, 4> oldLo, oldHi;
        std::array<float, 4> oldMist{};
        std::array<int, 4> oldWhole{};
        for (int i = 0; i < 4; ++i) {
            Hill& hill = hills_[size_t(i)];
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
                mist.cxWhole = int(std::lround(double(m) * mistStep_));
            }
        }
        std::vector<int> treesMoved;
        for (size_t k = 0; k < trees_.size(); ++k) {
            const auto& tree = layout_.trees[k];
            const double sway = 1.5 * std::sin(tree.phase + 0.6 * t);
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
            for (int k = 0; k < int(trees_.size()); ++k)
                trees_[size_t(k)].oldX = trees_[size_t(k)].x;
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
            near_.clear();
            for (size_t j = 0; j < trees_.size(); ++j) {
                const double c0 = 0.34 * layout_.trees[j].height * size_.height();
                if (trees_[j].x + c0 + 2 >= from && trees_[j].x - c0 - 2 <= to) near_.push_back(j);
            }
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
                    float end = std::max(oldHi[size_t(i)][x], hill.hi[x]);
                    for (int j = i + 1; j < 4; ++j) end = std::min(end, hills_[size_t(j)].hi[x]);
                    to[k] = std::min(top_ + rows_, int(std::ceil(end)));
                    lo = std::min(lo, from[k]);
                    hi = std::max(hi, to[k]);
                }
                for (int y = lo; y < hi; ++y) {
                    uchar* tiles =
                        tiles_.data() + size_t((y - top_) / kTileH) * size_t(tileColumns_);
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
                const auto& [lit0, lit1] = mist.lit[size_t(y - mist.row0)];
                if (lit0 >= lit1) continue;
                const int end = std::min(x1, right + lit1);
                int x = std::max(x0, left + lit0);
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

private:
    // Rewritten pixels are gathered in tiles; a run of tiles along a row of them is one upload,
    // and runs of one width on consecutive rows join.
    static constexpr int kTileW = 32, kTileH = 16;

    void rects(std::vector<QRect>& dirty) const {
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
                    if (r.left() == x0 && r.right() + 1 == x1 && r.bottom() + 1 == y0) {
                        r.setBottom(y1 - 1);
                        next.push_back(k);
                        joined = true;
                        break;
                    }
                }
                if (!joined) {
                    dirty.push_back(QRect(x0, y0, x1 - x0, y1 - y0));
                    next.push_back(dirty.size() - 1);
                }
                tx = end;
            }
            std::swap(open, next);
        }
    }

    struct Hill {
        double amplitude = 0, base = 0;
        QRgb colour = 0;
        float r = 0, g = 0, b = 0;
        qint64 step = 0;
        // Per pixel column: the edge's lowest and highest y over the column, at its centre,
        // and its slope.
        std::vector<float> lo, hi, centre, slope;
    };
    struct Mist {
        float cx = 0, cy = 0, alpha = 0;
        qint64 step = 0;
        int cxWhole = 0;
        // Alpha by (row − row0, column − cx + reach) over the left half of each row, and per
        // row the columns (over the whole row) whose alpha is above 0.
        int row0 = 0, rows = 0;
        std::vector<float> table;
        std::vector<std::pair<int, int>> lit;
    };
    struct Tree {
        qint64 step = 0;
        double x = 0, oldX = 0;
    };

    // Hill i's crest with its rolling phase at `phase`, sampled every 12 px as the outline is.
    void crest(int i, double phase) {
        Hill& hill = hills_[size_t(i)];
        const double w = size_.width();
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
            const double s = (y[size_t(k) + 1] - y[size_t(k)]) / 12;
            const double c = y[size_t(k)] + s * (x + 0.5 - 12.0 * k);
            hill.centre[size_t(x)] = float(c);
            hill.slope[size_t(x)] = float(s);
            hill.lo[size_t(x)] = float(c - std::abs(s) / 2);
            hill.hi[size_t(x)] = float(c + std::abs(s) / 2);
        }
    }

    // The rows of a tree moved from state.oldX to state.x, each with the columns whose cover
    // can change: a slanted side's cover over a row runs from none to whole within half a
    // pixel over the side's cosine either side of where it crosses the row's centre (as
    // remainIn works it out), a trunk side's within a pixel; one pixel more either side
    // leaves room for rounding.
    template <typename Each>
    void treeRows(const Tree& state, double a, Each&& each) const {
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
                const double reach = 0.5 / double(tierCosine_[size_t(k)]);
                add(lo - half + 0.5 - reach, hi - half + 0.5 + reach);
                add(lo + half + 0.5 - reach, hi + half + 0.5 + reach);
            }
            if (y + 1 >= base - 0.22 * a - 1) {
                add(lo - 2 - 1, hi - 2 + 1);
                add(lo + 2 - 1, hi + 2 + 1);
            }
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

    // The trees' cover (as the share left uncovered) for pixels [x0, x1) × rows [y0, y1).
    void remainIn(int x0, int x1, int y0, int y1) {
        const std::vector<std::pair<int, int>> span = {{x0, x1}};
        for (int y = y0; y < y1; ++y) remainRow(y, span);
    }

    // The same for the columns of `spans` (in order, apart) along row y, from every tree or
    // only those in `only` (in their order). A tree's pixels are its columns
    // [floor(X − c0 − 2), ceil(X + c0 + 2)), whichever spans ask.
    void remainRow(int y, const std::vector<std::pair<int, int>>& spans,
                   const std::vector<size_t>* only = nullptr) {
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
                tiers[count++] = {float(X - half + 0.5), float(X + half + 0.5),
                                  tierCosine_[size_t(t)], clamp01(float(bottom - y))};
            }
            const double trunkTop = base - 0.22 * a;
            const double trunkRows =
                std::max(0.0, std::min(y + 1.0, base) - std::max(double(y), trunkTop));
            if (count == 0 && trunkRows <= 0) continue;
            for (const auto& [x0, x1] : spans) {
                const int from = std::max(x0, treeFrom), to = std::min(x1, treeTo);
                for (int x = from; x < to; ++x) {
                    float keep = row[x];
                    if (keep <= 0) continue;
                    const float px = float(x);
                    for (int t = 0; t < count; ++t) {
                        const Tier& tier = tiers[t];
                        const float left = clamp01(0.5f + (px - tier.left) * tier.cosine);
                        const float right = clamp01(0.5f + (tier.right - px) * tier.cosine);
                        keep *= 1 - left * right * tier.below;
                    }
                    if (trunkRows > 0) {
                        const double ox =
                            std::max(0.0, std::min(x + 1.0, X + 2) - std::max(double(x), X - 2));
                        keep *= float(1 - std::min(1.0, ox) * std::min(1.0, trunkRows));
                    }
                    row[x] = std::max(keep, 0.0f);
                }
            }
        }
    }

    // Recomposes scene row y over columns [x0, x1).
    void composeRow(int y, int x0, int x1) {
        x0 = std::max(x0, 0);
        x1 = std::min(x1, width_);
        if (y < top_ || y >= top_ + rows_ || x0 >= x1) return;
        uchar* tiles = tiles_.data() + size_t((y - top_) / kTileH) * size_t(tileColumns_);
        const RowMists mists = rowMists(y);
        for (int x = x0; x < x1; ++x)
            if (pixel(x, y, mists)) tiles[x / kTileW] = 1;
    }

    // Each mist's alphas along one row: column x reads at[x − from] for x in [from, to), 0
    // elsewhere.
    struct RowMists {
        const float* at[4];
        int from[4], to[4];
    };
    RowMists rowMists(int y) const {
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

    // Recomposes pixel (x, y); whether its value changed. Inlined into the loops that call it
    // for every rewritten pixel, where a call's register saves cost as much as the pixel.
    Q_ALWAYS_INLINE bool pixel(int x, int y, const RowMists& mists) {
        const size_t col = size_t(x);
        quint32* out = bits_ + size_t(y - top_) * size_t(stride_) + col;
        float keep = 1.0f;
        if (y >= treeTop_) {
            keep = remain_[size_t(y - treeTop_) * size_t(width_) + col];
            if (keep <= 0) {
                const bool changed = *out != ForestLayout::kTree;
                *out = ForestLayout::kTree;
                return changed;
            }
        }
        // The nearest hill that covers the pixel whole hides everything under it.
        const float fy = float(y);
        int first = -1;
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
        for (int i = std::max(first, 0); i < 4; ++i) {
            const Hill& hill = hills_[size_t(i)];
            if (i != first && fy + 1 > hill.lo[col]) {
                const float cover =
                    rampArea(fy + 1 - (hill.centre[col] - hill.slope[col] / 2), hill.slope[col]);
                r += (hill.r - r) * cover;
                g += (hill.g - g) * cover;
                b += (hill.b - b) * cover;
            }
            const float m = x >= mists.from[i] && x < mists.to[i]
                                ? mists.at[i][std::min(x - mists.from[i], mists.to[i] - 1 - x)]
                                : 0.0f;
            if (m > 0) {
                r += (255 - r) * m;
                g += (255 - g) * m;
                b += (255 - b) * m;
            }
        }
        if (keep < 1) {
            r = r * keep + float(qRed(ForestLayout::kTree)) * (1 - keep);
            g = g * keep + float(qGreen(ForestLayout::kTree)) * (1 - keep);
            b = b * keep + float(qBlue(ForestLayout::kTree)) * (1 - keep);
        }
        // Through int: the channels are never negative, and an unsigned conversion costs more.
        const quint32 value = 0xFF000000u | (quint32(int(r + 0.5f)) << 16) |
                              (quint32(int(g + 0.5f)) << 8) | quint32(int(b + 0.5f));
        const bool changed = *out != value;
        *out = value;
        return changed;
    }

    // A mist's alpha at an offset from its centre: its radial gradient inside its ellipse.
    float mistShape(const Mist& mist, float dx, float dy) const {
        if (std::abs(dy) > mistB_ + 1) return 0;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d >= mistR_) return 0;
        const float fade = mist.alpha * (1 - d / mistR_);
        const float nx = dx / mistA_, ny = dy / mistB_;
        const float q = std::sqrt(nx * nx + ny * ny);
        if (q < 1e-6f) return fade;
        const float grad = std::sqrt(nx * nx / (mistA_ * mistA_) + ny * ny / (mistB_ * mistB_)) / q;
        return fade * clamp01(0.5f - (q - 1) / grad);
    }

    const ForestLayout& layout_;
    QSizeF size_;
    double hillStep_, mistStep_, treeStep_;
    int width_ = 0, rows_ = 0, top_ = 0, treeTop_ = 0;
    RowSpanPicture sky_;
    std::array<Hill, 4> hills_;
    std::array<Mist, 4> mists_;
    float mistA_ = 0, mistB_ = 0, mistR_ = 0;
    int reach_ = 0;
    std::vector<Tree> trees_;
    std::array<float, 4> tierCosine_{};
    std::vector<float> remain_;
    std::vector<size_t> near_;
    bool drawn_ = false;
    quint32* bits_ = nullptr;
    qsizetype stride_ = 0;
    int tileColumns_ = 0, tileRows_ = 0;
    std::vector<uchar> tiles_;
    std::vector<int> ends_;
};

}  // namespace

void ForestPainter::paintStill(int index, QPainter& p, QSizeF size) const {
    if (index == kBand) {
        paintBand(layout_, p, size, 0);
        return;
    }
    if (index != kMoon) paintSky(p, size);
    if (index != kBareSky) paintMoon(p, size);
}

double ForestPainter::stepScale(int periodMs) {
    const double full = std::lround(1000.0 / SceneClock::kFullRate);
    return std::max(1.0, periodMs / full);
}

std::unique_ptr<ScenePatcher> ForestPainter::patcher(int index, QSizeF size) const {
    if (index != kBand) return nullptr;
    return std::make_unique<ForestBand>(layout_, size, stillBounds(kBand, size).toAlignedRect(),
                                        stepScale(clock() ? clock()->periodMs() : 0));
}

ScenePicture ForestPainter::sprite(int, QSizeF) const {
    const QImage mask = blurredDisc(5, 7);
    // Only the texels that hold any glow: the rest would be blended for nothing.
    QRect lit;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if (qAlpha(mask.pixel(x, y)) > 0) lit |= QRect(x, y, 1, 1);
    if (lit.isEmpty()) lit = mask.rect();
    return {mask.copy(lit), QRectF(lit.x() - mask.width() / 2.0, lit.y() - mask.height() / 2.0,
                                   lit.width(), lit.height())};
}

void ForestPainter::frame(SceneFrame& out, QSizeF size, double t) const {
    const double w = size.width(), h = size.height();
    // The sky above the hills with the moon, one opaque picture; stars inside the moon's glow
    // are drawn over a patch of bare sky and covered by a patch of the glow again, so the
    // table's order (stars under the glow) holds without blending the glow's square each frame.
    out.still(kTop);
    const QRectF glow = stillBounds(kMoon, size);
    std::vector<QRectF> patches;
    for (const auto& s : layout_.stars) {
        const QPointF c(s.x * w, s.y * h);
        if (glow.contains(c)) patches.push_back(QRectF(c - QPointF(3, 3), QSizeF(6, 6)));
    }
    for (const QRectF& r : patches) out.stillPart(kBareSky, r);
    for (const auto& s : layout_.stars)
        out.disc(QPointF(s.x * w, s.y * h), 1,
                 sceneAlpha(0xFFFFFFFF, ForestLayout::starAlpha(s, t)));
    for (const QRectF& r : patches) out.stillPart(kMoon, r);
    // Hills, mist and trees: one opaque picture, rewritten where it changes.
    out.still(kBand);
    // All glows, then all cores: two batches instead of 76; a core under a neighbour's glow
    // is the only difference, and fireflies seldom meet.
    for (const auto& f : layout_.fireflies) {
        const QRgb tint = sceneAlpha(kFireflyGlow, 0.55 * ForestLayout::fireflyPulse(f, t));
        if (qAlpha(tint) == 0) continue;  // a glow at rest adds nothing
        const QPointF c = ForestLayout::fireflyAt(f, size, t);
        out.sprite(kGlowSprite, QTransform::fromTranslate(c.x(), c.y()), tint);
    }
    for (const auto& f : layout_.fireflies)
        out.disc(ForestLayout::fireflyAt(f, size, t), 1.5,
                 sceneAlpha(0xFFFFFFFF, 0.6 * ForestLayout::fireflyPulse(f, t) + 0.4));
}

std::unique_ptr<ScenePainter> buildForestScene(const SceneClock* clock) {
    return std::make_unique<ForestPainter>(clock);
}

}  // namespace quillarene
