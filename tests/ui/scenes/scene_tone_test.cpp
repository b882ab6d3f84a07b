/*
 * Holds the fast bake of a scene's tone overlay against a plain reference bake. Each case builds a
 * seeded noise picture, bakes one copy with each of the two and compares them channel by channel,
 * then compares the fast result with the unbaked pixels to see what was touched. The cases vary
 * the picture's size and place, its transparency, the overlay's transform, the dimming and the
 * start of the vignette. A second test covers the ways out: no overlay, and a null image.
 */
#include "ui/scenes/scene_tone.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "support/plain_tone_bake.h"

namespace quillarene {
namespace {

// How the alpha is filled: Opaque is 255 throughout, Partly is premultiplied with mixed alpha, and
// Unmultiplied has the same mix in a format whose colours may exceed their alpha.
enum class Fill { Opaque, Partly, Unmultiplied };

// A noisy picture; partly transparent ones hold clear pixels with stray colour bits, which the
// bake must leave as they are.
QImage picture(QSize size, Fill fill, uint32_t seed) {
    QImage image(size, fill == Fill::Unmultiplied ? QImage::Format_ARGB32
                                                  : QImage::Format_ARGB32_Premultiplied);
    uint32_t s = seed;
    auto next = [&s] {
        // The multiplication wraps at 32 bits, which is well defined for unsigned values. The top
        // byte is taken because the low bits of such a generator repeat after a short cycle.
        s = s * 1664525u + 1013904223u;
        return int(s >> 24);
    };
    for (int y = 0; y < size.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            int a = 255;
            if (fill != Fill::Opaque) {
                const int pick = next() % 4;
                // About a quarter of the pixels are clear, a quarter opaque and the rest have a
                // random alpha, so the special cases at both ends are met often.
                a = pick == 0 ? 0 : pick == 1 ? 255 : next();
            }
            if (a == 0 && fill == Fill::Partly) {
                line[x] = qRgba(next() % 64, 0, next() % 64, 0);
                continue;
            }
            // In a premultiplied picture no channel may exceed the alpha: an alpha of 128 draws
            // from 0 to 128.
            const int limit = fill == Fill::Partly ? a : 255;
            line[x] = qRgba(next() % (limit + 1), next() % (limit + 1), next() % (limit + 1), a);
        }
    }
    return image;
}

// The fast bake against the plain one: within one step per channel, alpha and clear pixels as
// they were, over the shapes of picture, placement and overlay the scenes use.
TEST(SceneTone, BakeMatchesThePlainBakeWithinAStep) {
    const QTransform none;
    const QTransform moved = QTransform::fromTranslate(-36.5, 18);
    const QTransform zoomed = QTransform(1.08, 0, 0, 1.08, -77.3, -41.9);
    const QTransform squeezed = QTransform(0.93, 0, 0, 1.21, 12, -140);
    // A turn of 7 degrees about the centre of the area. Unlike the other transforms it makes the
    // overlay's x and y both change along a row.
    const QTransform turned = QTransform().translate(960, 540).rotate(7).translate(-960, -540);
    struct Case {
        const char* name;
        QSize size;
        QRectF rect;
        Fill fill;
        QTransform toOverlay;
        double bakedDim;
        bool inPage;
        double vignetteFrom;
    };
    const Case cases[] = {
        {"band", {1920, 200}, {0, 700, 1920, 200}, Fill::Opaque, none, 0, false, 0.5},
        {"band dimmed", {1920, 200}, {0, 700, 1920, 200}, Fill::Opaque, zoomed, 0.28, false, 0.5},
        {"middle", {333, 301}, {800, 390, 333, 301}, Fill::Partly, moved, 0, true, 0.5},
        {"scaled rect", {97, 61}, {10, 300, 970, 488}, Fill::Partly, squeezed, 0.28, false, 0.5},
        {"shrunk rect", {640, 360}, {0, 0, 1920, 1080}, Fill::Opaque, zoomed, 0.28, true, 0.5},
        {"single pixel", {1, 1}, {959.5, 539.5, 1, 1}, Fill::Opaque, none, 0, false, 0.5},
        {"single corner", {1, 1}, {0, 1079, 3, 1}, Fill::Opaque, moved, 0.28, true, 0.5},
        {"odd column", {1, 777}, {1701, 3, 1, 777}, Fill::Partly, squeezed, 0, true, 0.5},
        {"vignette all over", {211, 97}, {900, 500, 211, 97}, Fill::Partly, none, 0.28, false, 0},
        {"vignette late", {401, 203}, {0, 0, 1920, 1080}, Fill::Opaque, zoomed, 0, true, 0.85},
        {"outside the area", {129, 65}, {-200, 1040, 258, 130}, Fill::Partly, moved, 0, false, 0.5},
        {"unmultiplied",
         {255, 129},
         {600, 480, 255, 129},
         Fill::Unmultiplied,
         zoomed,
         0.28,
         false,
         0.5},
        {"turned", {301, 157}, {700, 450, 602, 157}, Fill::Partly, turned, 0.28, true, 0.5},
        {"turned opaque", {1920, 100}, {0, 0, 1920, 1080}, Fill::Opaque, turned, 0, false, 0.5},
    };
    uint32_t seed = 7;
    for (const Case& c : cases) {
        SceneTone tone;
        tone.overlay = true;
        tone.page = QColor(18, 14, 36);
        tone.area = QSizeF(1920, 1080);
        tone.toOverlay = c.toOverlay;
        tone.bakedDim = c.bakedDim;
        tone.restDim = c.bakedDim;
        tone.vignetteInPage = c.inPage;
        tone.vignetteFrom = c.vignetteFrom;
        if (c.inPage) tone.page = QColor(236, 230, 248);  // the light theme's page
        // The seed moves on with each case, so the pictures differ but a failing case comes out
        // the same on the next run.
        const QImage before = picture(c.size, c.fill, seed += 101);
        // The copies share their pixels until one is written to, so both bakes start from the same
        // picture and the original stays as it was.
        QImage fast = before, plain = before;
        tone.bake(fast, c.rect);
        test::plainToneBake(tone, plain, c.rect);
        ASSERT_EQ(fast.format(), plain.format()) << c.name;
        ASSERT_EQ(fast.size(), plain.size()) << c.name;
        // The comparison needs the original in the premultiplied format; otherwise the conversion
        // alone would count as a change in the unmultiplied case.
        const QImage start = before.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        int worst = 0, steps = 0, changed = 0, clearTouched = 0, alphaChanged = 0;
        for (int y = 0; y < c.size.height(); ++y) {
            const QRgb* f = reinterpret_cast<const QRgb*>(fast.constScanLine(y));
            const QRgb* p = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
            const QRgb* b = reinterpret_cast<const QRgb*>(start.constScanLine(y));
            for (int x = 0; x < c.size.width(); ++x) {
                for (int shift : {16, 8, 0}) {
                    const int d = std::abs(int((f[x] >> shift) & 255) - int((p[x] >> shift) & 255));
                    worst = std::max(worst, d);
                    steps += d != 0;
                }
                alphaChanged += qAlpha(f[x]) != qAlpha(b[x]);
                clearTouched += qAlpha(b[x]) == 0 && f[x] != b[x];
                changed += f[x] != b[x];
            }
        }
        EXPECT_LE(worst, 1) << c.name;
        // A step off only where the plain value lies next to a half: rare, not a bias.
        EXPECT_LE(steps * 200, c.size.width() * c.size.height() * 3 + 200)
            << c.name << ": " << steps;
        EXPECT_EQ(alphaChanged, 0) << c.name;
        EXPECT_EQ(clearTouched, 0) << c.name;
        EXPECT_GT(changed, 0) << c.name;  // the overlay did lie over it
    }
}

// No overlay, or no pixels: the bake leaves the picture alone.
TEST(SceneTone, BakeWithoutAnOverlayLeavesThePictureAlone) {
    SceneTone tone;
    tone.area = QSizeF(1920, 1080);
    // The dimming is set while the overlay is not, so the dimming alone must not change a pixel.
    tone.bakedDim = 0.28;
    const QImage before = picture({64, 32}, Fill::Partly, 3);
    QImage image = before;
    tone.bake(image, QRectF(0, 0, 64, 32));
    EXPECT_EQ(image, before);
    // With the overlay on, the null image is now the one reason left to do nothing.
    tone.overlay = true;
    QImage empty;
    tone.bake(empty, QRectF(0, 0, 64, 32));
    EXPECT_TRUE(empty.isNull());
}

}  // namespace
}  // namespace quillarene
