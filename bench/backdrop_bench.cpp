// The living backdrop at 1920x1080 under Xvfb: process CPU, frames and RSS over 10 s (after a
// 2 s warm-up) against a floor run (a still full-screen picture redrawn at the scenes' 24 fps)
// in the same process, then 60 slide changes at a short interval and the RSS growth over them.
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" build/ci/bench/backdrop_bench [--quick] [--picture]
//   --quick    1 s warm-up and 3 s measured per state
//   --picture  only the floor and the picture slide (for A/B runs of the picture's cost)
//   --all      also every scene's slide, a featured game whose picture fails (its scene,
//              dimmed), and 36 s at the lock screen's 18 s interval, fades included
// BACKDROP_BENCH_SMAPS=<prefix>: at the start and end of each round of slide changes, the
// process's mappings (/proc/self/smaps) and the allocator's arenas (malloc_info) go to
// <prefix>.<round>.<before|after>.smaps and .malloc, to tell what a round kept.

#include <sys/resource.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>
#include "main.h"

#include "core/catalogue/art_slides.h"
#include "qml/qml_engine.h"
#include "support/process_memory.h"
#include "support/wait.h"
#include "ui/backdrops/living_backdrop.h"
#include "ui/style/fonts.h"

namespace {

using namespace quillarene;

// Three wallpapers and one hero picture for every featured game, all local JPEGs.
class BenchArt : public ArtSlideSource {
public:
    explicit BenchArt(const QTemporaryDir& dir) {
        const QColor tones[][2] = {{QColor(30, 60, 140), QColor(200, 90, 40)},
                                   {QColor(20, 120, 90), QColor(220, 200, 60)},
                                   {QColor(120, 30, 120), QColor(40, 160, 220)},
                                   {QColor(200, 40, 60), QColor(20, 20, 40)}};
        for (int i = 0; i < 4; ++i) {
            QImage image(1920, 1080, QImage::Format_RGB32);
            QPainter p(&image);
            QLinearGradient g(0, 0, 1920, 1080);
            g.setColorAt(0, tones[i][0]);
            g.setColorAt(1, tones[i][1]);
            p.fillRect(image.rect(), g);
            p.end();
            const QString path = dir.filePath(QStringLiteral("art-%1.jpg").arg(i));
            image.save(path, "JPEG", 85);
            urls_.append(QUrl::fromLocalFile(path));
        }
        QFile junk(dir.filePath(QStringLiteral("broken.jpg")));
        if (junk.open(QIODevice::WriteOnly)) junk.write("<html>no picture</html>");
        brokenUrl_ = QUrl::fromLocalFile(junk.fileName());
    }
    int slideCount() const override { return 3; }
    std::optional<ArtSlide> slideAt(int i) const override {
        return ArtSlide{urls_.at(((i % 3) + 3) % 3), QStringLiteral("wall-%1").arg(i % 3)};
    }
    std::optional<QUrl> imageFor(const std::optional<QString>& url) const override {
        if (!url) return std::nullopt;
        return broken ? brokenUrl_ : urls_.at(3);
    }
    // Heroes that fail to decode: their slides show their scene, dimmed.
    bool broken = false;
    ImageHosts hosts() const override { return {}; }

private:
    QList<QUrl> urls_;
    QUrl brokenUrl_;
};

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Figures {
    double cpuPercent = 0;
    int frames = 0;
    qint64 rssKiB = 0;
    double seconds = 0;
};

// Runs the event loop for ms, asleep between events (test::spinFor polls every half
// millisecond, which shows as CPU time of its own).
void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Counts the frames the window draws over `ms` and the process CPU they cost.
Figures measure(QQuickWindow* window, int ms) {
    int frames = 0;
    const auto counter =
        QObject::connect(window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    const double cpu0 = cpuSeconds();
    spin(ms);
    const double cpu = cpuSeconds() - cpu0;
    QObject::disconnect(counter);
    return {100.0 * cpu / (ms / 1000.0), frames, test::processMemoryKiB("VmRSS"), ms / 1000.0};
}

std::unique_ptr<QQuickWindow> makeWindow(QQmlEngine& engine, const QByteArray& qml) {
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/bench/Backdrop.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return nullptr;
    }
    root.release();
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) std::fprintf(stderr, "window not exposed\n");
    return std::unique_ptr<QQuickWindow>(window);
}

const QByteArray kFloor = R"(
import QtQuick
import QtQuick.Window
import Quillarene
Window {
    width: 1920; height: 1080
    CoverImage { id: still; anchors.fill: parent; source: picture }
    property url picture
    // The scenes' rate: a redraw every 42 ms of one still picture.
    Timer { interval: 42; repeat: true; running: true; onTriggered: still.update() }
}
)";

const QByteArray kBackdrop = R"(
import QtQuick
import QtQuick.Window
import Quillarene
Window {
    width: 1920; height: 1080
    LivingBackdrop { objectName: "backdrop"; anchors.fill: parent; interval: 600000 }
}
)";

// CPU time per frame: on a loaded machine a slide that cannot keep its rate shows a lower
// share of a core than it costs.
double msPerFrame(const Figures& f) {
    return f.frames > 0 ? f.cpuPercent * 10.0 * f.seconds / f.frames : 0.0;
}

void print(const char* name, const Figures& f, const Figures& floor) {
    std::printf(
        "%-26s cpu %6.2f %% of a core (%+6.2f above the floor)  frames %5d (%5.1f ms of cpu "
        "each)  rss %7.1f MB\n",
        name, f.cpuPercent, f.cpuPercent - floor.cpuPercent, f.frames, msPerFrame(f),
        f.rssKiB / 1024.0);
}

void dumpState(const char* round, const char* when) {
    const QByteArray prefix = qgetenv("BACKDROP_BENCH_SMAPS");
    if (prefix.isEmpty()) return;
    const QString base = QString::fromUtf8(prefix) + QLatin1Char('.') + QLatin1String(round) +
                         QLatin1Char('.') + QLatin1String(when);
    QFile in(QStringLiteral("/proc/self/smaps"));
    QFile out(base + QStringLiteral(".smaps"));
    if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) out.write(in.readAll());
#if defined(__GLIBC__)
    if (FILE* f = std::fopen(qPrintable(base + QStringLiteral(".malloc")), "w")) {
        malloc_info(0, f);
        std::fclose(f);
    }
#endif
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QSG_RENDER_LOOP", "basic");
    tuneHeapForPictures();  // as the agent does
    tuneSceneGraphForMemory();
    QGuiApplication app(argc, argv);
    int warmupMs = 2000, measureMs = 10'000;
    bool pictureOnly = false, all = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--quick") {
            warmupMs = 1000;
            measureMs = 3000;
        } else if (a == "--picture") {
            pictureOnly = true;
        } else if (a == "--all") {
            all = true;
        } else {
            std::fprintf(stderr, "usage: backdrop_bench [--quick] [--picture] [--all]\n");
            return 2;
        }
    }
    loadAppFonts();
    QTemporaryDir dir;
    BenchArt art(dir);
    QQmlEngine engine;
    useQmlModule(engine);

    Figures floor;
    {
        auto window = makeWindow(engine, kFloor);
        if (!window) return 1;
        window->setProperty("picture", art.slideAt(0)->image.value());
        spin(warmupMs);
        floor = measure(window.get(), measureMs);
    }
    print("floor (still picture)", floor, floor);

    auto window = makeWindow(engine, kBackdrop);
    if (!window) return 1;
    auto* backdrop = window->findChild<QQuickItem*>(QStringLiteral("backdrop"));
    auto* state = backdrop->property("model").value<LivingBackdropState*>();
    // BACKDROP_BENCH_SCENES=1: no library, so every slide is a scene (to tell the costs apart).
    state->setLibrary(qEnvironmentVariableIsSet("BACKDROP_BENCH_SCENES") ? nullptr : &art);
    if (!pictureOnly) {
        state->setCounter(0);  // scene 0
        spin(warmupMs);
        print("living backdrop, scene 0", measure(window.get(), measureMs), floor);
    }
    state->setCounter(1);  // a featured game's picture, zooming
    spin(warmupMs);
    print("living backdrop, picture", measure(window.get(), measureMs), floor);
    if (pictureOnly) return 0;

    if (all) {
        double worst = -1e9;
        auto slide = [&](const char* name, int counter) {
            state->setCounter(counter);
            spin(warmupMs + 1800);  // the fade and the dimming run out first
            const Figures f = measure(window.get(), measureMs);
            print(name, f, floor);
            worst = std::max(worst, f.cpuPercent - floor.cpuPercent);
        };
        // With the library the cycle is three slides: counter 3r shows scene r.
        const char* names[] = {"scene slide, neon city", "scene slide, space",
                               "scene slide, forest", "scene slide, racing", "scene slide, arcade"};
        for (int r = 0; r < 5; ++r) slide(names[r], 3 * r);
        art.broken = true;
        slide("broken picture: scene 1", 4);
        art.broken = false;
        slide("picture slide", 7);
        std::printf("  the costliest slide: %+.2f above the floor (target <= 10)\n", worst);

        // The lock screen's own pace: a slide every 18 s, fades included.
        backdrop->setProperty("interval", 18000);
        state->setCounter(0);
        spin(warmupMs + 1800);
        const Figures paced = measure(window.get(), 36'000);
        print("36 s at an 18 s interval", paced, floor);
        backdrop->setProperty("interval", 600000);
    }

    // 60 slide changes, 400 ms apart: every fade is cut short by the next change. Twice: the
    // first round also meets every scene, picture and credit text for the first time (their
    // shaders, glyphs and heap), the second shows what stays with each further change.
    spin(2000);
    for (const char* round : {"first", "second"}) {
        const qint64 before = test::processMemoryKiB("VmRSS");
        dumpState(round, "before");
        qint64 most = before;
        int frames = 0;
        const auto counter =
            QObject::connect(window.get(), &QQuickWindow::frameSwapped, [&frames] { ++frames; });
        const double cpu0 = cpuSeconds();
        for (int i = 0; i < 60; ++i) {
            state->setCounter(state->counter() + 1);
            spin(400);
            most = std::max(most, test::processMemoryKiB("VmRSS"));
        }
        spin(2500);  // the last fade ends
        const qint64 after = test::processMemoryKiB("VmRSS");
        dumpState(round, "after");
        QObject::disconnect(counter);
        std::printf("%s 60 slide changes in %.1f s: cpu %.2f %% of a core, frames %d\n", round,
                    60 * 0.4 + 2.5, 100.0 * (cpuSeconds() - cpu0) / (60 * 0.4 + 2.5), frames);
        std::printf(
            "  rss before %.1f MB, peak %.1f MB, after %.1f MB: growth %.1f MB (target <= 10)\n",
            before / 1024.0, most / 1024.0, after / 1024.0, (after - before) / 1024.0);
    }
    return 0;
}
