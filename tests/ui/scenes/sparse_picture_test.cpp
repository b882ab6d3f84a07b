#include <gtest/gtest.h>

#include <QImage>
#include <vector>

#include "ui/scenes/sparse_picture.h"

namespace quillarene {
namespace {

QRgb patternAt(int x, int y) { return qRgba(x % 256, y % 256, (x * y) % 256, 255); }

// A sparse picture reads back every pixel of the picture it was made from, row by row and one
// by one, and keeps only the tiles that hold something.
TEST(SparsePicture, ReadsBackThePictureAndKeepsOnlyItsTouchedTiles) {
    struct Case {
        const char* name;
        QSize size;
        std::vector<QRect> filled;  // opaque patterned boxes over transparency
        qsizetype keptTiles;        // tiles of 64 px kept
    };
    const std::vector<Case> cases = {
        {"empty", {300, 200}, {}, 0},
        {"one pixel in a tile's corner", {300, 200}, {{127, 63, 1, 1}}, 1},
        {"a box over four tiles", {300, 200}, {{60, 60, 10, 10}}, 4},
        {"the ragged last band and column", {300, 200}, {{290, 190, 10, 10}}, 1},
        {"two boxes in one band", {300, 200}, {{0, 0, 5, 5}, {200, 10, 5, 5}}, 2},
        {"everything", {130, 70}, {{0, 0, 130, 70}}, 6},
    };
    for (const Case& c : cases) {
        QImage whole(c.size, QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        for (const QRect& r : c.filled)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) whole.setPixel(x, y, patternAt(x, y));
        const SparsePicture sparse(whole);
        EXPECT_EQ(sparse.size(), c.size) << c.name;
        std::vector<quint32> row;
        for (int y = 0; y < whole.height(); ++y) {
            const quint32* line = sparse.scanLine(y, row);
            for (int x = 0; x < whole.width(); ++x) {
                ASSERT_EQ(line[x], whole.pixel(x, y)) << c.name << " at " << x << "," << y;
                ASSERT_EQ(sparse.pixel(x, y), whole.pixel(x, y))
                    << c.name << " at " << x << "," << y;
            }
        }
        EXPECT_EQ(sparse.pixel(-1, 0), 0u) << c.name;
        EXPECT_EQ(sparse.pixel(0, c.size.height()), 0u) << c.name;
        // Whole tiles, except where the picture's edge cuts them.
        EXPECT_LE(sparse.bytes(), c.keptTiles * 64 * 64 * 4) << c.name;
        if (c.keptTiles == 0) EXPECT_EQ(sparse.bytes(), 0) << c.name;
    }
}

// A row-span picture reads back every pixel of a picture whose rows are one colour but for a
// span, and keeps only those spans beside a colour a row.
TEST(RowSpanPicture, ReadsBackThePictureAndKeepsOnlyTheSpans) {
    struct Case {
        const char* name;
        QSize size;
        std::vector<QRect> spots;  // patterned boxes over a vertical gradient
        qsizetype keptPixels;      // pixels kept beside the rows' colours
    };
    const std::vector<Case> cases = {
        {"a plain gradient", {200, 50}, {}, 0},
        {"one pixel at a row's start: the row takes its colour, the rest is kept",
         {200, 50},
         {{0, 3, 1, 1}},
         199},
        {"one pixel at a row's end", {200, 50}, {{199, 49, 1, 1}}, 1},
        {"a box", {200, 50}, {{20, 10, 30, 5}}, 150},
        {"two boxes on a row: the span between is kept too",
         {200, 50},
         {{10, 0, 2, 1}, {50, 0, 2, 1}},
         42},
    };
    for (const Case& c : cases) {
        QImage whole(c.size, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x) whole.setPixel(x, y, qRgb(10, y * 4, 200));
        for (const QRect& r : c.spots)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    whole.setPixel(x, y, patternAt(x, y) | 1);
        const RowSpanPicture rows(whole);
        ASSERT_EQ(rows.height(), c.size.height()) << c.name;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                ASSERT_EQ(rows.at(x, y), whole.pixel(x, y)) << c.name << " at " << x << "," << y;
        const qsizetype perRow = qsizetype(sizeof(QRgb) + 2 * sizeof(int) + sizeof(size_t));
        EXPECT_EQ(rows.bytes(), c.size.height() * perRow + c.keptPixels * 4) << c.name;
    }
}

}  // namespace
}  // namespace quillarene
