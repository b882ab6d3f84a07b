// Process start to the agent's first frame, on Linux under the virtual display:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/ci/bench/first_frame_bench [runs]
// Each run starts this program again as a developer-mode agent, in a data folder of its own,
// which prints one line at its first frame and ends. The goal is 300 ms, well before the
// boot screen's deliberate 900 ms minimum.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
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

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--agent") == 0) return runAgent(argc, argv);
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir home;
        QProcess agent;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("APPDATA"), home.path());
        environment.insert(QStringLiteral("TMPDIR"), home.path());
        agent.setProcessEnvironment(environment);
        agent.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        agent.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--agent")});
        bool drew = false;
        while (!drew && agent.waitForReadyRead(30'000))
            drew = agent.readAll().contains("first-frame");
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        agent.waitForFinished(30'000);
        if (!drew) {
            std::printf("run %d: no first frame (exit %d)\n", run + 1, agent.exitCode());
            return 1;
        }
        std::printf("run %d: %.1f ms\n", run + 1, ms);
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf(
        "first_frame_bench: process start to first frame, median of %d runs: %.1f ms "
        "(best %.1f ms; goal <= 300 ms, boot screen minimum 900 ms) %s\n",
        runs, median, times.front(), median <= 300 ? "OK" : "OVER GOAL");
    return 0;
}
