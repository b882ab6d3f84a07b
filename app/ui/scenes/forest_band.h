#pragma once

#include <QImage>
#include <QRect>
#include <QSizeF>
#include <QtGlobal>
#include <array>
#include <utility>
#include <vector>

#include "ui/scenes/forest_scene.h"
#include "ui/scenes/scene_painter.h"
#include "ui/scenes/sparse_picture.h"

namespace quillarene {

// The band under the stars: sky, hills, mist and trees, composed per pixel on the CPU from the
// quantised state of everything that moves there. Every pixel is a function of that state
// alone, so rewriting only the pixels whose inputs changed gives the picture a fresh
// composition would.
class ForestBand final : public ScenePatcher {
public:
    ForestBand(const ForestLayout& layout, QSizeF size, QRect rect, double stepScale);

    void update(QImage& image, double t, std::vector<QRect>& dirty) override;

private:
    // Rewritten pixels are gathered in tiles; a run of tiles along a row of them is one upload,
    // and runs of one width on consecutive rows join.
    static constexpr int kTileW = 32, kTileH = 16;

    void rects(std::vector<QRect>& dirty) const;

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
    void crest(int i, double phase);

    // The rows of a tree moved from state.oldX to state.x, each with the columns whose cover
    // can change: a slanted side's cover over a row runs from none to whole within half a
    // pixel over the side's cosine either side of where it crosses the row's centre (as
    // remainIn works it out), a trunk side's within a pixel; one pixel more either side
    // leaves room for rounding.
    template <typename Each>
    void treeRows(const Tree& state, double a, Each&& each) const;

    // The trees' cover (as the share left uncovered) for pixels [x0, x1) × rows [y0, y1).
    void remainIn(int x0, int x1, int y0, int y1);

    // The same for the columns of `spans` (in order, apart) along row y, from every tree or
    // only those in `only` (in their order). A tree's pixels are its columns
    // [floor(X − c0 − 2), ceil(X + c0 + 2)), whichever spans ask.
    void remainRow(int y, const std::vector<std::pair<int, int>>& spans,
                   const std::vector<size_t>* only = nullptr);

    // Recomposes scene row y over columns [x0, x1).
    void composeRow(int y, int x0, int x1);

    // Each mist's alphas along one row: column x reads at[x − from] for x in [from, to), 0
    // elsewhere.
    struct RowMists {
        const float* at[4];
        int from[4], to[4];
    };
    RowMists rowMists(int y) const;

    // Recomposes pixel (x, y); whether its value changed. Inlined into the loops that call it
    // for every rewritten pixel, where a call's register saves cost as much as the pixel.
    Q_ALWAYS_INLINE bool pixel(int x, int y, const RowMists& mists);

    // A mist's alpha at an offset from its centre: its radial gradient inside its ellipse.
    float mistShape(const Mist& mist, float dx, float dy) const;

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

}  // namespace quillarene
