/*
 * Draws an animated night forest from a fixed layout and a time. ForestLayout::build() draws the
 * random places, phases and speeds once; the other layout functions are pure and turn them, with a
 * size and t, into shapes and alphas. Places are fractions of the size, so one layout fits any
 * window. paintForestReference() puts the layers down from back to front: sky, stars, moon, hills
 * with mist, trees, fireflies.
 */
#include "ui/forest_scene.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <cmath>

#include "ui/shadow.h"

namespace quillarene {

// Each rnd() call takes the next number from d, so adding, removing or swapping a call changes the
// values drawn after it and with them the whole scene.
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
        // The trees stand 1/28 (about 0.036) apart; if rnd() stays within 0 to 1, the shift of up
        // to 0.02 breaks the even spacing without changing their order.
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
    // The sine becomes 0 to 1, then 0.3 to 1, then 0.21 to 0.7, so a star dims but never goes out.
    return ((std::sin(s.phase + 1.1 * t) * 0.5 + 0.5) * 0.7 + 0.3) * 0.7;
}

QPolygonF ForestLayout::hillOutline(int i, QSizeF size, double t) {
    const double w = size.width(), h = size.height();
    const double u = hillBase(i, h), v = hillAmplitude(i, h);
    QPolygonF outline;
    outline << QPointF(0, h);
    // Running to w + 12 makes the last sample reach past the right edge: at w = 100 the samples
    // end at 108, where stopping at w would end them at 96 and cut the hill short.
    for (double x = 0; x <= w + 12; x += 12) {
        const double a = (x / w) * (3.2 + 0.7 * i);
        // Just the first sine holds t, so the large wave drifts while the finer ones stand still,
        // and a higher i drifts faster. The three add up to at most 1.75, which bounds the crest
        // at 1.75 amplitudes above the base.
        const double wave = std::sin(a + 1.3 * i + 0.012 * t * (i + 1)) +
                            0.55 * std::sin(2.3 * a + 2.1 * i) + 0.2 * std::sin(5.1 * a + i);
        outline << QPointF(x, u - wave * v);
    }
    outline << QPointF(w, h);
    return outline;
}

QPointF ForestLayout::mistCentre(int i, QSizeF size, double t) {
    const double h = size.height();
    // The centre swings between 0.15 and 0.85 of the width; 2 * i gives each hill's mist another
    // phase.
    return {(0.5 + 0.35 * std::sin(2 * i + 0.05 * t)) * size.width(),
            hillBase(i, h) + 0.2 * hillAmplitude(i, h)};
}

std::array<QPolygonF, 4> ForestLayout::treeTiers(const Tree& tree, QSizeF size, double t) {
    const double x = tree.x * size.width() + 1.5 * std::sin(tree.phase + 0.6 * t);
    // The foot lies 1% of the height below the bottom edge, so the tree's lower end is out of
    // view.
    const double base = 1.01 * size.height(), a = tree.height * size.height();
    std::array<QPolygonF, 4> tiers;
    for (int k = 0; k < 4; ++k) {
        // For a = 100 the lowest tier has its bottom 25 above the foot, its tip at 55 and a half
        // width of 34; the next starts at 47, so they overlap by 8. The top tip is at 121, higher
        // than a itself.
        const double y = base - (0.25 + 0.22 * k) * a, c = (0.34 - 0.06 * k) * a;
        tiers[k] << QPointF(x, y - 0.3 * a) << QPointF(x - c, y) << QPointF(x + c, y);
    }
    return tiers;
}

QRectF ForestLayout::treeTrunk(const Tree& tree, QSizeF size, double t) {
    // The sway must stay the same expression as in treeTiers(), or trunk and crown would drift
    // apart.
    const double x = tree.x * size.width() + 1.5 * std::sin(tree.phase + 0.6 * t);
    const double base = 1.01 * size.height(), a = tree.height * size.height();
    return QRectF(QPointF(x - 2, base - 0.22 * a), QPointF(x + 2, base));
}

QPointF ForestLayout::fireflyAt(const Firefly& f, QSizeF size, double t) {
    // Two motions add up: a slow drift of 3% of the width and a swing of fixed pixel size, which
    // does not grow with the window.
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
    // Radius 5 and sigma 7 give half = 26 and side = 52. The even side puts the disc's centre on
    // the corner between the four middle pixels, at exactly side / 2.
    const int side = 2 * half;
    std::vector<float> cover(std::size_t(side * side), 0.0f);
    constexpr int kSub = 4;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            int in = 0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    // Tests a 4 by 4 grid of points inside the pixel, measured from the disc's
                    // centre; with 4 of the 16 inside, the cover is 0.25, which gives the disc a
                    // smooth edge before the blur.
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
            // White in premultiplied form has its alpha in each channel.
            line[x] = qRgba(a, a, a, a);
        }
    }
    return image;
}

namespace {

QColor at(QRgb c, double alpha) {
    QColor colour = QColor::fromRgba(c);
    colour.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return colour;
}

// The glow sprite tinted once: painting it at an opacity gives the colour at that alpha.
const QImage& fireflyGlow() {
    static const QImage glow = [] {
        QImage image = blurredDisc(5, 7);
        QPainter p(&image);
        // SourceIn keeps the sprite's alpha as a mask and replaces its white with the fill colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), QColor::fromRgba(kFireflyGlow));
        return image;
    }();
    return glow;
}

}  // namespace

void paintForestReference(QPainter& p, const ForestLayout& l, QSizeF size, double t) {
    const double w = size.width(), h = size.height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(Qt::NoPen);

    // The gradient ends at 0.7 h, and below that the last colour carries on. For h = 1000 the
    // stops fall at 0, 294, 546 and 700.
    QLinearGradient sky(0, 0, 0, 0.7 * h);
    sky.setColorAt(0, QColor::fromRgba(0xFF050B1F));
    sky.setColorAt(0.42, QColor::fromRgba(0xFF10294A));
    sky.setColorAt(0.78, QColor::fromRgba(0xFF2C6B72));
    sky.setColorAt(1, QColor::fromRgba(0xFFE7A25F));
    p.fillRect(QRectF(0, 0, w, h), sky);

    for (const auto& s : l.stars) {
        p.setBrush(at(0xFFFFFFFF, ForestLayout::starAlpha(s, t)));
        p.drawEllipse(QPointF(s.x * w, s.y * h), 1, 1);
    }

    const QPointF moon(0.72 * w, 0.2 * h);
    const double r = 0.07 * h;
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

    // Each hill's mist is painted before the next hill, so it veils its own hill and is covered by
    // the one in front.
    for (int i = 0; i < 4; ++i) {
        p.setBrush(QColor::fromRgba(ForestLayout::kHills[std::size_t(i)]));
        p.drawPolygon(ForestLayout::hillOutline(i, size, t));
        const QPointF c = ForestLayout::mistCentre(i, size, t);
        QRadialGradient mist(c, 0.55 * w);
        mist.setColorAt(0, at(0xFFFFFFFF, ForestLayout::mistAlpha(i)));
        mist.setColorAt(1, Qt::transparent);
        p.setBrush(mist);
        p.drawEllipse(c, 0.65 * w, 0.06 * h);
    }

    p.setBrush(QColor::fromRgba(ForestLayout::kTree));
    for (const auto& tree : l.trees) {
        for (const QPolygonF& tier : ForestLayout::treeTiers(tree, size, t)) p.drawPolygon(tier);
        p.drawRect(ForestLayout::treeTrunk(tree, size, t));
    }

    const QImage& sprite = fireflyGlow();
    for (const auto& f : l.fireflies) {
        const QPointF at0 = ForestLayout::fireflyAt(f, size, t);
        const double pulse = ForestLayout::fireflyPulse(f, t);
        p.setOpacity(0.55 * pulse);
        p.drawImage(at0 - QPointF(sprite.width() / 2.0, sprite.height() / 2.0), sprite);
        // The opacity was for the sprite; the core carries its own alpha of 0.4 to 1 in the brush
        // and would be dimmed twice without this reset.
        p.setOpacity(1);
        p.setBrush(at(0xFFFFFFFF, 0.6 * pulse + 0.4));
        p.drawEllipse(at0, 1.5, 1.5);
    }
    p.restore();
}

}  // namespace quillarene
