// The screen guard's passes over a desktop that the test lays out: taskbars, the own
// window's fill by the 2 px rule, and one cover per other monitor.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <map>

#include "features/kiosk/screen_guard_state.h"

namespace quillarene {
namespace {

QString rectText(const RectI& r) {
    return QStringLiteral("%1,%2,%3,%4").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
}

// A desktop held in memory. Calls that change something write a line to the log and, apart from
// setStyle, also change the stored windows, so the guard's next pass sees the effect of the one
// before. Queries leave no line, which lets a test demand an empty log for a pass that had nothing
// to do.
class FakeDesktop final : public DesktopCalls {
public:
    struct Window {
        std::wstring className;
        bool visible = true;
        RectI rect;
    };

    WindowHandle add(std::wstring className, bool visible, RectI rect = {}) {
        const WindowHandle h = next_++;
        windows[h] = Window{std::move(className), visible, rect};
        order_.push_back(h);
        return h;
    }

    // Resumes the search just behind the given handle, or from the start for 0, and returns 0 at
    // the end. order_ keeps the handles of destroyed windows, so a search can still resume from
    // one; the lookup in windows keeps them from being returned.
    WindowHandle findWindowAfter(const std::wstring& className, WindowHandle after) override {
        bool passed = after == 0;
        for (WindowHandle h : order_) {
            if (!passed) {
                passed = h == after;
                continue;
            }
            if (windows.count(h) && windows[h].className == className) return h;
        }
        return 0;
    }
    bool isVisible(WindowHandle w) override { return windows.count(w) && windows[w].visible; }
    void showWindow(WindowHandle w, int command) override {
        log << QStringLiteral("show %1 %2").arg(w).arg(command);
        // Any command but kShowHide makes the window visible, so the 8 that disable sends counts
        // as shown.
        if (windows.count(w)) windows[w].visible = command != kShowHide;
    }
    std::optional<RectI> windowRect(WindowHandle w) override {
        if (!windows.count(w)) return std::nullopt;
        return windows[w].rect;
    }
    // The first entry of monitorList is the answer whatever the window's rectangle, so tests keep
    // the own window's monitor in front and append the others.
    std::optional<RectI> monitorOf(WindowHandle w) override {
        if (!windows.count(w) || monitorList.empty()) return std::nullopt;
        return monitorList.front();
    }
    std::vector<RectI> monitors() override { return monitorList; }
    void setStyle(WindowHandle w, std::uint32_t style) override {
        // Base 16 without a prefix, so "style 100 90000000" means 0x90000000.
        log << QStringLiteral("style %1 %2").arg(w).arg(style, 0, 16);
    }
    void setPosition(WindowHandle w, WindowHandle after, const RectI& r,
                     std::uint32_t flags) override {
        log << QStringLiteral("pos %1 after %2 %3 flags %4")
                   .arg(w)
                   .arg(after)
                   .arg(rectText(r))
                   .arg(flags, 0, 16);
        // Without this the window would still look misplaced and each later pass would refit it
        // again.
        windows[w].rect = r;
    }
    WindowHandle createCover(std::uint32_t exStyle, std::uint32_t style, const RectI& r) override {
        log << QStringLiteral("cover %1 %2 %3")
                   .arg(exStyle, 0, 16)
                   .arg(style, 0, 16)
                   .arg(rectText(r));
        // The log line comes before the refusal, so a failed attempt can be counted.
        if (refuseCovers) return 0;
        return add(L"STATIC", true, r);
    }
    void destroyWindow(WindowHandle w) override {
        log << QStringLiteral("destroy %1").arg(w);
        windows.erase(w);
    }

    // Hands over the log and empties it, so each check sees just the calls made since the last
    // take.
    QStringList take() {
        QStringList l = log;
        log.clear();
        return l;
    }

    std::map<WindowHandle, Window> windows;
    std::vector<RectI> monitorList{{0, 0, 1920, 1080}};
    bool refuseCovers = false;
    QStringList log;

private:
    // Starting at 100 keeps real handles apart from 0, which means no window, and from the 0 and
    // -1 that setPosition gets as its place in the order.
    WindowHandle next_ = 100;
    std::vector<WindowHandle> order_;
};

class ScreenGuardStateTest : public ::testing::Test {
protected:
    FakeDesktop desktop;
    // Members are built in the order they are declared: own needs the desktop, and the guard needs
    // both, so these three lines must not be rearranged.
    const WindowHandle own = desktop.add(L"QuillareneWindow", true, {0, 0, 1920, 1080});
    ScreenGuardState guard{desktop, own};
};

TEST(ScreenGuardRefit, TwoPixelsInsideAtEveryEdgeIsStillFilling) {
    const RectI m{0, 0, 1920, 1080};
    struct Case {
        RectI window;
        bool refit;
    };
    // An edge may lie up to 2 px inside the monitor or any distance outside it. A left edge of 2
    // passes and 3 does not; a right edge of 1918 passes and 1917 does not. The last row has the
    // monitor's size but sits beside it: its right edge is 0, far short of 1918.
    const Case cases[] = {
        {{0, 0, 1920, 1080}, false}, {{2, 2, 1918, 1078}, false}, {{-8, -8, 1928, 1088}, false},
        {{3, 0, 1920, 1080}, true},  {{0, 3, 1920, 1080}, true},  {{0, 0, 1917, 1080}, true},
        {{0, 0, 1920, 1077}, true},  {{760, 0, 1160, 110}, true}, {{-1920, 0, 0, 1080}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(needsRefit(c.window, m), c.refit) << rectText(c.window).toStdString();
}

TEST_F(ScreenGuardStateTest, TaskbarsAreHiddenEachPassAndShownWithoutActivationOnDisable) {
    const WindowHandle main = desktop.add(L"Shell_TrayWnd", true);
    const WindowHandle second = desktop.add(L"Shell_SecondaryTrayWnd", true);
    const WindowHandle hidden = desktop.add(L"Shell_SecondaryTrayWnd", false);
    guard.tick();  // off: nothing
    EXPECT_TRUE(desktop.take().isEmpty());
    // configure makes a pass of its own, without waiting for a tick. The third taskbar is already
    // invisible, so it gets no call.
    guard.configure(false, false, false);
    EXPECT_EQ(desktop.take(), (QStringList{QStringLiteral("show %1 0").arg(main),
                                           QStringLiteral("show %1 0").arg(second)}));
    desktop.windows[main].visible = true;  // Explorer brought it back
    guard.tick();
    EXPECT_EQ(desktop.take(), QStringList{QStringLiteral("show %1 0").arg(main)});
    desktop.windows[second].visible = true;  // visible again: left as it is by disable
    guard.disable();
    // disable goes by what is visible now, not by what the guard hid: the second bar is back
    // already and is skipped, while the one that was hidden from the start is shown.
    EXPECT_EQ(desktop.take(), (QStringList{QStringLiteral("show %1 8").arg(main),
                                           QStringLiteral("show %1 8").arg(hidden)}));
    guard.tick();
    EXPECT_TRUE(desktop.take().isEmpty());
}

TEST_F(ScreenGuardStateTest, AtMostSixteenTaskbarsOfOneClassAreHandled) {
    std::vector<WindowHandle> bars;
    for (int i = 0; i < 20; ++i) bars.push_back(desktop.add(L"Shell_SecondaryTrayWnd", true));
    // The limit holds for the listing too, which works before the guard is configured.
    EXPECT_EQ(guard.taskbars().size(), 16u);
    guard.configure(false, false, false);
    EXPECT_EQ(desktop.take().size(), 16);
    // Index 16 is the seventeenth bar, the first one past the limit.
    EXPECT_TRUE(desktop.windows[bars[16]].visible);
}

TEST_F(ScreenGuardStateTest, TheOwnWindowIsRefitAt3PxButNotAt2Px) {
    guard.configure(false, true, true);
    EXPECT_TRUE(desktop.take().isEmpty());
    desktop.windows[own].rect = {2, 2, 1918, 1078};
    guard.tick();
    EXPECT_TRUE(desktop.take().isEmpty());
    // The right edge is 3 px short, so one pass sets the style and then the position. "after -1"
    // goes with the topmost argument being true; with false below it is "after 0".
    desktop.windows[own].rect = {0, 0, 1917, 1080};
    guard.tick();
    EXPECT_EQ(desktop.take(),
              (QStringList{QStringLiteral("style %1 90000000").arg(own),
                           QStringLiteral("pos %1 after -1 0,0,1920,1080 flags 60").arg(own)}));
    // Home: not topmost.
    desktop.windows[own].rect = {100, 100, 500, 500};
    guard.configure(false, true, false);
    EXPECT_EQ(desktop.take().last(),
              QStringLiteral("pos %1 after 0 0,0,1920,1080 flags 60").arg(own));
    // The chip: no fill at all.
    desktop.windows[own].rect = {780, 0, 1140, 110};
    guard.configure(false, false, true);
    EXPECT_TRUE(desktop.take().isEmpty());
}

TEST_F(ScreenGuardStateTest, AHiddenOwnWindowIsNeitherRefitNorCoveredAround) {
    desktop.monitorList.push_back({1920, 0, 3840, 1080});
    desktop.windows[own].visible = false;
    // This rectangle and the second monitor would call for both a refit and a cover, so the empty
    // log can only come from the window being hidden.
    desktop.windows[own].rect = {10, 10, 20, 20};
    guard.configure(true, true, true);
    EXPECT_TRUE(desktop.take().isEmpty());
    desktop.windows[own].visible = true;
    // A plain tick catches up once the window shows; no new configure is needed.
    guard.tick();
    EXPECT_EQ(desktop.take().size(), 3);  // style, position, one cover
}

TEST_F(ScreenGuardStateTest, OneCoverPerOtherMonitorFollowsTheLayout) {
    guard.configure(true, true, true);  // one monitor: never a cover
    EXPECT_TRUE(desktop.take().isEmpty());
    EXPECT_TRUE(guard.covers().empty());

    // The left monitor has negative coordinates and another size, so a cover must copy its
    // monitor's rectangle and not the main one's.
    const RectI right{1920, 0, 3840, 1080}, left{-1280, 0, 0, 1024};
    desktop.monitorList.push_back(right);
    guard.tick();
    EXPECT_EQ(desktop.take(), QStringList{"cover 8000088 90000004 1920,0,3840,1080"});
    ASSERT_EQ(guard.covers().size(), 1u);
    const WindowHandle rightCover = guard.covers()[0].second;
    guard.tick();  // made once, then left alone
    EXPECT_TRUE(desktop.take().isEmpty());

    desktop.monitorList.push_back(left);
    desktop.monitorList.push_back(left);  // reported twice: still one cover
    guard.tick();
    EXPECT_EQ(desktop.take(), QStringList{"cover 8000088 90000004 -1280,0,0,1024"});
    ASSERT_EQ(guard.covers().size(), 2u);

    // Unplugged: its cover goes on the next pass, the other stays.
    desktop.monitorList = {{0, 0, 1920, 1080}, left};
    // Covers are matched to monitors by rectangle: the pair whose rectangle is no longer listed
    // loses its window, and the left one keeps its handle without a call.
    guard.tick();
    EXPECT_EQ(desktop.take(), QStringList{QStringLiteral("destroy %1").arg(rightCover)});
    ASSERT_EQ(guard.covers().size(), 1u);
    EXPECT_EQ(guard.covers()[0].first, left);

    // Home is configured without covers: they go in the same call.
    const WindowHandle leftCover = guard.covers()[0].second;
    guard.configure(false, true, false);
    EXPECT_EQ(desktop.take(), QStringList{QStringLiteral("destroy %1").arg(leftCover)});
    EXPECT_TRUE(guard.covers().empty());
}

TEST_F(ScreenGuardStateTest, ACoverThatCannotBeMadeIsTriedAgainOnTheNextPass) {
    desktop.monitorList.push_back({1920, 0, 3840, 1080});
    desktop.refuseCovers = true;
    // Fill is off, so the cover attempt is the only call that can reach the log.
    guard.configure(true, false, true);
    EXPECT_EQ(desktop.take().size(), 1);
    // The 0 from a refused creation must not be stored as a cover, or the next pass would take the
    // monitor for covered.
    EXPECT_TRUE(guard.covers().empty());
    desktop.refuseCovers = false;
    guard.tick();
    EXPECT_EQ(desktop.take().size(), 1);
    EXPECT_EQ(guard.covers().size(), 1u);
}

TEST_F(ScreenGuardStateTest, DisableDestroysTheCoversThenShowsTheTaskbars) {
    const WindowHandle bar = desktop.add(L"Shell_TrayWnd", true);
    desktop.monitorList.push_back({1920, 0, 3840, 1080});
    guard.configure(true, true, true);
    const WindowHandle cover = guard.covers().at(0).second;
    // Drops the calls made while setting up, so that the next check shows the order within disable
    // alone.
    desktop.take();
    guard.disable();
    EXPECT_EQ(desktop.take(), (QStringList{QStringLiteral("destroy %1").arg(cover),
                                           QStringLiteral("show %1 8").arg(bar)}));
    EXPECT_FALSE(guard.enabled());
    // The second monitor is still there, so a guard that stayed on would make a new cover here.
    guard.tick();
    EXPECT_TRUE(desktop.take().isEmpty());
}

}  // namespace
}  // namespace quillarene
