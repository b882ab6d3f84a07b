// The keyboard guard under wine: physical keys come from xdotool through the X server (wine
// sees them as hardware input), injected ones from SendInput. A focused window on a helper
// thread records what reaches it.
#include "features/kiosk/key_guard_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using quillarene::AccessibilityFlagsWin32;
using quillarene::AccessibilityHotkeysWin32;
using quillarene::KeyGuardWin32;
using quillarene::SystemParametersWin32;

constexpr unsigned kMarker = VK_F9;  // sent after every combination: its arrival ends a case

// A focused top-level window with its own message loop on a helper thread.
class ProbeWindow {
public:
    ProbeWindow() {
        thread_ = std::thread([this] { run(); });
        while (!ready_.load()) Sleep(5);
    }
    ~ProbeWindow() {
        PostMessageW(window_, WM_CLOSE, 0, 0);
        thread_.join();
    }
    void clear() {
        std::lock_guard lock(mutex_);
        downs_.clear();
        markerUp_ = false;
    }
    std::vector<unsigned> downs() {
        std::lock_guard lock(mutex_);
        return downs_;
    }
    bool saw(unsigned vk) {
        const std::vector<unsigned> d = downs();
        return std::find(d.begin(), d.end(), vk) != d.end();
    }
    bool waitForMarker(int ms = 5000) {
        for (int waited = 0; waited < ms; waited += 10) {
            {
                std::lock_guard lock(mutex_);
                if (markerUp_) return true;
            }
            Sleep(10);
        }
        return false;
    }
    HWND window() const { return window_; }
    void focus() {
        SetForegroundWindow(window_);
        PostMessageW(window_, WM_APP, 0, 0);
    }

private:
    static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<ProbeWindow*>(GetWindowLongPtrW(w, GWLP_USERDATA));
        if (self && (m == WM_KEYDOWN || m == WM_SYSKEYDOWN)) {
            std::lock_guard lock(self->mutex_);
            self->downs_.push_back(static_cast<unsigned>(wp));
            return 0;
        }
        if (self && (m == WM_KEYUP || m == WM_SYSKEYUP) && wp == kMarker) {
            std::lock_guard lock(self->mutex_);
            self->markerUp_ = true;
            return 0;
        }
        if (m == WM_APP) {
            SetForegroundWindow(w);
            SetActiveWindow(w);
            SetFocus(w);
            return 0;
        }
        if (m == WM_DESTROY) {
            PostQuitMessage(0);
            return 0;
        }
        // No menu loop on Alt or F10: it would take the keys that follow.
        if (m == WM_SYSCOMMAND && (wp & 0xFFF0) == SC_KEYMENU) return 0;
        return DefWindowProcW(w, m, wp, lp);
    }
    void run() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuillareneKeyProbe";
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, L"QuillareneKeyProbe", L"key probe",
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        ShowWindow(window_, SW_SHOW);
        SetForegroundWindow(window_);
        SetFocus(window_);
        ready_ = true;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    std::thread thread_;
    std::atomic<bool> ready_{false};
    HWND window_ = nullptr;
    std::mutex mutex_;
    std::vector<unsigned> downs_;
    bool markerUp_ = false;
};

// Starts xdotool with these arguments. Wine runs a Unix program without a process handle to
// wait on, so it runs alongside: the marker key tells when its keys are through.
bool xdotool(const std::wstring& args) {
    std::wstring line = L"Z:\\usr\\bin\\xdotool " + args;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        return false;
    if (pi.hThread) CloseHandle(pi.hThread);
    if (pi.hProcess) CloseHandle(pi.hProcess);
    return true;
}

// One combination followed by the marker, and the keys that reached the window.
std::vector<unsigned> press(ProbeWindow& probe, const std::wstring& keys) {
    probe.focus();
    Sleep(50);
    probe.clear();
    EXPECT_TRUE(xdotool(L"key " + keys + L" F9"));
    EXPECT_TRUE(probe.waitForMarker()) << std::string(keys.begin(), keys.end());
    return probe.downs();
}

bool contains(const std::vector<unsigned>& v, unsigned vk) {
    return std::find(v.begin(), v.end(), vk) != v.end();
}

class KeyGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The accessibility settings are recorded, not set: wine keeps no such state.
        if (!xdotool(L"version")) GTEST_SKIP() << "xdotool cannot be started";
        ASSERT_TRUE(probe.window());
        // Without a window manager the X server gives the keys to the window under the
        // pointer.
        ASSERT_TRUE(xdotool(L"mousemove 300 250"));
        Sleep(500);
        // Keys reach the window at all (no guard yet): the checks below mean something.
        const std::vector<unsigned> seen = press(probe, L"super");
        ASSERT_TRUE(contains(seen, VK_LWIN)) << "the window gets no physical keys";
    }

    ProbeWindow probe;
};

// Records SystemParametersInfoW and answers the getters from its own state.
class RecordingParameters final : public SystemParametersWin32 {
public:
    bool systemParametersInfo(unsigned action, unsigned, void* pv, unsigned flags) override {
        calls.push_back({action, flags});
        switch (action) {
            case SPI_GETSTICKYKEYS:
                static_cast<STICKYKEYS*>(pv)->dwFlags = sticky;
                return true;
            case SPI_SETSTICKYKEYS:
                sticky = static_cast<STICKYKEYS*>(pv)->dwFlags;
                return true;
            case SPI_GETFILTERKEYS: {
                auto* f = static_cast<FILTERKEYS*>(pv);
                f->dwFlags = filter;
                f->iWaitMSec = filterWait;
                return true;
            }
            case SPI_SETFILTERKEYS: {
                auto* f = static_cast<FILTERKEYS*>(pv);
                filter = f->dwFlags;
                filterWait = f->iWaitMSec;
                return true;
            }
            case SPI_GETTOGGLEKEYS:
                static_cast<TOGGLEKEYS*>(pv)->dwFlags = toggle;
                return true;
            case SPI_SETTOGGLEKEYS:
                toggle = static_cast<TOGGLEKEYS*>(pv)->dwFlags;
                return true;
        }
        return false;
    }
    std::vector<std::pair<unsigned, unsigned>> calls;
    DWORD sticky = SKF_AVAILABLE | SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY | SKF_HOTKEYSOUND;
    DWORD filter = FKF_AVAILABLE | FKF_HOTKEYACTIVE | FKF_CLICKON;
    DWORD filterWait = 1000;
    DWORD toggle = TKF_AVAILABLE | TKF_HOTKEYACTIVE;
};

TEST_F(KeyGuardTest, SwallowsTheWindowsKeysAndCtrlOrAltEscapeAndLetsTheRestPass) {
    RecordingParameters parameters;
    KeyGuardWin32 guard(KeyGuardWin32::kRearmMs, parameters);
    guard.start();
    ASSERT_TRUE(guard.running());
    struct Case {
        const wchar_t* keys;
        unsigned vk;
        bool arrives;
    };
    const Case cases[] = {
        {L"super", VK_LWIN, false},
        {L"Super_R", VK_RWIN, false},
        {L"super+r", VK_LWIN, false},
        {L"super+d", VK_LWIN, false},
        {L"ctrl+Escape", VK_ESCAPE, false},
        {L"alt+Escape", VK_ESCAPE, false},
        {L"ctrl+shift+Escape", VK_ESCAPE, false},
        {L"Escape", VK_ESCAPE, true},
        {L"alt+Tab", VK_TAB, true},
        {L"super+r", 'R', true},  // only the Windows key of a combination is taken
        {L"ctrl+Escape", VK_CONTROL, true},
        {L"XF86AudioPlay", VK_MEDIA_PLAY_PAUSE, true},
        {L"XF86AudioRaiseVolume", VK_VOLUME_UP, true},
    };
    for (const Case& c : cases) {
        const std::vector<unsigned> seen = press(probe, c.keys);
        EXPECT_EQ(contains(seen, c.vk), c.arrives)
            << std::string(c.keys, c.keys + wcslen(c.keys)) << " vk " << c.vk;
    }
    guard.stop();
}

TEST_F(KeyGuardTest, InjectedKeysPass) {
    KeyGuardWin32 guard;
    guard.start();
    probe.focus();
    Sleep(50);
    probe.clear();
    INPUT in[4]{};
    const WORD keys[4] = {VK_LWIN, VK_LWIN, kMarker, kMarker};
    for (int i = 0; i < 4; ++i) {
        in[i].type = INPUT_KEYBOARD;
        in[i].ki.wVk = keys[i];
        in[i].ki.dwFlags = i % 2 ? KEYEVENTF_KEYUP : 0;
    }
    ASSERT_EQ(SendInput(4, in, sizeof(INPUT)), 4u);
    ASSERT_TRUE(probe.waitForMarker());
    EXPECT_TRUE(probe.saw(VK_LWIN));
}

TEST_F(KeyGuardTest, APhysicalWindowsKeyIsSwallowedWhileTheStartingThreadIsBlocked) {
    KeyGuardWin32 guard;
    guard.start();
    probe.focus();
    Sleep(50);
    probe.clear();
    // The key comes while this thread, the one that started the guard, pumps nothing.
    ASSERT_TRUE(xdotool(L"sleep 0.5 key super F9"));
    Sleep(5000);
    ASSERT_TRUE(probe.waitForMarker());
    EXPECT_FALSE(probe.saw(VK_LWIN));
}

TEST_F(KeyGuardTest, AfterTwoStartsAndOneStopTheHookIsNoLongerCalled) {
    KeyGuardWin32 guard;
    guard.start();
    guard.start();
    EXPECT_EQ(guard.armCount(), 2u);
    press(probe, L"a");
    const std::uint64_t before = KeyGuardWin32::hookCalls();
    EXPECT_GT(before, 0u);
    guard.stop();
    EXPECT_FALSE(guard.running());
    const std::vector<unsigned> seen = press(probe, L"super");
    EXPECT_TRUE(contains(seen, VK_LWIN));
    EXPECT_EQ(KeyGuardWin32::hookCalls(), before);
}

TEST_F(KeyGuardTest, ThePeriodicReArmKeepsTheGuardOn) {
    KeyGuardWin32 guard(100);
    guard.start();
    for (int i = 0; i < 200 && guard.armCount() < 4; ++i) Sleep(10);
    EXPECT_GE(guard.armCount(), 4u);
    EXPECT_FALSE(contains(press(probe, L"super"), VK_LWIN));
    guard.stop();
    const unsigned arms = guard.armCount();
    Sleep(300);
    EXPECT_EQ(guard.armCount(), arms);  // no re-arm once stopped
}

TEST(AccessibilityHotkeys, AreSwitchedOffWhileGuardedAndTheUsersOwnSettingsComeBack) {
    RecordingParameters p;
    const DWORD sticky = p.sticky, filter = p.filter, toggle = p.toggle;
    {
        KeyGuardWin32 guard(KeyGuardWin32::kRearmMs, p);
        guard.start();
        EXPECT_EQ(p.sticky, sticky & ~SKF_HOTKEYACTIVE);
        EXPECT_EQ(p.filter, filter & ~FKF_HOTKEYACTIVE);
        EXPECT_EQ(p.toggle, toggle & ~TKF_HOTKEYACTIVE);
        EXPECT_EQ(p.filterWait, 1000u);  // only the flags change
        guard.start();                   // a re-arm keeps the settings first found
        guard.stop();
        EXPECT_EQ(p.sticky, sticky);
        EXPECT_EQ(p.filter, filter);
        EXPECT_EQ(p.toggle, toggle);
        const size_t calls = p.calls.size();
        guard.stop();  // nothing more to restore
        EXPECT_EQ(p.calls.size(), calls);
    }
    // Never written to the user's profile nor broadcast.
    for (const auto& call : p.calls) EXPECT_EQ(call.second, 0u) << call.first;
}

TEST(AccessibilityHotkeys, UnreadableSettingsAreLeftAlone) {
    struct Refusing final : SystemParametersWin32 {
        bool systemParametersInfo(unsigned action, unsigned, void*, unsigned) override {
            ++calls;
            (void)action;
            return false;
        }
        int calls = 0;
    } refusing;
    AccessibilityHotkeysWin32 a11y(refusing);
    a11y.switchOff();
    EXPECT_FALSE(a11y.off());
    a11y.restore();
    EXPECT_EQ(refusing.calls, 1);
}

}  // namespace
