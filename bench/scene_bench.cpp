// What the animated scenes cost: each scene in a full-screen window (1920x1080 under Xvfb),
// against a floor run in the same process (a still full-screen picture redrawn by a timer at
// the same frame rate), in full and lite mode, plus the idle case (no scene frames at all).
//
//   scene_bench [--quick] [--lite|--full] [--patch-only] [scene names...]
//
// --patch-only: only the CPU side of the patched stills (no window), e.g. to profile it.
//
// Per run: 2 s warm-up, then 10 s measured (--quick: 1 s and 3 s): process CPU time
// (getrusage, all threads: the software rasteriser's too), frames (frameSwapped), RSS.

#include <sys/resource.h>
#include <time.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

#include "core/runtime/idle_gate.h"
#include "core/runtime/perf_mode.h"
#include "ui/scenes/scene_painter.h"
#include "ui/scenes/scene_view.h"
#include "ui/style/scene_clock.h"

namespace quillarene {
namespace {

struct Options {
    int warmupMs = 2000;
    int measureMs = 10000;
    bool full = true;
    bool lite = true;
    std::vector<int> scenes;
    bool patchOnly = false;
};

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

qint64 rssKiB() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long pages = 0, resident = 0;
    const int n = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return n == 2 ? qint64(resident) * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Figures {
    double cpuPercent = 0;  // of one core
    int frames = 0;
    double fps = 0;
    qint64 rssKiB = 0;
    int itemFrames = 0;  // frames of the item under test
};

// Runs `window` for the warm-up, then measures it; `counter` reads a frame count of the
// item under test (its frames are reported for the measured time only).
Figures measure(QQuickWindow& window, const Options& o, std::function<int()> counter = {}) {
    int frames = 0;
    const auto c = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { ++frames; });
    spin(o.warmupMs);
    frames = 0;
    const int counted = counter ? counter() : 0;
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    spin(o.measureMs);
    const double seconds = wall.elapsed() / 1000.0;
    Figures f;
    f.cpuPercent = (cpuSeconds() - cpu0) / seconds * 100;
    f.frames = frames;
    f.fps = frames / seconds;
    f.rssKiB = rssKiB();
    f.itemFrames = counter ? counter() - counted : 0;
    QObject::disconnect(c);
    return f;
}

// The floor: one still full-screen picture, redrawn on every tick of a timer.
class FloorItem : public QQuickItem {
public:
    explicit FloorItem(QImage picture, QQuickItem* parent)
        : QQuickItem(parent), picture_(std::move(picture)) {
        setFlag(ItemHasContents, true);
    }
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override {
        auto* node = static_cast<QSGSimpleTextureNode*>(old);
        if (!node) {
            node = new QSGSimpleTextureNode;
            node->setTexture(window()->createTextureFromImage(picture_));
            node->setOwnsTexture(true);
        }
        node->setRect(boundingRect());
        node->markDirty(QSGNode::DirtyMaterial);
        return node;
    }

private:
    QImage picture_;
};

void print(const char* what, const Figures& f) {
    std::printf("  %-28s cpu %6.2f %% of a core  frames %5d (%5.1f/s)  rss %7.1f MiB\n", what,
                f.cpuPercent, f.frames, f.fps, f.rssKiB / 1024.0);
}

struct Window {
    std::unique_ptr<QQuickWindow> window;
    Window() : window(std::make_unique<QQuickWindow>()) {
        window->setColor(Qt::black);
        window->resize(1920, 1080);
        window->show();
        spin(300);
    }
};

Figures floorRun(const Options& o, int periodMs, const QImage& picture) {
    Window w;
    auto* item = new FloorItem(picture, w.window->contentItem());
    item->setSize(QSizeF(1920, 1080));
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, item, [item] { item->update(); });
    timer.start(periodMs);
    return measure(*w.window, o);
}

Figures sceneRun(const Options& o, SceneSet& set, int scene, int* sceneFrames) {
    Window w;
    auto* view = new SceneView(w.window->contentItem());
    view->setSize(QSizeF(1920, 1080));
    view->setScenes(&set);
    view->setScene(scene);
    Figures f = measure(*w.window, o, [view] { return view->frames(); });
    if (sceneFrames) *sceneFrames = f.itemFrames;
    return f;
}

// The CPU side of the patched stills alone (no drawing): thread CPU per second of scene time at
// the frame rate, over a minute of it, and the pixels handed up for upload.
void patchRun(int scene, int rate) {
    SceneSet set;
    const ScenePainter& painter = set.painter(scene);
    const QSizeF size(1920, 1080);
    for (int i = 0; i < painter.stillCount(); ++i) {
        std::unique_ptr<ScenePatcher> patcher = painter.patcher(i, size);
        if (!patcher) continue;
        const QRect rect = painter.stillBounds(i, size).toAlignedRect();
        QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
        std::vector<QRect> dirty;
        patcher->update(image, 0, dirty);
        constexpr int kSeconds = 60;
        qint64 pixels = 0, rects = 0;
        timespec a{}, b{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
        for (int f = 1; f <= kSeconds * rate; ++f) {
            dirty.clear();
            patcher->update(image, double(f) / rate, dirty);
            rects += qint64(dirty.size());
            for (const QRect& r : dirty) pixels += qint64(r.width()) * r.height();
        }
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
        const double cpu = double(b.tv_sec - a.tv_sec) + double(b.tv_nsec - a.tv_nsec) / 1e9;
        std::printf("  %-28s %6.2f %% of a core  %8.0f px/s  %6.0f rects/s  (still %d, %d fps)\n",
                    "patched still, CPU only", cpu / kSeconds * 100, double(pixels) / kSeconds,
                    double(rects) / kSeconds, i, rate);
    }
}

void runMode(const Options& o, bool lite) {
    AgentPerf::overrideForTests(lite);
    SceneSet set;  // its clock takes its rate from the lite flag now
    const int period = set.clock()->periodMs();
    std::printf("\n%s mode: %d fps (tick %d ms)\n", lite ? "lite" : "full",
                lite ? SceneClock::kLiteRate : SceneClock::kFullRate, period);
    for (int scene : o.scenes) {
        if (o.patchOnly) {
            std::printf("%s\n", kScenes[scene].name);
            patchRun(scene, lite ? SceneClock::kLiteRate : SceneClock::kFullRate);
            continue;
        }
        const QImage picture = set.painter(scene).reference(QSize(1920, 1080), 0);
        const Figures floor = floorRun(o, period, picture);
        const Figures run = sceneRun(o, set, scene, nullptr);
        std::printf("%s\n", kScenes[scene].name);
        print("floor (still picture)", floor);
        print("scene", run);
        patchRun(scene, lite ? SceneClock::kLiteRate : SceneClock::kFullRate);
        const double over = run.cpuPercent - floor.cpuPercent;
        std::printf("  %-28s %+6.2f %% of a core (target <= %d %%)  %s\n", "scene over floor", over,
                    lite ? 6 : 10, over <= (lite ? 6 : 10) ? "ok" : "OVER");
    }
    if (o.patchOnly) {
        set.dispose();
        return;
    }
    // Idle: the clock stays silent, so a shown scene draws nothing.
    IdleState::instance().set(true);
    int frames = 0;
    const Figures idle = sceneRun(o, set, o.scenes.front(), &frames);
    IdleState::instance().set(false);
    print("idle (first scene)", idle);
    std::printf("  %-28s %d (target 0)  %s\n", "idle scene frames", frames,
                frames == 0 ? "ok" : "OVER");
    set.dispose();
}

// The living backdrop's run (60 slide changes, RSS growth) joins here.

}  // namespace
}  // namespace quillarene

int main(int argc, char** argv) {
    using namespace quillarene;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // figures show as they come
    QGuiApplication app(argc, argv);
    Options o;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--quick") {
            o.warmupMs = 1000;
            o.measureMs = 3000;
        } else if (a == "--patch-only") {
            o.patchOnly = true;
        } else if (a == "--lite") {
            o.full = false;
        } else if (a == "--full") {
            o.lite = false;
        } else {
            bool found = false;
            for (int s = 0; s < kSceneCount; ++s)
                if (a == kScenes[s].name) {
                    o.scenes.push_back(s);
                    found = true;
                }
            if (!found) {
                std::fprintf(stderr,
                             "usage: scene_bench [--quick] [--lite|--full] [--patch-only] [%s",
                             kScenes[0].name);
                for (int s = 1; s < kSceneCount; ++s) std::fprintf(stderr, "|%s", kScenes[s].name);
                std::fprintf(stderr, "]...\n");
                return 2;
            }
        }
    }
    if (o.scenes.empty())
        for (int s = 0; s < kSceneCount; ++s) o.scenes.push_back(s);
    std::printf("scene_bench: 1920x1080, warm-up %d ms, measured %d ms, render loop %s\n",
                o.warmupMs, o.measureMs,
                qEnvironmentVariableIsSet("QSG_RENDER_LOOP")
                    ? qPrintable(qEnvironmentVariable("QSG_RENDER_LOOP"))
                    : "default");
    if (o.full) runMode(o, false);
    if (o.lite) runMode(o, true);
    AgentPerf::overrideForTests(false);
    return 0;
}
