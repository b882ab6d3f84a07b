#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include "main.h"

namespace quillarene {
namespace {

// The host learns of the first frame through agentMain's hook, once.
TEST(FirstFrame, HookRunsOnceAfterTheWindowDrew) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The developer data folder and the instance lock of this run only.
    qputenv("APPDATA", home.path().toUtf8());
    qputenv("TMPDIR", home.path().toUtf8());
    int frames = 0;
    // A safety net: a start that never draws ends the loop instead of hanging the test.
    QTimer::singleShot(60'000, qApp, [] { QGuiApplication::exit(7); });
    AgentHooks hooks;
    hooks.firstFrame = [&frames] {
        ++frames;
        // Give a second frame the chance to call again before the loop ends.
        QTimer::singleShot(200, qApp, [] { QGuiApplication::quit(); });
    };
    EXPECT_EQ(agentMain({QStringLiteral("--dev")}, hooks), 0);
    EXPECT_EQ(frames, 1);
}

}  // namespace
}  // namespace quillarene
