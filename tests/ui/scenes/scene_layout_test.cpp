/*
 * Checks the scenes' layout arithmetic and the geometry their painters build from it. The layout
 * tests either read the values a painter generated and hold them to half-open ranges, or call
 * static functions with fixed sizes and times whose results can be worked out by hand. The later
 * tests go through the painters: they ask for the grid rows, or fill a frame and then count its
 * vertices or map its sprite quads back onto the atlas image. Time is a plain argument throughout,
 * so no result depends on when a test runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/scenes/arcade_scene.h"
#include "ui/scenes/forest_scene.h"
#include "ui/scenes/neon_city_scene.h"
#include "ui/scenes/racing_scene.h"

namespace quillarene {
namespace {

TEST(ForestLayout, CountsRangesAndEvenTrees) {
    const ForestPainter painter(nullptr);
    const ForestLayout& l = painter.layout();
    ASSERT_EQ(l.stars.size(), 40u);
    ASSERT_EQ(l.trees.size(), 28u);
    ASSERT_EQ(l.fireflies.size(), 38u);
    for (const auto& s : l.stars) {
        EXPECT_TRUE(s.x >= 0 && s.x < 1 && s.y >= 0 && s.y < 0.4 && s.phase < 6);
    }
    // Each tree has its own slot of 1/28 of the width and may shift right by less than 0.02 inside
    // it. Tree 3 lies between 0.1071 and 0.1271 and tree 4 starts no earlier than 0.1429, so the
    // order holds and the gaps stay even.
    for (std::size_t i = 0; i < l.trees.size(); ++i) {
        EXPECT_GE(l.trees[i].x, i / 28.0) << "tree " << i;
        EXPECT_LT(l.trees[i].x, i / 28.0 + 0.02) << "tree " << i;
        EXPECT_TRUE(l.trees[i].height >= 0.1 && l.trees[i].height < 0.22);
    }
    for (const auto& f : l.fireflies) {
        EXPECT_TRUE(f.y >= 0.45 && f.y < 0.95 && f.ax >= 0.2 && f.ax < 0.7 && f.ay >= 0.2 &&
                    f.ay < 0.7 && f.speed >= 0.5 && f.speed < 1.7);
    }
    const ForestPainter again(nullptr);
    const ForestLayout& same = again.layout();
    // Exact equality, not a range: a second painter has to generate the same numbers, or the scene
    // would differ from one start to the next.
    EXPECT_EQ(same.fireflies.back().speed, l.fireflies.back().speed) << "the seed fixes it";
}

TEST(ForestLayout, HillOutlinesReachPastTheRightEdge) {
    for (QSizeF size : {QSizeF(1920, 1080), QSizeF(1280, 720), QSizeF(1000, 500)}) {
        for (int i = 0; i < 4; ++i) {
            const QPolygonF outline = ForestLayout::hillOutline(i, size, 7.5);
            ASSERT_GE(outline.size(), 4);
            EXPECT_EQ(outline.front(), QPointF(0, size.height()));
            EXPECT_EQ(outline.back(), QPointF(size.width(), size.height()));
            // The last point closes the polygon in the bottom right corner, so the one before it
            // is the end of the hill's upper edge. If that point stopped short of the width, the
            // closing side would cut a wedge out of the hill at the right border.
            const double lastX = outline[outline.size() - 2].x();
            EXPECT_GE(lastX, size.width()) << "hill " << i;
            EXPECT_LE(lastX, size.width() + 12) << "hill " << i;
        }
    }
}

TEST(ForestLayout, FireflyCoreStaysWhileTheGlowMayVanish) {
    // The -π/2 puts a sine at its lowest point at time 0, so this firefly is caught at the dimmest
    // moment of its pulse.
    ForestLayout::Firefly f{0.5, 0.5, 0.3, 0.3, 0, -M_PI / 2, 1};
    EXPECT_DOUBLE_EQ(ForestLayout::fireflyPulse(f, 0), 0.0);
    // A pulse of 0 gives 0.6 * 0 + 0.4 = 0.4; a pulse that dipped below zero would fall under this
    // floor.
    EXPECT_GE(0.6 * ForestLayout::fireflyPulse(f, 0) + 0.4, 0.4);
}

TEST(RacingLayout, StreaksAlternateAndTheRidgeEndsNearTheEdge) {
    const RacingPainter painter(nullptr);
    const RacingLayout& l = painter.layout();
    ASSERT_EQ(l.streaks.size(), 46u);
    for (std::size_t i = 0; i < l.streaks.size(); ++i) {
        const auto& s = l.streaks[i];
        EXPECT_EQ(s.side < 0, i % 2 == 0) << "streak " << i;
        EXPECT_TRUE(std::abs(s.side) >= 0.18 && std::abs(s.side) < 1.28);
        EXPECT_TRUE(s.kind >= 0 && s.kind < 3 && s.speed >= 0.5 && s.speed < 1.2);
    }
    // Also guards front() and back() below. Twelve steps of under 0.08 stay short of 0.96, so a
    // ridge that reaches 0.97 has more than 13 points.
    ASSERT_GE(l.ridge.size(), 13u);
    EXPECT_EQ(l.ridge.front().x, 0.0);
    EXPECT_GE(l.ridge.back().x, 0.97);
    // A last step of under 0.08 taken from just below 0.97 ends below 1.05, so the ridge
    // overshoots by at most one step.
    EXPECT_LT(l.ridge.back().x, 1.05);
    for (std::size_t i = 1; i < l.ridge.size(); ++i) {
        const double step = l.ridge[i].x - l.ridge[i - 1].x;
        EXPECT_TRUE(step >= 0.03 && step < 0.08);
        EXPECT_TRUE(l.ridge[i].height >= 0.02 && l.ridge[i].height < 0.09);
    }
}

TEST(RacingLayout, DashesAndStreaks) {
    const QSizeF size(1920, 1080);
    struct Case {
        int dash;
        double t, m;
    };
    // The expected m is the dash's way down the road, dash / 12 + 0.22 * t with whole turns
    // dropped. Dash 0 at 2.5 s is at 0.55; dash 11 at 1 s would be at 1.137 and has wrapped round
    // to 0.137.
    for (const Case& c :
         {Case{0, 0, 0}, Case{6, 0, 0.5}, Case{0, 2.5, 0.55}, Case{11, 1, 11 / 12.0 + 0.22 - 1}}) {
        const auto d = RacingLayout::dash(c.dash, size, c.t);
        EXPECT_NEAR(d.alpha, 0.7 * c.m + 0.2, 1e-9);
        // The road starts at half the height. For m = 0.5 the power is about 0.233, so the dash
        // lies near y = 666 and not halfway down: it gathers speed towards the viewer.
        EXPECT_NEAR(d.corners[0].y(), 540 + std::pow(c.m, 2.1) * 540, 1e-9);
        // The width grows with the square of m, from 1 pixel at the start to 4.25 at m = 0.5.
        EXPECT_NEAR(d.corners[1].x() - d.corners[0].x(), 13 * c.m * c.m + 1, 1e-9);
        EXPECT_NEAR((d.corners[0].x() + d.corners[1].x()) / 2, 960, 1e-9) << "centred";
    }
    // A streak far out to the side leaves the picture and is skipped.
    const RacingLayout::Streak wide{-1.27, 0.95, 1, 0};
    EXPECT_FALSE(RacingLayout::streakLine(wide, size, 0));
    const RacingLayout::Streak close{0.2, 0.1, 1, 2};
    const auto line = RacingLayout::streakLine(close, size, 0);
    // The result may be empty, as for the wide streak, so it is tested before it is dereferenced.
    ASSERT_TRUE(line);
    EXPECT_NEAR(line->width, 1.4, 1e-9);
}

TEST(ArcadeLayout, CountsAndTheGridCoversTheArea) {
    const ArcadePainter painter(nullptr);
    const ArcadeLayout& l = painter.layout();
    ASSERT_EQ(l.pieces.size(), 17u);
    ASSERT_EQ(l.pixels.size(), 60u);
    for (const auto& p : l.pieces) {
        EXPECT_TRUE(p.shape >= 0 && p.shape < 7 && p.size >= 14 && p.size < 54 && p.speed >= 18 &&
                    p.speed < 56 && p.spin >= -0.35 && p.spin < 0.35);
    }
    for (const auto& px : l.pixels) EXPECT_TRUE(px.kind >= 0 && px.kind < 3);
    // The grid moves 14 pixels a second and repeats every 48, so 3.4285714 s is a hair before a
    // wrap, where the offset comes closest to 0. The first line must stay before the edge, or a
    // gap would open there; the large time checks that the wrap still holds after a day of
    // running.
    for (double t : {0.0, 1.0, 3.4285714, 7.5, 60.0, 1e5 + 0.3}) {
        const double g = ArcadeLayout::gridOffset(t);
        EXPECT_GE(g, -48) << t;
        EXPECT_LT(g, 0) << t;
    }
    EXPECT_DOUBLE_EQ(ArcadeLayout::gridOffset(1), 14 - 48);
}

TEST(ArcadeLayout, PiecesFallThroughTheirSpanAndWrap) {
    const ArcadeLayout::Piece piece{0, 0.5, 0, 20, 50, 0.1, 0};
    // The piece's way is 960 pixels, the height of 720 plus 240 of margin, and starts 120 above
    // the picture. At speed 50 it is at -120 + 100 = -20 after 2 s and back at the top after 19.2
    // s.
    const QSizeF size(1280, 720);
    EXPECT_DOUBLE_EQ(ArcadeLayout::pieceCentre(piece, size, 0).y(), -120);
    EXPECT_DOUBLE_EQ(ArcadeLayout::pieceCentre(piece, size, 2).y(), -20);
    EXPECT_NEAR(ArcadeLayout::pieceCentre(piece, size, 960.0 / 50).y(), -120, 1e-9)
        << "after the whole span it starts at the top again";
    EXPECT_DOUBLE_EQ(ArcadeLayout::pieceCentre(piece, size, 0).x(), 640);
}

// The horizontal grid lines as whole rows of the background: every line's rows carry its
// coverage (times its alpha for the neon grid), and only the two rows it straddles.
TEST(LinedRows, GridLinesLieInTheRowsTheyCoverByTheirShare) {
    const ArcadePainter arcade(nullptr);
    const NeonCityPainter neon(nullptr);
    const QSizeF size(1920, 1080);
    struct Case {
        const ScenePainter* painter;
        double t;
        double total;  // the shares of all rows together
    };
    double neonTotal = 0;
    for (int j = 0; j < 16; ++j)
        neonTotal += 1.4 * std::lround(NeonCityPainter::gridAlpha(j, 7.5) * 255) / 255;
    // At 7.5 s the arcade's lines lie at -39 + 48·n: 24 lines down to 1065, each split in half.
    for (const Case& c : {Case{&arcade, 7.5, 24}, Case{&neon, 7.5, neonTotal}}) {
        std::vector<ScenePainter::LinedRow> rows;
        c.painter->linedRows(size, c.t, rows);
        double total = 0;
        for (const auto& r : rows) {
            // A row the line does not touch must not be listed at all, and no row can be covered
            // more than fully.
            EXPECT_GT(r.share, 0);
            EXPECT_LE(r.share, 1);
            total += r.share;
        }
        EXPECT_NEAR(total, c.total, 1e-9);
    }
    std::vector<ScenePainter::LinedRow> rows;
    arcade.linedRows(size, 7.5, rows);
    const auto at = [&](int row) {
        return std::find_if(rows.begin(), rows.end(), [row](auto& r) { return r.row == row; });
    };
    // The line at -39 + 48 = 9 covers 8.5 to 9.5, so rows 8 and 9 get half each and row 10
    // nothing. Both must be found before they are dereferenced below.
    ASSERT_NE(at(8), rows.end());
    ASSERT_NE(at(9), rows.end());
    EXPECT_DOUBLE_EQ(at(8)->share, 0.5);
    EXPECT_DOUBLE_EQ(at(9)->share, 0.5);
    EXPECT_EQ(at(10), rows.end());
}

// Where the engine cannot mix the rows into the background, the scenes draw the lines.
TEST(LinedRows, LinesAreGeometryOnlyWhenNotMixedIntoTheBackground) {
    const ArcadePainter arcade(nullptr);
    const NeonCityPainter neon(nullptr);
    // The casts give the list one element type, which the two painter classes would not have by
    // themselves.
    for (const ScenePainter* painter :
         {static_cast<const ScenePainter*>(&arcade), static_cast<const ScenePainter*>(&neon)}) {
        SceneFrame drawn, mixed;
        // The only difference between the two frames; size and time are the same, so the missing
        // vertices are those of the grid lines.
        mixed.setLinedInPlace(true);
        painter->frame(drawn, QSizeF(1280, 720), 7.5);
        painter->frame(mixed, QSizeF(1280, 720), 7.5);
        EXPECT_GT(drawn.vertexCount(), mixed.vertexCount());
    }
}

// The pieces' picture is drawn as bands: every texel a piece shows (and its neighbours, which
// the filtering of a turned piece reads) lies in exactly one band, and the clear corners beside
// a shorter row of cells are left out.
TEST(ArcadePieces, BandsHoldEveryShownTexelOnceAndLeaveClearCornersOut) {
    const ArcadePainter arcade(nullptr);
    const QSizeF size(1280, 720);
    const ScenePicture atlas = arcade.sprite(0, size);
    const QImage& image = atlas.image;
    SceneFrame frame;
    frame.setTextures({}, {{atlas.rect, image.size()}});
    arcade.frame(frame, size, 7.5);
    const int w = image.width(), h = image.height();
    // Counts for each texel of the atlas how many quads show it. Two quads showing the same texel
    // would push its count above one.
    std::vector<int> covered(size_t(w) * size_t(h), 0);
    size_t quads = 0;
    for (const SceneBatch& batch : frame.batches()) {
        if (batch.source != SceneBatch::Source::Sprite) continue;
        for (size_t q = 0; q + 6 <= batch.vertices.size(); q += 6, ++quads) {
            // The bounds start the wrong way round so that the first vertex sets them. Turning a
            // piece moves its corners on screen, but its part of the atlas stays an upright box.
            float u0 = 1, u1 = 0, v0 = 1, v1 = 0;
            for (size_t k = q; k < q + 6; ++k) {
                u0 = std::min(u0, batch.vertices[k].u);
                u1 = std::max(u1, batch.vertices[k].u);
                v0 = std::min(v0, batch.vertices[k].v);
                v1 = std::max(v1, batch.vertices[k].v);
            }
            // Rounding takes up the float error of the coordinates: an edge at 36.9999 is texel
            // 37, where truncation would give 36. The end is left out, so bands that share an edge
            // do not both count it.
            for (int y = int(std::lround(v0 * h)); y < int(std::lround(v1 * h)); ++y)
                for (int x = int(std::lround(u0 * w)); x < int(std::lround(u1 * w)); ++x)
                    ++covered[size_t(y) * size_t(w) + size_t(x)];
        }
    }
    EXPECT_GT(quads, arcade.layout().pieces.size()) << "pieces of two rows take several bands";
    auto shown = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && qAlpha(image.pixel(x, y)) > 0;
    };
    int missing = 0, twice = 0, total = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int n = covered[size_t(y) * size_t(w) + size_t(x)];
            total += n;
            twice += n > 1;
            bool near = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) near = near || shown(x + dx, y + dy);
            missing += near && n == 0;
        }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(twice, 0);
    // Against each piece's whole reach: the atlas rows between clear rows, as wide as shown.
    int reach = 0;
    // Each pass takes one block of rows up to the next clear row. Shown columns 10 to 29 over 8
    // rows give (19 + 3) * (8 + 2) = 220 texels, the box with a border of one texel all round.
    for (int y = 0; y < h;) {
        int top = y, left = w, right = -1;
        for (; y < h; ++y) {
            int rowLeft = w, rowRight = -1;
            for (int x = 0; x < w; ++x)
                if (shown(x, y)) rowLeft = std::min(rowLeft, x), rowRight = std::max(rowRight, x);
            if (rowRight < 0) break;
            left = std::min(left, rowLeft);
            right = std::max(right, rowRight);
        }
        if (right >= 0) reach += (right - left + 3) * (y - top + 2);
        // Steps over the clear row that ended the block; without it the next pass would stop at
        // the same row forever.
        ++y;
    }
    EXPECT_LT(total, reach * 9 / 10);
}

}  // namespace
}  // namespace quillarene
