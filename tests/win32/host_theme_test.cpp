// The agent window's title bar and the user's app theme.
#include "system_theme_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using quillarene::ApplySystemTheme;
using quillarene::FollowSystemTheme;

struct DarkModeCall {
    HWND window;
    BOOL dark;
};

quillarene::DarkModeSetter recordInto(std::vector<DarkModeCall>& calls) {
    return [&calls](HWND window, BOOL dark) { calls.push_back({window, dark}); };
}

// A top-level window as the agent's Qt window stands.
class TopWindow {
public:
    TopWindow() {
        static const wchar_t* className = [] {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = DefWindowProcW;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = L"QuillareneThemeTestWindow";
            RegisterClassW(&windowClass);
            return windowClass.lpszClassName;
        }();
        window_ =
            CreateWindowExW(0, className, L"Quillarene host theme test", WS_OVERLAPPEDWINDOW, 10,
                            10, 320, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~TopWindow() { DestroyWindow(window_); }
    HWND handle() const { return window_; }

private:
    HWND window_ = nullptr;
};

// The theme value of the current user, restored after the test.
class ThemeValue {
public:
    ThemeValue() {
        DWORD value = 0;
        DWORD size = sizeof value;
        if (RegGetValueW(HKEY_CURRENT_USER, kKey, kName, RRF_RT_REG_DWORD, nullptr, &value,
                         &size) == ERROR_SUCCESS)
            old_ = value;
    }
    ~ThemeValue() { set(old_); }
    void set(std::optional<DWORD> value) {
        if (value)
            RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kName, REG_DWORD, &*value, sizeof(DWORD));
        else
            RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, kName);
    }

private:
    static constexpr const wchar_t* kKey =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    static constexpr const wchar_t* kName = L"AppsUseLightTheme";
    std::optional<DWORD> old_;
};

TEST(HostTheme, TitleBarFollowsTheAppTheme) {
    ThemeValue theme;
    struct Case {
        std::optional<DWORD> light;
        std::optional<BOOL> dark;
    };
    const Case cases[] = {{std::nullopt, std::nullopt}, {1, FALSE}, {0, TRUE}};
    for (const Case& c : cases) {
        theme.set(c.light);
        std::vector<DarkModeCall> calls;
        TopWindow window;
        ASSERT_NE(window.handle(), nullptr);
        ApplySystemTheme(window.handle(), recordInto(calls));
        if (!c.dark) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].window, window.handle());
        EXPECT_EQ(calls[0].dark, *c.dark);
    }
    // A change of the Windows colours applies the theme again.
    theme.set(1);
    std::vector<DarkModeCall> calls;
    TopWindow window;
    ApplySystemTheme(window.handle(), recordInto(calls));
    ASSERT_TRUE(FollowSystemTheme(window.handle(), recordInto(calls)));
    theme.set(0);
    SendMessageW(window.handle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].dark, TRUE);
}

}  // namespace
