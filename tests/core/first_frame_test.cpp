#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "main.h"

namespace quillarene {
namespace {

// Runs a developer-mode agent, in a data folder and under an instance lock of its own, until
// the hook ends its loop; answers agentMain's exit code.
int runDevAgent(std::function<void()> firstFrame) {
    QTemporaryDir home;
    if (!home.isValid()) return -1;
    qputenv("APPDATA", home.path().toUtf8());
    qputenv("TMPDIR", home.path().toUtf8());
    // A safety net: a start that never draws ends the loop instead of hanging the test.
    QTimer never;
    never.setSingleShot(true);
    QObject::connect(&never, &QTimer::timeout, [] { QGuiApplication::exit(7); });
    never.start(60'000);
    AgentHooks hooks;
    hooks.firstFrame = std::move(firstFrame);
    return agentMain({QStringLiteral("--dev")}, hooks);
}

// The host learns of the first frame through agentMain's hook, once.
TEST(FirstFrame, HookRunsOnceAfterTheWindowDrew) {
    int frames = 0;
    EXPECT_EQ(runDevAgent([&frames] {
                  ++frames;
                  // Give a second frame the chance to call again before the loop ends.
                  QTimer::singleShot(200, qApp, [] { QGuiApplication::quit(); });
              }),
              0);
    EXPECT_EQ(frames, 1);
}

#if defined(Q_OS_LINUX)
// The player library is opened when something first plays, not before the first frame: its
// codecs and outputs would be loaded and relocated ahead of the boot screen.
TEST(FirstFrame, ComesBeforeThePlayerLibraryIsLoaded) {
    QByteArray maps;
    EXPECT_EQ(runDevAgent([&maps] {
                  QFile file(QStringLiteral("/proc/self/maps"));
                  if (file.open(QIODevice::ReadOnly)) maps = file.readAll();
                  QGuiApplication::quit();
              }),
              0);
    ASSERT_FALSE(maps.isEmpty());
    EXPECT_FALSE(maps.contains("libmpv")) << "libmpv is mapped at the first frame";
}
#endif

}  // namespace
}  // namespace quillarene
