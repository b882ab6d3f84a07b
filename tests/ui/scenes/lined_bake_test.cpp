#include "ui/scenes/lined_bake.h"

#include <gtest/gtest.h>

#include <QColor>
#include <cstring>
#include <vector>

#include "ui/scenes/arcade_scene.h"
#include "ui/scenes/neon_city_scene.h"
#include "ui/scenes/scene_tone.h"

namespace quillarene {
namespace {

// A lined layer's two bakes as the engine makes them: under the backdrop's overlay or not,
// in the byte order it uploads.
struct Bakes {
    QImage clean, lined;
};
Bakes bakes(const ScenePainter& painter, QSizeF size, bool overlay) {
    SceneTone tone;
    tone.overlay = overlay;
    tone.page = QColor(12, 10, 24);
    tone.area = size;
    ScenePicture clean = painter.bakeLined(size, false);
    ScenePicture lined = painter.bakeLined(size, true);
    tone.bake(clean.image, clean.rect);
    tone.bake(lined.image, lined.rect);
    return {clean.image.convertToFormat(QImage::Format_RGBA8888_Premultiplied),
            lined.image.convertToFormat(QImage::Format_RGBA8888_Premultiplied)};
}

// Every row comes back as baked, plain, lined and mixed, from well under the two bakes' memory.
TEST(LinedBake, GivesBackBothBakesRowForRowFromAboutOne) {
    const NeonCityPainter neon(nullptr);
    const ArcadePainter arcade(nullptr);
    struct Case {
        const ScenePainter* painter;
        QSizeF size;
        bool overlay;
    };
    for (const Case& c : {Case{&neon, {1280, 720}, true}, Case{&neon, {1000, 500}, false},
                          Case{&arcade, {1280, 720}, true}, Case{&arcade, {1000, 500}, false}}) {
        const Bakes b = bakes(*c.painter, c.size, c.overlay);
        const LinedBake bake(b.clean, b.lined, c.painter->linedAlpha());
        ASSERT_EQ(bake.width(), b.clean.width());
        const size_t rowBytes = size_t(b.clean.width()) * 4;
        std::vector<uchar> row(rowBytes), mixed(rowBytes);
        int linedRows = 0, mismatches = 0;
        for (int y = 0; y < b.clean.height(); ++y) {
            const uchar* clean = b.clean.constScanLine(y);
            const uchar* lined = b.lined.constScanLine(y);
            if (!bake.lined(y)) {
                EXPECT_EQ(std::memcmp(clean, lined, rowBytes), 0) << "row " << y;
                continue;
            }
            ++linedRows;
            mismatches += std::memcmp(bake.clean(y), clean, rowBytes) != 0;
            bake.linedRow(y, row.data());
            mismatches += std::memcmp(row.data(), lined, rowBytes) != 0;
            const int share = 1 + (y * 37) % 255;
            bake.mixedRow(y, share, mixed.data());
            for (size_t i = 0; i < rowBytes; ++i)
                mismatches +=
                    mixed[i] != uchar((clean[i] * (256 - share) + lined[i] * share + 128) >> 8);
            // Mixed again from the lined row worked out before, at another share.
            const int again = 256 - share;
            bake.mixedRow(y, again, row.data(), mixed.data());
            for (size_t i = 0; i < rowBytes; ++i)
                mismatches +=
                    mixed[i] != uchar((clean[i] * (256 - again) + lined[i] * again + 128) >> 8);
        }
        EXPECT_EQ(mismatches, 0) << c.size.width() << " overlay " << c.overlay;
        EXPECT_GT(linedRows, 0);
        EXPECT_LT(bake.bytes(), size_t(b.clean.sizeInBytes()) * 3 / 2)
            << "exceptions " << bake.exceptions();
    }
}

// The neon grid reaches only the rows from the horizon down: the sky above is not kept.
TEST(LinedBake, KeepsOnlyTheRowsTheLinesChange) {
    const NeonCityPainter neon(nullptr);
    const Bakes b = bakes(neon, QSizeF(1280, 720), true);
    const LinedBake bake(b.clean, b.lined, neon.linedAlpha());
    EXPECT_FALSE(bake.lined(0));
    EXPECT_TRUE(bake.lined(719));
    EXPECT_LT(bake.bytes(), size_t(b.clean.sizeInBytes()));
}

TEST(LinedBake, BakesOfTwoSizesGiveNothing) {
    const QImage a(8, 8, QImage::Format_RGBA8888_Premultiplied);
    const QImage b(8, 9, QImage::Format_RGBA8888_Premultiplied);
    EXPECT_TRUE(LinedBake(a, b, 0.5).isNull());
}

}  // namespace
}  // namespace quillarene
