// The screen guard's passes against real windows under wine: fake taskbars of the taskbar
// classes, the own window refit by the 2 px rule, and a cover for an injected monitor.
#include "features/kiosk/screen_guard_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using quillarene::DesktopCallsWin32;
using quillarene::RectI;
using quillarene::ScreenGuardState;
using quillarene::WindowHandle;

// The real desktop with monitors laid out by the test beside the real first one.
class LaidOutDesktop final : public DesktopCallsWin32 {
public:
    std::vector<RectI> monitors() override {
        std::vector<RectI> all = DesktopCallsWin32::monitors();
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    }
    std::vector<RectI> extra;
};

LRESULT CALLBACK plainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(w, m, wp, lp);
}

void registerClass(const wchar_t* name) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = plainProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = name;
    RegisterClassW(&wc);
}

HWND makeWindow(const wchar_t* cls, DWORD style, const RECT& r) {
    return CreateWindowExW(0, cls, L"", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

RECT monitorOf(HWND w) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcMonitor;
}

RECT windowRect(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}

bool same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class ScreenGuardWin32Test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerClass(L"Shell_TrayWnd");
        registerClass(L"Shell_SecondaryTrayWnd");
        registerClass(L"QuillareneOwnWindow");
    }
    void SetUp() override {
        own = makeWindow(L"QuillareneOwnWindow", WS_POPUP | WS_VISIBLE, {0, 0, 800, 600});
        ASSERT_TRUE(own);
        monitor = monitorOf(own);
        SetWindowPos(own, nullptr, monitor.left, monitor.top, monitor.right - monitor.left,
                     monitor.bottom - monitor.top, SWP_NOZORDER);
        pump();
    }
    void TearDown() override {
        for (HWND w : made) DestroyWindow(w);
        DestroyWindow(own);
    }
    HWND taskbar(const wchar_t* cls) {
        HWND w = makeWindow(cls, WS_POPUP | WS_VISIBLE, {0, 0, 200, 40});
        made.push_back(w);
        return w;
    }

    LaidOutDesktop desktop;
    HWND own = nullptr;
    RECT monitor{};
    std::vector<HWND> made;
};

TEST_F(ScreenGuardWin32Test, FakeTaskbarsAreHiddenInOnePassAndShownWithoutActivation) {
    const HWND main = taskbar(L"Shell_TrayWnd");
    const HWND second = taskbar(L"Shell_SecondaryTrayWnd");
    ASSERT_TRUE(IsWindowVisible(main) && IsWindowVisible(second));
    ScreenGuardState guard(desktop, reinterpret_cast<WindowHandle>(own));
    guard.configure(false, false, false);
    EXPECT_FALSE(IsWindowVisible(main));
    EXPECT_FALSE(IsWindowVisible(second));
    SetForegroundWindow(own);
    pump();
    guard.disable();
    pump();
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_TRUE(IsWindowVisible(second));
    EXPECT_NE(GetForegroundWindow(), main);
    EXPECT_NE(GetForegroundWindow(), second);
}

TEST_F(ScreenGuardWin32Test, TheOwnWindowIsRefitAt3PxInsideButNotAt2Px) {
    ScreenGuardState guard(desktop, reinterpret_cast<WindowHandle>(own));
    const RECT inset2{monitor.left + 2, monitor.top, monitor.right, monitor.bottom - 2};
    SetWindowPos(own, nullptr, inset2.left, inset2.top, inset2.right - inset2.left,
                 inset2.bottom - inset2.top, SWP_NOZORDER);
    pump();
    guard.configure(false, true, true);
    pump();
    EXPECT_TRUE(same(windowRect(own), inset2));
    EXPECT_FALSE(GetWindowLongPtrW(own, GWL_EXSTYLE) & WS_EX_TOPMOST);

    const RECT inset3{monitor.left, monitor.top + 3, monitor.right, monitor.bottom};
    SetWindowPos(own, nullptr, inset3.left, inset3.top, inset3.right - inset3.left,
                 inset3.bottom - inset3.top, SWP_NOZORDER);
    pump();
    guard.tick();
    pump();
    EXPECT_TRUE(same(windowRect(own), monitor));
    // Windows adds WS_CLIPSIBLINGS to every top-level window.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(own, GWL_STYLE)), 0x90000000u | WS_CLIPSIBLINGS);
    EXPECT_TRUE(GetWindowLongPtrW(own, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(ScreenGuardWin32Test, ACoverWithItsStylesFollowsAnInjectedSecondMonitor) {
    const RECT m = monitor;
    const RectI second{m.right, m.top, m.right + 1024, m.top + 768};
    ScreenGuardState guard(desktop, reinterpret_cast<WindowHandle>(own));
    guard.configure(true, true, true);
    EXPECT_TRUE(guard.covers().empty());  // one monitor: no cover

    desktop.extra = {second};
    guard.tick();
    ASSERT_EQ(guard.covers().size(), 1u);
    const HWND cover = reinterpret_cast<HWND>(guard.covers()[0].second);
    ASSERT_TRUE(IsWindow(cover));
    wchar_t cls[32] = {};
    GetClassNameW(cover, cls, 32);
    EXPECT_EQ(_wcsicmp(cls, L"Static"), 0);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(cover, GWL_STYLE)),
              0x90000004u | WS_CLIPSIBLINGS);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(cover, GWL_EXSTYLE)) & 0x08000088u, 0x08000088u);
    EXPECT_TRUE(IsWindowVisible(cover));
    EXPECT_TRUE(same(windowRect(cover), RECT{LONG(second.left), LONG(second.top),
                                             LONG(second.right), LONG(second.bottom)}));
    // (Wine activates a new visible window whatever WS_EX_NOACTIVATE says, so activation is
    // not checked here.)

    guard.tick();  // made once
    EXPECT_EQ(guard.covers().size(), 1u);

    desktop.extra.clear();  // unplugged
    guard.tick();
    EXPECT_TRUE(guard.covers().empty());
    EXPECT_FALSE(IsWindow(cover));
}

}  // namespace
