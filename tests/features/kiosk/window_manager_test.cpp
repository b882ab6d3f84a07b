// The agent's window as the window modes focus it: each focus also takes the foreground, so
// the lock screen's refocus tick gets the keyboard back from a program in front of it.
#include <gtest/gtest.h>

#include <QList>
#include <QQuickWindow>

#include "features/kiosk/window_manager.h"
#include "features/kiosk/window_mode.h"
#include "support/fake_clock.h"
#include "support/wait.h"

namespace quillarene {
namespace {

class RecordingForeground final : public WindowForeground {
public:
    void take(quintptr window) override { taken << window; }
    QList<quintptr> taken;
};

TEST(QtWindowManagerForeground, FocusingTakesTheForegroundForTheWindowsOwnHandle) {
    QQuickWindow window;
    RecordingForeground foreground;
    QtWindowManager windows(&window, &foreground);
    windows.focus();
    EXPECT_EQ(foreground.taken, QList<quintptr>{quintptr(window.winId())});
    // Without one (developer mode, Linux) focusing only asks the window system.
    QtWindowManager asking(&window);
    asking.focus();
    EXPECT_EQ(foreground.taken.size(), 1);
}

TEST(QtWindowManagerForeground, TheLockScreensRefocusTickTakesTheForegroundWhileItIsElsewhere) {
    QQuickWindow window;
    RecordingForeground foreground;
    QtWindowManager windows(&window, &foreground);
    test::FakeClock clock;
    WindowModeDriver driver([] { return QStringLiteral("lock"); }, nullptr, nullptr, &windows,
                            clock);
    for (int i = 0; i < 100 && driver.applying(); ++i) clock.advance(0);
    ASSERT_EQ(driver.lastMode(), QStringLiteral("lock"));
    ASSERT_FALSE(driver.applying());
    const qsizetype afterSteps = foreground.taken.size();  // the mode's own focus step
    EXPECT_EQ(afterSteps, 1);

    // Another program's window takes the focus; each tick takes it back.
    QQuickWindow other;
    other.show();
    const auto elsewhere = [&] {
        other.requestActivate();
        return test::waitUntil([&] { return other.isActive() && !window.isActive(); }, 2000);
    };
    ASSERT_TRUE(elsewhere());
    clock.advance(2000);
    EXPECT_EQ(foreground.taken.size(), afterSteps + 1);
    ASSERT_TRUE(elsewhere());
    clock.advance(2000);
    EXPECT_EQ(foreground.taken.size(), afterSteps + 2);
    for (const quintptr handle : foreground.taken) EXPECT_EQ(handle, quintptr(window.winId()));

    // While the window holds the focus the tick leaves it be.
    window.requestActivate();
    ASSERT_TRUE(test::waitUntil([&] { return window.isActive(); }, 2000));
    clock.advance(2000);
    EXPECT_EQ(foreground.taken.size(), afterSteps + 2);
}

}  // namespace
}  // namespace quillarene
