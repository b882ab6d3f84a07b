// Process start to the agent's first frame, on Linux under the virtual display:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/ci/bench/first_frame_bench [runs]
// Each run starts this program again as a developer-mode agent, in a data folder of its own,
// which prints one line at its first frame and ends. The goal is 300 ms, well before the
// boot screen's deliberate 900 ms minimum.
// In turn with each run, the floor: the same measure for a bare Qt Quick window (one text, no
// agent code), what Qt Quick and the GL driver take on this machine alone.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "main.h"

namespace {

int runAgent(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    quillarene::AgentHooks hooks;
    hooks.firstFrame = [] {
        std::printf("first-frame\n");
        std::fflush(stdout);
        QGuiApplication::quit();
    };
    return quillarene::agentMain({QStringLiteral("--dev")}, hooks);
}

int runBare(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import QtQuick.Window
Window {
    width: 1280; height: 720; visible: true; color: "#101418"
    Text { anchors.centerIn: parent; text: "first frame"; color: "white"; font.pixelSize: 32 }
}
)",
                      QUrl(QStringLiteral("qrc:/bench/FirstFrameBare.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [] {
        std::printf("first-frame\n");
        std::fflush(stdout);
        QGuiApplication::quit();
    });
    return app.exec();
}

// Process start to the first frame of this program started with `mode`, in ms (< 0: none).
double timeToFirstFrame(const char* mode) {
    QTemporaryDir home;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("APPDATA"), home.path());
    environment.insert(QStringLiteral("TMPDIR"), home.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode)});
    bool drew = false;
    while (!drew && child.waitForReadyRead(30'000)) drew = child.readAll().contains("first-frame");
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    child.waitForFinished(30'000);
    return drew ? ms : -1;
}

double medianOf(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--agent") == 0) return runAgent(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0) return runBare(argc, argv);
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    std::vector<double> times, floor;
    for (int run = 0; run < runs; ++run) {
        const double ms = timeToFirstFrame("--agent");
        const double bare = timeToFirstFrame("--bare");
        if (ms < 0 || bare < 0) {
            std::printf("run %d: no first frame (%s)\n", run + 1, ms < 0 ? "agent" : "bare window");
            return 1;
        }
        std::printf("run %d: %.1f ms (bare window %.1f ms)\n", run + 1, ms, bare);
        times.push_back(ms);
        floor.push_back(bare);
    }
    const double median = medianOf(times);
    const double bare = medianOf(floor);
    std::printf(
        "first_frame_bench: process start to first frame, median of %d runs: %.1f ms "
        "(best %.1f ms; goal <= 300 ms, boot screen minimum 900 ms) %s\n",
        runs, median, *std::min_element(times.begin(), times.end()),
        median <= 300 ? "OK" : "OVER GOAL");
    std::printf(
        "  floor: a bare Qt Quick window, median %.1f ms; the agent takes %.1f ms over it%s\n",
        bare, median - bare, bare > 300 ? " (the floor itself is over the goal here)" : "");
    return 0;
}
