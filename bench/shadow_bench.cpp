// The shadow pictures the home screen makes at its first show, each made as the shadow item
// makes it (straight runs blurred once and repeated) against the same picture with every
// pixel blurred, the floor, in the same run. Median of 15 of each, interleaved.
//
//   build/ci/bench/shadow_bench

#include <QColor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "ui/style/shadow.h"

namespace {

using namespace quillarene;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    struct Case {
        const char* what;
        QSizeF size;
        double radius;
        QList<BoxShadow> shadows;
    };
    const QColor drop(0, 0, 0, 115);
    const Case cases[] = {
        {"library banner 1840x292 blur 30", {1840, 292}, 28, {{drop, QPointF(0, 12), 30, 0}}},
        {"session pill 345x48 blur 50", {345, 48}, 22, {{drop, QPointF(0, 24), 50, 0}}},
        {"wide panel 1840x176 blur 26", {1840, 176}, 26, {{drop, QPointF(0, 12), 26, 0}}},
        {"game card 184x270 blur 16", {184, 270}, 24, {{drop, QPointF(0, 8), 16, 0}}},
        {"tab 148x44 glow 18", {148, 44}, 18, {{drop, QPointF(0, 0), 18, 0}}},
    };
    std::printf("shadow_bench: a shadow picture made, median of 15 (ms)\n");
    std::printf("  %-34s %10s %10s %8s\n", "", "made", "floor", "ratio");
    double madeSum = 0, floorSum = 0;
    for (const Case& c : cases) {
        std::vector<double> made, whole;
        for (int round = 0; round < 15; ++round) {
            QElapsedTimer t;
            t.start();
            const ShadowImage a = renderShadows(c.size, c.radius, c.shadows, true);
            made.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            const ShadowImage b = renderShadowsWhole(c.size, c.radius, c.shadows, true);
            whole.push_back(t.nsecsElapsed() / 1e6);
            if (a.image.size() != b.image.size()) {
                std::printf("  %s: the pictures differ in size\n", c.what);
                return 1;
            }
        }
        const double m = median(made), f = median(whole);
        madeSum += m;
        floorSum += f;
        std::printf("  %-34s %10.2f %10.2f %7.2fx\n", c.what, m, f, f / std::max(m, 1e-6));
    }
    std::printf("  %-34s %10.2f %10.2f %7.2fx\n", "all of them", madeSum, floorSum,
                floorSum / std::max(madeSum, 1e-6));
    return 0;
}
