#pragma once

#include <QImage>
#include <QRectF>
#include <algorithm>
#include <cmath>

#include "ui/scenes/scene_tone.h"

namespace quillarene::test {

// The overlay bake worked out plainly, pixel by pixel through the tone's own `at`: what the
// fast bake must give back, and what it is timed against.
inline void plainToneBake(const SceneTone& tone, QImage& image, const QRectF& rect) {
    if (!tone.overlay || image.isNull()) return;
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const double sx = rect.width() / image.width(), sy = rect.height() / image.height();
    const double lit = 1 - std::clamp(tone.bakedDim, 0.0, 1.0);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int alpha = qAlpha(p);
            if (alpha == 0) continue;
            double keep, add[3];
            tone.at(
                tone.toOverlay.map(QPointF(rect.x() + (x + 0.5) * sx, rect.y() + (y + 0.5) * sy)),
                keep, add);
            keep *= lit;
            auto ch = [&](int v, double plus) {
                return std::clamp(int(std::lround(v * keep + plus * alpha)), 0, alpha);
            };
            line[x] =
                qRgba(ch(qRed(p), add[0]), ch(qGreen(p), add[1]), ch(qBlue(p), add[2]), alpha);
        }
    }
}

}  // namespace quillarene::test
