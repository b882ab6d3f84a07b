/*
 * Turns one run of random draws into a fixed forest layout and works out the moving shapes from
 * that layout, the size and the time t, so a frame needs nothing from the frame before. The
 * picture has two routes. paint() draws it whole with QPainter; the other splits it into still
 * pictures, a band handed to ForestBand for patching, and the discs and sprites that frame() lists
 * in drawing order. Both take their geometry from the same ForestLayout functions, so a shape
 * changed there changes in both.
 */
#include "ui/scenes/forest_scene.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "ui/scenes/forest_band.h"
#include "ui/style/scene_clock.h"
#include "ui/style/shadow.h"

namespace quillarene {

// Each draw moves the sequence on, so the order of the loops and of the lines within them is part
// of the layout: one extra draw for a star would change every tree and firefly after it.
ForestLayout ForestLayout::build(SceneDraws& d) {
    ForestLayout l;
    for (int i = 0; i < 40; ++i) {
        Star s;
        s.x = d.rnd();
        // bandTop() counts on this 0.4. A star placed lower could fall inside the band, which
        // frame() draws over the stars.
        s.y = d.rnd() * 0.4;
        s.phase = d.rnd() * 6;
        l.stars.push_back(s);
    }
    for (int i = 0; i < 28; ++i) {
        Tree tree;
        // Trees stand 1/28 (about 0.036) of the width apart and the draw adds at most 0.02, so
        // they keep their order from left to right.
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

// The sine is brought to 0..1, then to 0.3..1, then scaled, so a star twinkles between 0.21 and
// 0.7 and does not go out.
double ForestLayout::starAlpha(const Star& s, double t) {
    return ((std::sin(s.phase + 1.1 * t) * 0.5 + 0.5) * 0.7 + 0.3) * 0.7;
}

// The width must be above 0, since each sample is divided by it.
QPolygonF ForestLayout::hillOutline(int i, QSizeF size, double t) {
    const double w = size.width(), h = size.height();
    const double u = hillBase(i, h), v = hillAmplitude(i, h);
    QPolygonF outline;
    outline << QPointF(0, h);
    // Sampling runs past the right edge so that the crest covers the last columns: at w = 100 the
    // last sample is at 108. Stopping at w would end it at 96 and cut a slanted corner out of the
    // hill.
    for (double x = 0; x <= w + 12; x += 12) {
        const double a = (x / w) * (3.2 + 0.7 * i);
        // Only the first sine moves with t, at a rate that grows with i, so hill 3 rolls four
        // times as fast as hill 0. The three weights add up to 1.75, the factor bandTop() uses;
        // change them together.
        const double wave = std::sin(a + 1.3 * i + 0.012 * t * (i + 1)) +
                            0.55 * std::sin(2.3 * a + 2.1 * i) + 0.2 * std::sin(5.1 * a + i);
        outline << QPointF(x, u - wave * v);
    }
    outline << QPointF(w, h);
    return outline;
}

// The centre swings between 0.15 and 0.85 of the width and keeps its height, a little below the
// hill's base line.
QPointF ForestLayout::mistCentre(int i, QSizeF size, double t) {
    const double h = size.height();
    return {(0.5 + 0.35 * std::sin(2 * i + 0.05 * t)) * size.width(),
            hillBase(i, h) + 0.2 * hillAmplitude(i, h)};
}

// The tiers share one x, so the tree sways as a whole by up to 1.5 px either way. Tier 0 has its
// lower edge 0.25a above the foot and half-width 0.34a, tier 3 has 0.91a and 0.16a. Tiers are
// 0.22a apart but 0.3a tall, so each overlaps the next. The foot lies 1% of the height below the
// picture.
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
    // Must stay the same sum as in treeTiers(), or the trunk would sway apart from its crown.
    const double x = tree.x * size.width() + 1.5 * std::sin(tree.phase + 0.6 * t);
    const double base = 1.01 * size.height(), a = tree.height * size.height();
    return QRectF(QPointF(x - 2, base - 0.22 * a), QPointF(x + 2, base));
}

// A slow drift in proportion to the width carries a quicker swing of fixed pixel size. The speed
// acts on the drift and on the pulse, not on the quick swing.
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
    // An even side puts the centre on the corner between the four middle pixels. For radius 5 and
    // sigma 7, half is 26 and the side 52.
    const int side = 2 * half;
    std::vector<float> cover(std::size_t(side * side), 0.0f);
    constexpr int kSub = 4;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            int in = 0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    // Tests the centres of a 4 by 4 grid within the pixel, so a rim pixel gets its
                    // cover in sixteenths.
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
            // Premultiplied white has all its channels equal to its alpha.
            line[x] = qRgba(a, a, a, a);
        }
    }
    return image;
}

namespace {

QColor at(QRgb c, double alpha) { return QColor::fromRgba(sceneAlpha(c, alpha)); }

QPointF moonCentre(QSizeF size) { return {0.72 * size.width(), 0.2 * size.height()}; }

}  // namespace

void ForestPainter::paintSky(QPainter& p, QSizeF size) {
    // Below 0.7 of the height the gradient's last colour carries on, so the fill is opaque down to
    // the bottom edge.
    QLinearGradient sky(0, 0, 0, 0.7 * size.height());
    sky.setColorAt(0, QColor::fromRgba(0xFF050B1F));
    sky.setColorAt(0.42, QColor::fromRgba(0xFF10294A));
    sky.setColorAt(0.78, QColor::fromRgba(0xFF2C6B72));
    sky.setColorAt(1, QColor::fromRgba(0xFFE7A25F));
    p.fillRect(QRectF(QPointF(0, 0), size), sky);
}

void ForestPainter::paintMoon(QPainter& p, QSizeF size) {
    const QPointF moon = moonCentre(size);
    const double r = 0.07 * size.height();
    p.setPen(Qt::NoPen);
    // The glow's radius, 4 · 0.07 of the height, is repeated in stillBounds(), which must follow
    // any change here.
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

namespace {

// Mist i as an ellipse centred on `c`.
void paintMist(QPainter& p, int i, QPointF c, QSizeF size) {
    // The gradient is round while the ellipse is flat: sideways the mist fades to nothing at 0.55
    // of the width, before the ellipse ends, but above and below the ellipse cuts it while still
    // strong. At 1600 × 900 the alpha 54 px above the centre is still about 94% of its peak.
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
        // SourceIn keeps the mask's alpha and replaces its white with the fill's colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), QColor::fromRgba(kFireflyGlow));
        return image;
    }();
    return glow;
}

// Rows 5 and 6: each hill with its mist, then the trees.
void paintHillsAndTrees(const ForestLayout& layout, QPainter& p, QSizeF size, double t) {
    // Each mist goes down before the next hill, whose opaque fill then hides the part behind it.
    // The brush is set again on each pass because paintMist() changes it.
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
    // The draws borrow this painter's generator and are used up within the constructor, so
    // capturing this does not outlive it.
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
        // The opacity goes through the same 8-bit alpha that frame() passes as the tint, so both
        // routes give the glow equal strength.
        p.setOpacity(qAlpha(sceneAlpha(kFireflyGlow, 0.55 * pulse)) / 255.0);
        p.drawImage(QRectF(c - QPointF(glow.width() / 2.0, glow.height() / 2.0), glow.size()),
                    glow);
        p.setOpacity(1);
        p.setBrush(at(0xFFFFFFFF, 0.6 * pulse + 0.4));
        p.drawEllipse(c, 1.5, 1.5);
    }
    p.restore();
}

// At h = 1000 the stars allow 402 and the crest 426.75, so the band starts at 402; the crest
// decides only below about 139 px of height. A whole row lets the top still and the band meet
// without sharing a pixel row.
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
    ForestPainter::paintSky(p, size);
    ForestPainter::paintMoon(p, size);
    paintHillsAndTrees(layout, p, size, t);
}

}  // namespace

void ForestPainter::paintStill(int index, QPainter& p, QSizeF size) const {
    if (index == kBand) {
        paintBand(layout_, p, size, 0);
        return;
    }
    // kTop takes both steps, kBareSky only the sky, and kMoon only the moon and glow, leaving its
    // background as it was so that it can be laid over stars.
    if (index != kMoon) paintSky(p, size);
    if (index != kBareSky) paintMoon(p, size);
}

// The full-rate period is rounded to whole milliseconds before the division. A period of 0, or one
// shorter than the full rate's, gives 1, so steps do not shrink.
double ForestPainter::stepScale(int periodMs) {
    const double full = std::lround(1000.0 / SceneClock::kFullRate);
    return std::max(1.0, periodMs / full);
}

// The patcher holds a reference to layout_, so this painter must outlive it. The bounds are
// rounded outwards to whole pixels, which keeps a partly covered last row in the band.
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
    // The bounds are relative to the firefly's centre, so cropping does not shift the glow: a crop
    // starting at column 4 of a 52 px mask would start at -22. The mask stays white, as frame()
    // supplies the colour.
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
    // The bare patches all come before the first star, since a patch laid later could wipe out a
    // neighbouring star within its 6 px square.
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
