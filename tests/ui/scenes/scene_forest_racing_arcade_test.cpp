#include <gtest/gtest.h>

#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>

#include "core/runtime/perf_mode.h"
#include "support/fake_clock.h"
#include "ui/scene_check.h"
#include "ui/scenes/arcade_scene.h"
#include "ui/scenes/forest_scene.h"
#include "ui/scenes/racing_scene.h"
#include "ui/style/scene_clock.h"

namespace quillarene {
namespace {

// ---- Probes of positions the layer tables fix -------------------------------------------

// The pixel whose centre is nearest to `at`.
QRgb pixelAt(const QImage& image, QPointF at) {
    return image.pixel(int(std::floor(at.x())), int(std::floor(at.y())));
}

// `under` with `colour` at `alpha` blended over it.
QRgb over(QRgb under, QRgb colour, double alpha) {
    auto ch = [alpha](int u, int c) { return int(std::lround(u * (1 - alpha) + c * alpha)); };
    return qRgb(ch(qRed(under), qRed(colour)), ch(qGreen(under), qGreen(colour)),
                ch(qBlue(under), qBlue(colour)));
}

::testing::AssertionResult near(QRgb got, QRgb want, int tolerance = 2) {
    const int d = std::max({std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                            std::abs(qBlue(got) - qBlue(want))});
    if (d <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << QStringLiteral("got #%1, want #%2")
                                                .arg(got & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                                .arg(want & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                                .toStdString();
}

double distanceToSegment(QPointF p, QPointF a, QPointF b) {
    const QPointF d = b - a;
    const double len2 = QPointF::dotProduct(d, d);
    const double f = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / len2, 0.0, 1.0) : 0;
    const QPointF q = a + d * f - p;
    return std::hypot(q.x(), q.y());
}

TEST(ForestRacingArcade, ProbesWhereTheTablesPutThings) {
    test::SceneRender render;
    for (QSize size : {QSize(1920, 1080), QSize(1280, 720)}) {
        const double w = size.width(), h = size.height();
        SCOPED_TRACE(size.width());
        {
            // Tree trunks: 4 px wide, centred on x·w + 1.5·sin(phase) at t = 0, solid colour.
            for (const QImage& image :
                 {render.render(2, size, 0), test::referenceScene(2, size, 0)}) {
                const auto& l =
                    static_cast<const ForestPainter&>(*render.view()->painter()).layout();
                int checked = 0;
                for (const auto& tree : l.trees) {
                    const QPointF probe(tree.x * w + 1.5 * std::sin(tree.phase), h - 3);
                    if (probe.x() < 2 || probe.x() > w - 2) continue;
                    const bool clear =
                        std::none_of(l.fireflies.begin(), l.fireflies.end(), [&](auto& f) {
                            const QPointF d = ForestLayout::fireflyAt(f, QSizeF(size), 0) - probe;
                            return std::hypot(d.x(), d.y()) < 40;
                        });
                    if (!clear) continue;
                    ++checked;
                    EXPECT_TRUE(near(pixelAt(image, probe), ForestLayout::kTree))
                        << "trunk at " << probe.x();
                    EXPECT_FALSE(
                        near(pixelAt(image, probe + QPointF(0, -0.3 * tree.height * h)),
                             ForestLayout::kTree, 0) &&
                        near(pixelAt(image, probe + QPointF(6, 0)), ForestLayout::kTree, 0))
                        << "a trunk stands alone at the bottom";
                }
                EXPECT_GE(checked, 10);
            }
        }
        {
            // Centre dashes at t = 0: dash i at m = i/12, white at alpha 0.7·m + 0.2 over the road.
            for (const QImage& image :
                 {render.render(3, size, 0), test::referenceScene(3, size, 0)}) {
                const auto& l =
                    static_cast<const RacingPainter&>(*render.view()->painter()).layout();
                int checked = 0;
                for (int i = 0; i < 12; ++i) {
                    const double m = i / 12.0, e = std::min(m + 0.035, 1.0);
                    const double y1 = h / 2 + std::pow(m, 2.1) * h / 2,
                                 y2 = h / 2 + std::pow(e, 2.1) * h / 2;
                    if (m < 0.3 || y2 - y1 < 6) continue;
                    const QPointF probe(w / 2 + 0.5, (y1 + y2) / 2);
                    const QPointF road(w / 2 + 40.5, probe.y());
                    const bool clear =
                        std::none_of(l.streaks.begin(), l.streaks.end(), [&](auto& s) {
                            const auto line = RacingLayout::streakLine(s, QSizeF(size), 0);
                            return line &&
                                   std::min(distanceToSegment(probe, line->tail, line->head),
                                            distanceToSegment(road, line->tail, line->head)) < 12;
                        });
                    if (!clear) continue;
                    ++checked;
                    EXPECT_TRUE(near(pixelAt(image, probe),
                                     over(pixelAt(image, road), 0xFFFFFFFF, 0.7 * m + 0.2)))
                        << "dash " << i;
                    EXPECT_TRUE(near(pixelAt(image, QPointF(probe.x(), y1 - 3)),
                                     pixelAt(image, QPointF(road.x(), y1 - 3))))
                        << "road ahead of dash " << i;
                }
                EXPECT_GE(checked, 4);
            }
        }
        {
            // At t = 7.5 s the grid offset is 105 mod 48 − 48 = −39: lines at 9 + 48·n, half
            // over each of the two pixels they straddle; scan lines at 6·n likewise.
            for (const QImage& image :
                 {render.render(4, size, 7.5), test::referenceScene(4, size, 7.5)}) {
                const auto& l =
                    static_cast<const ArcadePainter&>(*render.view()->painter()).layout();
                auto clear = [&](QPointF p) {
                    return std::none_of(
                               l.pieces.begin(), l.pieces.end(),
                               [&](auto& piece) {
                                   const QPointF d =
                                       ArcadeLayout::pieceCentre(piece, QSizeF(size), 7.5) - p;
                                   return std::hypot(d.x(), d.y()) < 3 * piece.size;
                               }) &&
                           std::none_of(l.pixels.begin(), l.pixels.end(), [&](auto& px) {
                               return std::abs(px.x * w + 1.5 - p.x()) < 8 &&
                                      std::abs(px.y * h + 1.5 - p.y()) < 8;
                           });
                };
                int grid = 0, scan = 0;
                for (int n = 1; 9 + 48 * n < w - 48; n += 3) {
                    const double x = 9 + 48 * n;
                    for (double y : {0.3 * h + 2.5, 0.7 * h + 2.5}) {
                        const double row = std::floor(y);
                        if (std::fmod(row + 1, 6) < 2 || std::fmod(row - 8 + 48 * 4, 48) < 2)
                            continue;
                        const QPointF line(x - 0.5, row + 0.5), beside(x + 12.5, row + 0.5);
                        if (!clear(line) || !clear(beside)) continue;
                        ++grid;
                        EXPECT_TRUE(near(pixelAt(image, line),
                                         over(pixelAt(image, beside), 0xFF8E5CFF, 0.035)))
                            << "grid line at x " << x;
                    }
                    const double scanRow = 6 * std::round(0.5 * h / 6);
                    const QPointF on(x + 24.5, scanRow + 0.5), off(x + 24.5, scanRow + 3.5);
                    if (!clear(on)) continue;
                    ++scan;
                    EXPECT_TRUE(
                        near(pixelAt(image, on), over(pixelAt(image, off), 0xFF000000, 0.06), 1))
                        << "scan line at y " << scanRow;
                }
                EXPECT_GE(grid, 5);
                EXPECT_GE(scan, 5);
            }
        }
    }
}

// ---- The forest's band, rewritten in place -------------------------------------------------

QImage bandAt(const ForestPainter& painter, QSizeF size, double t) {
    const QRect rect = painter.stillBounds(ForestPainter::kBand, size).toAlignedRect();
    QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<QRect> dirty;
    painter.patcher(ForestPainter::kBand, size)->update(image, t, dirty);
    return image;
}

// A clock ticking at the lite rate (the rate is fixed when a clock is made).
std::unique_ptr<SceneClock> liteClock(Clock& clock) {
    AgentPerf::overrideForTests(true);
    auto scene = std::make_unique<SceneClock>(clock);
    AgentPerf::overrideForTests(false);
    return scene;
}

// Frame after frame, at the full rate and at the lite one (whose steps are larger), the band
// rewrites only what changed, names every pixel it changed, and ends on the very picture a
// fresh band draws at that moment; most frames rewrite little, and the lite band rewrites less
// per second than the full one while staying as close to the reference.
TEST(ForestBand, FrameByFrameEqualsAFreshPictureAndNamesEveryChange) {
    test::FakeClock time;
    const std::unique_ptr<SceneClock> lite = liteClock(time);
    ASSERT_GT(ForestPainter::stepScale(lite->periodMs()), 1.0);
    EXPECT_EQ(ForestPainter::stepScale(0), 1.0);
    struct Case {
        const SceneClock* clock;
        int rate;
    };
    for (const Case& c :
         {Case{nullptr, SceneClock::kFullRate}, Case{lite.get(), SceneClock::kLiteRate}}) {
        ForestPainter painter(c.clock);
        for (QSizeF size : {QSizeF(1280, 720), QSizeF(1920, 1080)}) {
            qint64 perSecond = 0;
            for (double start : {0.0, 500.0}) {
                const QRect rect = painter.stillBounds(ForestPainter::kBand, size).toAlignedRect();
                QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
                auto band = painter.patcher(ForestPainter::kBand, size);
                std::vector<QRect> dirty;
                band->update(image, start, dirty);
                ASSERT_EQ(dirty.size(), 1u);
                EXPECT_EQ(dirty.front(), image.rect());
                qint64 rewritten = 0;
                int frames = 0;
                double last = start;
                for (double t = start; t < start + 4; t += 1.0 / c.rate, ++frames) {
                    last = t;
                    const QImage before = image.copy();
                    dirty.clear();
                    band->update(image, t, dirty);
                    for (const QRect& r : dirty) rewritten += qint64(r.width()) * r.height();
                    QRegion named;
                    for (const QRect& r : dirty) named += r;
                    for (int y = 0; y < image.height(); y += 1)
                        for (int x = 0; x < image.width(); ++x)
                            if (before.pixel(x, y) != image.pixel(x, y))
                                ASSERT_TRUE(named.contains(QPoint(x, y)))
                                    << x << "," << y << " at t " << t << " rate " << c.rate;
                }
                EXPECT_EQ(image, bandAt(painter, size, last)) << size.width() << " " << start;
                // Far less than the whole band a frame on average.
                EXPECT_LT(rewritten / frames, qint64(rect.width()) * rect.height() / 10);
                if (start == 0) perSecond = rewritten / 4;
                // Opaque everywhere: the band is drawn without blending.
                for (int y = 0; y < image.height(); y += 7)
                    for (int x = 0; x < image.width(); x += 7)
                        ASSERT_EQ(qAlpha(image.pixel(x, y)), 255);
                // Close to the reference's rows of the band at that moment.
                QImage reference(image.size(), QImage::Format_ARGB32_Premultiplied);
                reference.fill(Qt::black);
                {
                    QPainter p(&reference);
                    p.setRenderHint(QPainter::Antialiasing, true);
                    p.translate(0, -ForestPainter::bandTop(size));
                    painter.paint(p, size, last);
                }
                EXPECT_LE(test::meanAbsDiff(image, reference), 1.5) << c.rate << " " << last;
            }
            if (c.clock) {
                // The same stretch at the full rate's steps, for comparison.
                ForestPainter full(nullptr);
                const QRect rect = full.stillBounds(ForestPainter::kBand, size).toAlignedRect();
                QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
                auto band = full.patcher(ForestPainter::kBand, size);
                std::vector<QRect> dirty;
                band->update(image, 0, dirty);
                qint64 rewritten = 0;
                for (double t = 0; t < 4; t += 1.0 / c.rate) {
                    dirty.clear();
                    band->update(image, t, dirty);
                    for (const QRect& r : dirty) rewritten += qint64(r.width()) * r.height();
                }
                EXPECT_LT(perSecond, rewritten / 4) << size.width();
            }
        }
    }
}

// Jumps in time (forward, back, far) move every hill, mist and tree at once and by much: the
// band still ends each update on the picture a fresh band draws then, and names every pixel
// it changed.
TEST(ForestBand, JumpsInTimeEndOnAFreshPicture) {
    ForestPainter painter(nullptr);
    const QSizeF size(1280, 720);
    const QRect rect = painter.stillBounds(ForestPainter::kBand, size).toAlignedRect();
    QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
    auto band = painter.patcher(ForestPainter::kBand, size);
    std::vector<QRect> dirty;
    band->update(image, 0, dirty);
    for (double t : {0.5, 7.25, 7.29, 120.0, 3600.0, 3600.04, 90.0, 1e5}) {
        const QImage before = image.copy();
        dirty.clear();
        band->update(image, t, dirty);
        QRegion named;
        for (const QRect& r : dirty) named += r;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (before.pixel(x, y) != image.pixel(x, y))
                    ASSERT_TRUE(named.contains(QPoint(x, y))) << x << "," << y << " at t " << t;
        ASSERT_EQ(image, bandAt(painter, size, t)) << t;
    }
}

// Slow motion is quantised: the band at t and a moment later is often the same picture, and
// over a few seconds the hills, mist and trees all move.
TEST(ForestBand, MovesInSmallStepsAndMovesOverSeconds) {
    ForestPainter painter(nullptr);
    const QSizeF size(1280, 720);
    const QImage a = bandAt(painter, size, 30), b = bandAt(painter, size, 34);
    EXPECT_NE(a, b);
    // Compared with the reference's rows of the band, it stays close at any moment.
    for (double t : {0.0, 13.3, 3600.0}) {
        const QImage band = bandAt(painter, size, t);
        QImage reference(band.size(), QImage::Format_ARGB32_Premultiplied);
        reference.fill(Qt::black);
        {
            QPainter p(&reference);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.translate(0, -ForestPainter::bandTop(size));
            painter.paint(p, size, t);
        }
        EXPECT_LE(test::meanAbsDiff(band, reference), 1.5) << t;
    }
}

}  // namespace
}  // namespace quillarene
