// What baking the backdrop's overlay into scene pixels costs on the CPU: ns per pixel of
// SceneTone::bake for a forest-like band (1920x200, rebaked every frame) and a full 1920x1080
// still, against the plain per-pixel bake through SceneTone::at measured in the same run.
//
//   tone_bake_bench [--rounds N] [--fast-only]
//
// The two bakes take turns, N rounds each (default 5); the medians are printed with their ratio.
// --fast-only runs only SceneTone::bake (e.g. under callgrind).

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "support/plain_tone_bake.h"
#include "ui/scenes/scene_tone.h"

namespace quillarene {
namespace {

QImage noise(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    uint32_t s = 1;
    for (int y = 0; y < size.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            s = s * 1664525u + 1013904223u;
            line[x] = qRgba(int(s >> 24), int(s >> 16) & 255, int(s >> 8) & 255, 255);
        }
    }
    return image;
}

// ns per pixel of one bake over a fresh copy of `source` (the copy is not counted).
template <typename Bake>
double nsPerPixel(const QImage& source, Bake bake) {
    QImage image = source.copy();
    const auto from = std::chrono::steady_clock::now();
    bake(image);
    const auto to = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(to - from).count() /
           double(source.width() * source.height());
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace
}  // namespace quillarene

int main(int argc, char** argv) {
    using namespace quillarene;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QGuiApplication app(argc, argv);
    int rounds = 5;
    bool fastOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--fast-only")) {
            fastOnly = true;
        } else {
            std::fprintf(stderr, "usage: tone_bake_bench [--rounds N] [--fast-only]\n");
            return 2;
        }
    }
    SceneTone tone;
    tone.overlay = true;
    tone.page = QColor(18, 14, 36);
    tone.area = QSizeF(1920, 1080);
    tone.bakedDim = 0.28;
    tone.restDim = 0.28;
    // The backdrop's slow zoom: a scale and a shift.
    tone.toOverlay = QTransform(1.04, 0, 0, 1.04, -38.4, -21.6);
    struct Shape {
        const char* name;
        QSize size;
        QRectF rect;
    };
    const Shape shapes[] = {{"band 1920x200", {1920, 200}, {0, 760, 1920, 200}},
                            {"full 1920x1080", {1920, 1080}, {0, 0, 1920, 1080}}};
    std::printf("tone_bake_bench: %d rounds, ns per pixel (median)\n", rounds);
    for (const Shape& s : shapes) {
        const QImage source = noise(s.size);
        std::vector<double> fast, plain;
        for (int r = 0; r < rounds; ++r) {
            fast.push_back(nsPerPixel(source, [&](QImage& i) { tone.bake(i, s.rect); }));
            if (!fastOnly)
                plain.push_back(
                    nsPerPixel(source, [&](QImage& i) { test::plainToneBake(tone, i, s.rect); }));
        }
        const double f = median(fast);
        const double ms = f * s.size.width() * s.size.height() / 1e6;
        if (fastOnly) {
            std::printf("  %-16s bake %7.2f ns/px (%.2f ms)\n", s.name, f, ms);
            continue;
        }
        const double p = median(plain);
        std::printf("  %-16s bake %7.2f ns/px (%.2f ms)   plain %7.2f ns/px   %.1fx faster\n",
                    s.name, f, ms, p, p / f);
    }
    return 0;
}
