/*
 * Shapes pictures on the CPU and carries a shape's settings as text. apply crops and scales
 * through coverCrop into a premultiplied image, then works along a row from both ends, taking
 * distances from roundBox, until it meets the run that needs no change. Meanwhile it tests alpha
 * outside the corner squares that cornerSide measures, and leaves a text mark that opaqueInside
 * reads back. toText and fromText are a pair: a change to the field order or count in one needs
 * the same change in the other.
 */
#include "ui/images/picture_shape.h"

#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace quillarene {

// The larger ratio makes the scaled picture fill both sides of the box, so one share is 1 and the
// other at most 1. A 200x100 picture in a 100x100 box gives scale 1, w 0.5, h 1 and x 0.25, which
// is its middle half. An empty side gives the whole picture and avoids a division by zero.
QVector4D coverCrop(double pw, double ph, double bw, double bh, bool top) {
    if (pw <= 0 || ph <= 0 || bw <= 0 || bh <= 0) return {0, 0, 1, 1};
    const double scale = std::max(bw / pw, bh / ph);
    const double w = bw / (pw * scale);  // the shown share of the picture's width
    const double h = bh / (ph * scale);
    const double x = (1 - w) / 2;
    const double y = top ? 0 : (1 - h) / 2;
    return {float(x), float(y), float(w), float(h)};
}

namespace {

// Largest box a shape may ask for: no card is larger than a screen.
constexpr int kMaxSide = 4096;

// Six significant digits: 12.3456789 comes back as 12.3457, so a shape with longer fractions does
// not compare equal after a round trip.
QString number(double v) { return QString::number(v, 'g', 6); }

// Both ends of the range are allowed, and *out is written only on success. The finite test is
// needed for NaN, for which both range comparisons are false.
bool readNumber(const QString& text, double lo, double hi, double* out) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Signed distance from a point to the outline of a rounded box at the origin: negative inside,
// positive outside. Taking abs about the centre lets one corner stand for four. The centre of a
// 100x100 box with r 10 gives qx = qy = -40 and so -50.
float roundBox(float px, float py, float w, float h, float r) {
    const float qx = std::abs(px - w * 0.5f) - (w * 0.5f - r);
    const float qy = std::abs(py - h * 0.5f) - (h * 0.5f - r);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

QString PictureShape::toText() const {
    return QStringList{QString::number(box.width()),
                       QString::number(box.height()),
                       number(radius),
                       number(shadeHeight),
                       number(shadeAlpha),
                       number(borderWidth),
                       QString::number(border.rgba(), 16),
                       top ? QStringLiteral("1") : QStringLiteral("0")}
        .join(QLatin1Char(','));
}

std::optional<PictureShape> PictureShape::fromText(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 8) return std::nullopt;
    PictureShape s;
    double w = 0, h = 0;
    if (!readNumber(parts[0], 1, kMaxSide, &w) || !readNumber(parts[1], 1, kMaxSide, &h))
        return std::nullopt;
    // Sides must be whole pixels, so "12.5" is refused rather than cut to 12.
    if (w != std::floor(w) || h != std::floor(h)) return std::nullopt;
    s.box = QSize(int(w), int(h));
    if (!readNumber(parts[2], 0, kMaxSide, &s.radius) ||
        !readNumber(parts[3], 0, kMaxSide, &s.shadeHeight) ||
        !readNumber(parts[4], 0, 1, &s.shadeAlpha) ||
        !readNumber(parts[5], 0, kMaxSide, &s.borderWidth))
        return std::nullopt;
    bool ok = false;
    const uint rgba = parts[6].toUInt(&ok, 16);
    // The length test refuses padded forms such as 00ff000000, which toUInt would accept.
    if (!ok || parts[6].size() > 8) return std::nullopt;
    s.border = QColor::fromRgba(rgba);
    if (parts[7] != QLatin1String("0") && parts[7] != QLatin1String("1")) return std::nullopt;
    s.top = parts[7] == QLatin1String("1");
    return s;
}

int PictureShape::cornerSide() const {
    if (box.isEmpty()) return 0;
    // A radius past half the shorter side is cut to it: 12.4 in a 100x20 box gives 10. Rounding up
    // afterwards counts a partly covered pixel as part of the corner.
    const double r = std::min({radius, box.width() / 2.0, box.height() / 2.0});
    return int(std::ceil(std::max(0.0, r)));
}

bool opaqueInside(const QImage& shaped) {
    return !shaped.isNull() && shaped.text(QLatin1String(kOpaqueInsideMark)) == QLatin1String("1");
}

QImage PictureShape::apply(const QImage& picture) const {
    if (picture.isNull() || box.isEmpty()) return {};
    const int w = box.width(), h = box.height();
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, and the picture is blended over it, so it has to be
    // cleared first.
    out.fill(Qt::transparent);
    {
        const QVector4D crop = coverCrop(picture.width(), picture.height(), w, h, top);
        const QRectF source(crop.x() * picture.width(), crop.y() * picture.height(),
                            crop.z() * picture.width(), crop.w() * picture.height());
        // The enclosing block ends this painter before the loops below write to the same pixels
        // through scanLine.
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, w, h), picture, source);
    }
    // The same sums, pixel centre by pixel centre, as the rounded-picture program.
    const float fw = float(w), fh = float(h);
    const float r = float(std::min({radius, w / 2.0, h / 2.0}));
    const float shadeH = float(shadeHeight);
    const float shadeR = std::min(r, shadeH * 0.5f);
    const float ba = float(border.alphaF());
    const float br = float(border.redF()) * ba, bg = float(border.greenF()) * ba,
                bb = float(border.blueF()) * ba;
    const float bw = float(borderWidth);
    const int corner = cornerSide();
    bool opaque = true;
    // Deep inside the outline, past the ring and above the shade, the sums leave a pixel as it
    // is; along a row those pixels lie in one run (the outline is convex), only checked.
    const float deep = -0.5f - bw;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const float py = float(y) + 0.5f;
        const bool outsideCorners = y >= corner && y < h - corner;
        auto shade = [&](int x) {
            const float px = float(x) + 0.5f;
            const float d = roundBox(px, py, fw, fh, r);
            // Turns distance into coverage over one pixel: an outline through the pixel's centre
            // (d = 0) gives 0.5.
            const float inside = clamp01(0.5f - d);
            const QRgb texel = line[x];
            float cr = qRed(texel) / 255.0f, cg = qGreen(texel) / 255.0f,
                  cb = qBlue(texel) / 255.0f, ca = qAlpha(texel) / 255.0f;
            if (shadeH > 0) {
                const float sy = py - (fh - shadeH);
                const float cover = clamp01(0.5f - roundBox(px, sy, fw, shadeH, shadeR));
                // Black laid over a premultiplied pixel: the colours shrink by 1 - a while alpha
                // gains a, so an opaque pixel stays opaque.
                const float a = float(shadeAlpha) * clamp01(sy / shadeH) * cover;
                cr *= 1 - a;
                cg *= 1 - a;
                cb *= 1 - a;
                ca = ca * (1 - a) + a;
            }
            if (bw > 0) {
                const float ring = 1 - clamp01(0.5f - (d + bw));
                const float keep = 1 - ba * ring;
                cr = cr * keep + br * ring;
                cg = cg * keep + bg * ring;
                cb = cb * keep + bb * ring;
                ca = ca * keep + ba * ring;
            }
            // All four channels take the same coverage factor, which keeps the pixel
            // premultiplied.
            auto byte = [inside](float v) { return int(std::lround(clamp01(v * inside) * 255)); };
            line[x] = qRgba(byte(cr), byte(cg), byte(cb), byte(ca));
        };
        auto check = [&](int x) {
            if (opaque && qAlpha(line[x]) != 255 &&
                (outsideCorners || (x >= corner && x < w - corner)))
                opaque = false;
        };
        const bool shaded = shadeH > 0 && py - (fh - shadeH) > 0;
        auto untouched = [&](int x) {
            // At this depth inside is 1 and ring is 0, so shade would write back what it read.
            // With bw 2, deep is -2.5 and 0.5 - (-2.5 + 2) is 1, hence no ring.
            return !shaded && roundBox(float(x) + 0.5f, py, fw, fh, r) <= deep;
        };
        int from = 0, to = w - 1;
        // shade reads and overwrites the same pixel, so no pixel may pass through it twice. The
        // second loop therefore stops at from; if the first finds no untouched pixel, it has done
        // the whole row. check comes after shade because it judges the final alpha.
        for (; from <= to && !untouched(from); ++from) {
            shade(from);
            check(from);
        }
        for (; to >= from && !untouched(to); --to) {
            shade(to);
            check(to);
        }
        for (int x = from; x <= to; ++x) check(x);
    }
    if (opaque) out.setText(QLatin1String(kOpaqueInsideMark), QStringLiteral("1"));
    return out;
}

}  // namespace quillarene
