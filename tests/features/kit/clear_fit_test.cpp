#include "ui/backdrops/clear_fit.h"

#include <gtest/gtest.h>

namespace quillarene {
namespace {

struct FitCase {
    const char* what;
    QSizeF size;
    QList<QRectF> keepClear;
    QRectF expected;
};

// A 1000 x 600 area, a block of 600 x 300, a gap of 10.
TEST(ClearFit, KeepsClearOfEveryBoxAndShrinksOnlyAsFarAsTheyAsk) {
    const QRectF area(0, 0, 1000, 600);
    const FitCase cases[] = {
        {"no box: centred at full size", {600, 300}, {}, {200, 150, 600, 300}},
        {"an empty box counts for nothing", {600, 300}, {{990, 590, 0, 0}}, {200, 150, 600, 300}},
        {"a box out of the way leaves it centred",
         {600, 300},
         {{820, 500, 170, 90}},
         {200, 150, 600, 300}},
        // The box takes the bottom right: above it there is room at full size, nearest the
        // centre.
        {"moves up out of a corner box", {600, 300}, {{700, 400, 300, 200}}, {200, 90, 600, 300}},
        // A tall box down the right edge: beside it at full size.
        {"moves aside from a tall box", {600, 300}, {{750, 0, 250, 600}}, {140, 150, 600, 300}},
        // Boxes in both bottom corners and one at the top middle: above the corners and below
        // the top box there is room at full size.
        {"finds the room between boxes",
         {600, 300},
         {{0, 400, 290, 200}, {710, 400, 290, 200}, {400, 0, 200, 50}},
         {200, 90, 600, 300}},
        // A larger block: between the corners it would be halved, above them it keeps 0.825.
        {"shrinks as little as the boxes ask",
         {800, 400},
         {{0, 400, 290, 200}, {710, 400, 290, 200}, {400, 0, 200, 50}},
         {170, 60, 660, 330}},
        {"too big: scaled to the area", {2000, 600}, {}, {0, 150, 1000, 300}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QRectF got = clearFit(c.size, area, c.keepClear, 10);
        EXPECT_NEAR(got.x(), c.expected.x(), 0.01);
        EXPECT_NEAR(got.y(), c.expected.y(), 0.01);
        EXPECT_NEAR(got.width(), c.expected.width(), 0.01);
        EXPECT_NEAR(got.height(), c.expected.height(), 0.01);
        for (const QRectF& box : c.keepClear)
            if (!box.isEmpty()) EXPECT_FALSE(got.intersects(box.adjusted(-10, -10, 10, 10)));
        EXPECT_TRUE(area.contains(got));
    }
}

}  // namespace
}  // namespace quillarene
