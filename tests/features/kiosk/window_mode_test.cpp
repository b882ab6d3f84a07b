// The window-mode driver: its mode rule, each mode's window steps and guards, and how mode
// changes that come while a sequence runs are folded into one.
#include <gtest/gtest.h>

#include <QStringList>
#include <stdexcept>

#include "base/preferences.h"
#include "features/kiosk/screen_guard_state.h"
#include "features/kiosk/window_manager.h"
#include "features/kiosk/window_mode.h"
#include "music/agent_music.h"
#include "support/fake_clock.h"
#include "support/signin_rig.h"

// Readable logs in failure messages.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
static void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join(", ").toStdString() << ']';
}

namespace quillarene {
namespace {

// Writes every call into one log, shared with the recording guards, so the order between
// the window steps and the guards shows.
class RecordingWindows final : public WindowManager {
public:
    explicit RecordingWindows(QStringList& log) : log_(log) {}
    void waitUntilReadyToShow(const WindowOptions&, std::function<void()> afterReady) override {
        if (afterReady) afterReady();
    }
    void setSkipTaskbar(bool on) override { step(QStringLiteral("skipTaskbar %1").arg(on)); }
    void setAlwaysOnTop(bool on) override { step(QStringLiteral("alwaysOnTop %1").arg(on)); }
    void setFullScreen(bool on) override { step(QStringLiteral("fullScreen %1").arg(on)); }
    void setResizable(bool on) override { step(QStringLiteral("resizable %1").arg(on)); }
    void setSize(const QSize& s) override {
        step(QStringLiteral("size %1x%2").arg(s.width()).arg(s.height()));
    }
    void centre() override { step(QStringLiteral("centre")); }
    void alignTopCentre() override { step(QStringLiteral("alignTopCentre")); }
    void show() override { step(QStringLiteral("show")); }
    void focus() override { step(QStringLiteral("focus")); }
    bool hasFocus() const override {
        log_ << QStringLiteral("hasFocus?");
        return focused;
    }
    void setPreventClose(bool) override {}
    bool preventClose() const override { return false; }

    bool focused = true;
    // A step that fails; every call to it throws.
    QString failing;
    // Runs inside a step, while the sequence is under way.
    std::function<void(const QString&)> during;

private:
    void step(const QString& s) {
        log_ << s;
        if (during) during(s);
        if (s == failing) throw std::runtime_error("window system refused");
    }
    QStringList& log_;
};

class RecordingKeyGuard final : public KeyGuard {
public:
    explicit RecordingKeyGuard(QStringList& log) : log_(log) {}
    void start() override { log_ << QStringLiteral("keyGuard start"); }
    void stop() override { log_ << QStringLiteral("keyGuard stop"); }

private:
    QStringList& log_;
};

class RecordingScreenGuard final : public ScreenGuard {
public:
    explicit RecordingScreenGuard(QStringList& log) : log_(log) {}
    void configure(bool cover, bool fill, bool topmost) override {
        log_ << QStringLiteral("screenGuard configure %1 %2 %3").arg(cover).arg(fill).arg(topmost);
    }
    void tick() override { log_ << QStringLiteral("screenGuard tick"); }
    void disable() override { log_ << QStringLiteral("screenGuard disable"); }

private:
    QStringList& log_;
};

class WindowModeDriverTest : public ::testing::Test {
protected:
    // A driver over a mode that the test sets, with recording guards and windows.
    void make(QString first, bool guards = true) {
        mode = std::move(first);
        driver = std::make_unique<WindowModeDriver>(
            [this] { return mode; }, guards ? std::make_unique<RecordingKeyGuard>(log) : nullptr,
            guards ? std::make_unique<RecordingScreenGuard>(log) : nullptr, &windows, clock);
        settle();
    }
    // Runs the sequence under way to its end (each step takes one event-loop turn).
    void settle() {
        for (int i = 0; i < 100 && driver->applying(); ++i) clock.advance(0);
        ASSERT_FALSE(driver->applying());
    }
    void switchTo(const QString& m) {
        mode = m;
        driver->refresh();
        settle();
    }
    QStringList take() {
        QStringList l = log;
        log.clear();
        return l;
    }

    QStringList log;
    test::FakeClock clock;
    RecordingWindows windows{log};
    QString mode;
    std::unique_ptr<WindowModeDriver> driver;
};

TEST(WindowModeRule, FirstMatchWins) {
    using V = AgentView;
    struct Case {
        bool developer;
        AgentView view;
        bool configured, panelOpen, musicActive;
        const char* mode;
    };
    const Case cases[] = {
        {true, V::Locked, true, false, false, "dev"},
        {true, V::Active, true, true, true, "dev"},
        {false, V::Home, true, true, true, "home"},
        {false, V::Active, true, false, false, "chip"},
        {false, V::Active, true, false, true, "chipm"},
        {false, V::Active, true, true, false, "chipd"},
        {false, V::Active, true, true, true, "chipd"},
        {false, V::Admin, true, true, true, "admin"},
        {false, V::Locked, true, false, false, "lock"},
        {false, V::Locked, false, false, false, "windowed"},
        {false, V::Setup, false, false, false, "windowed"},
        // Paired while the setup view still shows: the lock screen's guards already hold.
        {false, V::Setup, true, false, false, "lock"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(windowModeFor(c.developer, c.view, c.configured, c.panelOpen, c.musicActive),
                  QString::fromLatin1(c.mode))
            << agentViewName(c.view).toStdString() << " " << c.mode;
    for (const char* m : {"lock", "home", "chip", "chipm", "chipd"})
        EXPECT_TRUE(isGuardedMode(QString::fromLatin1(m))) << m;
    for (const char* m : {"admin", "windowed", "dev", ""})
        EXPECT_FALSE(isGuardedMode(QString::fromLatin1(m))) << m;
}

TEST_F(WindowModeDriverTest, EachModeRunsItsStepsAndSwitchesItsGuards) {
    struct Case {
        const char* mode;
        QStringList calls;
    };
    const QStringList compact = {"fullScreen 0", "resizable 1"};
    const Case cases[] = {
        {"lock",
         {"keyGuard start", "resizable 1", "skipTaskbar 1", "alwaysOnTop 1", "fullScreen 1", "show",
          "focus", "screenGuard configure 1 1 1"}},
        {"home",
         {"keyGuard start", "alwaysOnTop 0", "skipTaskbar 1", "resizable 1", "fullScreen 1", "show",
          "focus", "screenGuard configure 0 1 0"}},
        {"chip",
         {"keyGuard start", "fullScreen 0", "resizable 1", "size 360x110", "resizable 0",
          "alwaysOnTop 1", "skipTaskbar 1", "alignTopCentre", "show",
          "screenGuard configure 0 0 1"}},
        {"chipm",
         {"keyGuard start", "fullScreen 0", "resizable 1", "size 440x196", "resizable 0",
          "alwaysOnTop 1", "skipTaskbar 1", "alignTopCentre", "show",
          "screenGuard configure 0 0 1"}},
        {"chipd",
         {"keyGuard start", "fullScreen 0", "resizable 1", "size 640x760", "resizable 0",
          "alwaysOnTop 1", "skipTaskbar 1", "alignTopCentre", "show",
          "screenGuard configure 0 0 1"}},
        {"admin",
         {"screenGuard disable", "keyGuard stop", "fullScreen 0", "resizable 1", "size 340x70",
          "resizable 0", "alwaysOnTop 1", "skipTaskbar 0", "alignTopCentre", "show"}},
        {"windowed",
         {"screenGuard disable", "keyGuard stop", "fullScreen 0", "alwaysOnTop 0", "skipTaskbar 0",
          "resizable 1", "size 1100x720", "centre", "show"}},
        {"dev", {"screenGuard disable", "keyGuard stop"}},
    };
    make("dev");
    for (const Case& c : cases) {
        take();
        // Each from the mode before it, so every one of them is a change.
        switchTo(QString::fromLatin1(c.mode));
        EXPECT_EQ(take(), c.calls) << c.mode;
        EXPECT_EQ(driver->lastMode(), QString::fromLatin1(c.mode));
        EXPECT_EQ(driver->guardTickRunning(), isGuardedMode(driver->lastMode())) << c.mode;
        EXPECT_EQ(driver->refocusRunning(), driver->lastMode() == u"lock") << c.mode;
    }
}

TEST_F(WindowModeDriverTest, WithoutGuardsOnlyTheWindowSteps) {
    make("lock", false);
    EXPECT_EQ(take(), (QStringList{"resizable 1", "skipTaskbar 1", "alwaysOnTop 1", "fullScreen 1",
                                   "show", "focus"}));
    clock.advance(1000);  // the guard tick has no guard to pass on to
    switchTo("admin");
    EXPECT_EQ(take().size(), 8);
}

TEST_F(WindowModeDriverTest, AnUnchangedModeRunsNoStep) {
    make("chip");
    take();
    for (int i = 0; i < 3; ++i) driver->refresh();
    settle();
    EXPECT_TRUE(take().isEmpty());
}

TEST_F(WindowModeDriverTest, ChangesDuringASequenceGiveOneFurtherSequenceForTheLatest) {
    make("lock");
    take();
    // Two different modes come in while the chip's steps run.
    windows.during = [this](const QString& s) {
        if (s == u"size 360x110") {
            mode = "chipd";
            driver->refresh();
            mode = "chipm";
            driver->refresh();
        }
    };
    switchTo("chip");
    windows.during = nullptr;
    const QStringList log = take();
    EXPECT_EQ(log.count("size 360x110"), 1);
    EXPECT_EQ(log.count("size 640x760"), 0);  // the mode that came and went
    EXPECT_EQ(log.count("size 440x196"), 1);
    EXPECT_EQ(log.count("keyGuard start"), 2);
    // The further sequence starts only after the first has ended.
    EXPECT_LT(log.indexOf("screenGuard configure 0 0 1"), log.indexOf("size 440x196"));
    EXPECT_EQ(driver->lastMode(), "chipm");
}

TEST_F(WindowModeDriverTest, AChangeBackToTheRunningModeAddsNoSequence) {
    make("lock");
    take();
    windows.during = [this](const QString& s) {
        if (s == u"size 360x110") {
            mode = "chipd";
            driver->refresh();
            mode = "chip";
            driver->refresh();
        }
    };
    switchTo("chip");
    windows.during = nullptr;
    EXPECT_EQ(take().count("keyGuard start"), 1);
}

TEST_F(WindowModeDriverTest, AFailingStepStopsNoneAfterIt) {
    windows.failing = "skipTaskbar 1";
    make("lock");
    EXPECT_EQ(take(),
              (QStringList{"keyGuard start", "resizable 1", "skipTaskbar 1", "alwaysOnTop 1",
                           "fullScreen 1", "show", "focus", "screenGuard configure 1 1 1"}));
    EXPECT_EQ(driver->lastMode(), "lock");
    // Not repeated until the mode changes.
    driver->refresh();
    settle();
    EXPECT_FALSE(take().contains("skipTaskbar 1"));
}

TEST_F(WindowModeDriverTest, LockRefocusesEveryTwoSecondsWhenTheFocusIsGone) {
    make("lock");
    take();
    // The screen guard's passes are counted apart: the two timers' order is no matter.
    const auto refocus = [this] {
        QStringList l = take();
        EXPECT_EQ(l.removeAll("screenGuard tick"), 2);
        return l;
    };
    clock.advance(2000);
    // Focused: only the question.
    EXPECT_EQ(refocus(), QStringList{"hasFocus?"});
    windows.focused = false;
    windows.failing = "alwaysOnTop 1";  // a failure inside the tick is swallowed
    clock.advance(2000);
    EXPECT_EQ(refocus(), (QStringList{"hasFocus?", "alwaysOnTop 1"}));
    windows.failing.clear();
    clock.advance(2000);
    EXPECT_EQ(refocus(), (QStringList{"hasFocus?", "alwaysOnTop 1", "focus"}));
    // Home keeps full screen but drops the refocus and, through the screen guard's pass
    // configured without covers, the other monitors' covers.
    switchTo("home");
    EXPECT_FALSE(driver->refocusRunning());
    EXPECT_TRUE(take().contains("screenGuard configure 0 1 0"));
    clock.advance(4000);
    EXPECT_FALSE(take().contains("hasFocus?"));
}

TEST_F(WindowModeDriverTest, TheGuardTickRunsEverySecondOnlyInGuardedModes) {
    make("chip");
    take();
    clock.advance(3000);
    EXPECT_EQ(take(), QStringList(3, "screenGuard tick"));
    // One timer across guarded modes: a change keeps its rhythm.
    switchTo("chipm");
    take();
    clock.advance(1000);
    EXPECT_EQ(take().count("screenGuard tick"), 1);
    switchTo("admin");
    EXPECT_FALSE(driver->guardTickRunning());
    take();
    clock.advance(5000);
    EXPECT_TRUE(take().isEmpty());
    EXPECT_EQ(clock.activeTimers(), 0);
}

// One 1920x1080 monitor and the agent's window on it, moved both by the window manager's steps
// and by the screen guard's refits, as on a PC. Every step holds the event loop for 20 ms, as
// the window system's work does on a slow PC, so a guard tick can fall due between two steps.
class SlowDesktop final : public WindowManager, public DesktopCalls {
public:
    static constexpr WindowHandle kOwn = 7;
    static constexpr qint64 kStepMs = 20;
    explicit SlowDesktop(test::FakeClock& clock) : clock_(clock) {}

    // Window manager.
    void waitUntilReadyToShow(const WindowOptions&, std::function<void()> afterReady) override {
        if (afterReady) afterReady();
    }
    void setSkipTaskbar(bool) override { spend(); }
    void setAlwaysOnTop(bool) override { spend(); }
    void setFullScreen(bool on) override {
        spend();
        if (on == fullScreen_) return;
        if (on) normal_ = rect;
        rect = on ? kMonitor : normal_;
        fullScreen_ = on;
    }
    void setResizable(bool) override { spend(); }
    void setSize(const QSize& s) override {
        spend();
        rect.right = rect.left + s.width();
        rect.bottom = rect.top + s.height();
    }
    void centre() override { spend(); }
    void alignTopCentre() override {
        spend();
        const std::int64_t width = rect.right - rect.left;
        rect = {(1920 - width) / 2, 0, (1920 + width) / 2, rect.bottom - rect.top};
    }
    void show() override { spend(); }
    void focus() override { spend(); }
    bool hasFocus() const override { return true; }
    void setPreventClose(bool) override {}
    bool preventClose() const override { return false; }

    // The screen guard's desktop: no taskbars, no other monitor.
    WindowHandle findWindowAfter(const std::wstring&, WindowHandle) override { return 0; }
    bool isVisible(WindowHandle w) override { return w == kOwn; }
    void showWindow(WindowHandle, int) override {}
    std::optional<RectI> windowRect(WindowHandle) override { return rect; }
    std::optional<RectI> monitorOf(WindowHandle) override { return kMonitor; }
    std::vector<RectI> monitors() override { return {kMonitor}; }
    void setStyle(WindowHandle, std::uint32_t) override {}
    void setPosition(WindowHandle, WindowHandle, const RectI& r, std::uint32_t) override {
        rect = r;
    }
    WindowHandle createCover(std::uint32_t, std::uint32_t, const RectI&) override { return 0; }
    void destroyWindow(WindowHandle) override {}

    static constexpr RectI kMonitor{0, 0, 1920, 1080};
    RectI rect{410, 180, 1510, 900};  // the start-up window, 1100 x 720 and centred

private:
    void spend() { clock_.busy(kStepMs); }
    test::FakeClock& clock_;
    RectI normal_ = rect;
    bool fullScreen_ = false;
};

class GuardOverDesktop final : public ScreenGuard {
public:
    explicit GuardOverDesktop(SlowDesktop& desktop) : state_(desktop, SlowDesktop::kOwn) {}
    void configure(bool cover, bool fill, bool topmost) override {
        state_.configure(cover, fill, topmost);
    }
    void tick() override { state_.tick(); }
    void disable() override { state_.disable(); }

private:
    ScreenGuardState state_;
};

// Leaving the home launcher for the session chip: whenever the guard's second falls during the
// chip's steps, the chip still ends at its own size, not refitted over the customer's game.
TEST(WindowModeOverSlowDesktop, TheChipIsNeverLeftFillingTheScreen) {
    QStringList fullSized;
    for (qint64 heldMs = 700; heldMs < 1300; heldMs += 25) {
        test::FakeClock clock;
        SlowDesktop desktop(clock);
        QString mode = QStringLiteral("home");
        WindowModeDriver driver([&] { return mode; }, nullptr,
                                std::make_unique<GuardOverDesktop>(desktop), &desktop, clock);
        const auto settle = [&] {
            for (int i = 0; i < 100 && driver.applying(); ++i) clock.advance(0);
            return !driver.applying();
        };
        ASSERT_TRUE(settle());
        ASSERT_EQ(desktop.rect, SlowDesktop::kMonitor);
        clock.advance(heldMs);
        mode = QStringLiteral("chip");
        driver.refresh();
        ASSERT_TRUE(settle());
        clock.advance(3000);  // the guard's later passes leave the chip as it is
        const RectI& r = desktop.rect;
        if (r.right - r.left != 360 || r.bottom - r.top != 110)
            fullSized << QStringLiteral("%1 ms: %2x%3")
                             .arg(heldMs)
                             .arg(r.right - r.left)
                             .arg(r.bottom - r.top);
    }
    EXPECT_TRUE(fullSized.isEmpty())
        << fullSized.size() << " of 24 chips: " << fullSized.join(", ").toStdString();
}

// The driver over a real controller and music service: the view, the pairing and the music
// state choose the mode.
TEST(WindowModeDriverOverController, FollowsTheViewAndTheMusic) {
    test::SigninRig rig;
    rig.developer = true;  // the controller's, so the test may leave the launcher
    ASSERT_TRUE(rig.start());
    MemoryPreferences prefs;
    AgentMusic music(false, prefs, [] { return true; });
    QStringList log;
    RecordingWindows windows(log);
    WindowModeDriver driver(*rig.c(), false, std::make_unique<RecordingKeyGuard>(log), music,
                            std::make_unique<RecordingScreenGuard>(log), &windows, rig.clock);
    const auto settled = [&] {
        return test::waitUntil([&] {
            rig.clock.advance(0);
            return !driver.applying();
        });
    };
    ASSERT_TRUE(settled());
    EXPECT_EQ(driver.lastMode(), "lock");
    rig.hub.sendSigned("state", {{"mode", "active"}, {"dev", "PC-07"}, {"rem", 3600}});
    ASSERT_TRUE(test::waitUntil([&] { return rig.c()->view() == AgentView::Home; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(driver.lastMode(), "home");
    rig.c()->enterWindows();
    ASSERT_TRUE(settled());
    EXPECT_EQ(driver.lastMode(), "chip");
    music.setTrackCurrent(true);
    ASSERT_TRUE(settled());
    EXPECT_EQ(driver.lastMode(), "chipm");
    music.setPanelOpen(true);
    ASSERT_TRUE(settled());
    EXPECT_EQ(driver.lastMode(), "chipd");
    music.setPanelOpen(false);
    ASSERT_TRUE(settled());
    EXPECT_EQ(driver.lastMode(), "chipm");
    rig.c()->enterAdminFromHub();
    ASSERT_TRUE(test::waitUntil([&] { return rig.c()->view() == AgentView::Admin; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(driver.lastMode(), "admin");
    EXPECT_TRUE(log.contains("size 340x70"));
    EXPECT_EQ(log.count("keyGuard stop"), 1);
}

TEST(WindowModeDriverOverController, DeveloperModeNeverRunsAWindowStep) {
    test::SigninRig rig;
    ASSERT_TRUE(rig.start());
    MemoryPreferences prefs;
    AgentMusic music(false, prefs, [] { return true; });
    QStringList log;
    RecordingWindows windows(log);
    WindowModeDriver driver(*rig.c(), true, std::make_unique<RecordingKeyGuard>(log), music,
                            std::make_unique<RecordingScreenGuard>(log), &windows, rig.clock);
    music.setPanelOpen(true);
    music.setTrackCurrent(true);
    for (int i = 0; i < 20; ++i) rig.clock.advance(500);
    EXPECT_EQ(driver.lastMode(), "dev");
    EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();
}

}  // namespace
}  // namespace quillarene
