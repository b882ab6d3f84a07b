#include "win32_window_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using quillarene::Win32Window;

struct DarkModeCall {
    HWND window;
    BOOL dark;
};

class TestWindow : public Win32Window {
public:
    explicit TestWindow(UINT dpi, std::vector<DarkModeCall>* calls = nullptr)
        : Win32Window([dpi](HMONITOR) { return dpi; },
                      [calls](HWND window, BOOL dark) {
                          if (calls) calls->push_back({window, dark});
                      }) {}
    int created = 0;
    int destroyed = 0;

protected:
    bool OnCreated() override {
        ++created;
        return Win32Window::OnCreated();
    }
    void OnDestroyed() override { ++destroyed; }
};

HWND makeChild() {
    static const wchar_t* className = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"QuillareneHostTestChild";
        RegisterClassW(&windowClass);
        return windowClass.lpszClassName;
    }();
    return CreateWindowExW(0, className, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

int quitMessages() {
    int quits = 0;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        if (message.message == WM_QUIT) ++quits;
    return quits;
}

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

TEST(HostWindow, CreatesAtTheMonitorScale) {
    struct Case {
        UINT dpi;
        RECT expected;  // left, top, right, bottom
    };
    const Case cases[] = {
        {96, {10, 10, 1290, 730}},
        {144, {15, 15, 1935, 1095}},
        {120, {12, 12, 1612, 912}},
    };
    for (const Case& c : cases) {
        TestWindow window(c.dpi);
        ASSERT_TRUE(window.Create(L"Quillarene host scale test", 10, 10, 1280, 720));
        RECT rect;
        GetWindowRect(window.handle(), &rect);
        EXPECT_EQ(rect.left, c.expected.left) << c.dpi;
        EXPECT_EQ(rect.top, c.expected.top) << c.dpi;
        EXPECT_EQ(rect.right - rect.left, c.expected.right - c.expected.left) << c.dpi;
        EXPECT_EQ(rect.bottom - rect.top, c.expected.bottom - c.expected.top) << c.dpi;
        EXPECT_FALSE(IsWindowVisible(window.handle())) << "created hidden";
        EXPECT_EQ(window.created, 1);
        wchar_t className[64];
        GetClassNameW(window.handle(), className, 64);
        EXPECT_STREQ(className, quillarene::kHostWindowClassName);
    }
}

TEST(HostWindow, ShowReportsTheEarlierVisibility) {
    TestWindow window(96);
    ASSERT_TRUE(window.Create(L"Quillarene host show test", 10, 10, 320, 200));
    EXPECT_FALSE(window.Show());
    EXPECT_TRUE(IsWindowVisible(window.handle()));
    EXPECT_TRUE(window.Show());
}

TEST(HostWindow, TitleBarFollowsTheAppTheme) {
    ThemeValue theme;
    struct Case {
        std::optional<DWORD> light;
        std::optional<BOOL> dark;
    };
    const Case cases[] = {{std::nullopt, std::nullopt}, {1, FALSE}, {0, TRUE}};
    for (const Case& c : cases) {
        theme.set(c.light);
        std::vector<DarkModeCall> calls;
        TestWindow window(96, &calls);
        ASSERT_TRUE(window.Create(L"Quillarene host theme test", 10, 10, 320, 200));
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
    TestWindow window(96, &calls);
    ASSERT_TRUE(window.Create(L"Quillarene host theme test", 10, 10, 320, 200));
    theme.set(0);
    SendMessageW(window.handle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].dark, TRUE);
}

TEST(HostWindow, ChildFillsTheClientAreaAndTakesTheFocus) {
    TestWindow window(96);
    ASSERT_TRUE(window.Create(L"Quillarene host child test", 10, 10, 640, 480));
    window.Show();
    HWND child = makeChild();
    SetWindowLongPtrW(child, GWL_STYLE, WS_CHILD | WS_VISIBLE);
    window.EmbedContent(child);
    EXPECT_EQ(GetParent(child), window.handle());
    EXPECT_EQ(GetFocus(), child);

    for (const SIZE size : {SIZE{800, 600}, SIZE{333, 222}}) {
        SetWindowPos(window.handle(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        RECT client;
        GetClientRect(window.handle(), &client);
        RECT childRect;
        GetWindowRect(child, &childRect);
        MapWindowPoints(HWND_DESKTOP, window.handle(), reinterpret_cast<POINT*>(&childRect), 2);
        EXPECT_EQ(childRect.left, client.left);
        EXPECT_EQ(childRect.top, client.top);
        EXPECT_EQ(childRect.right, client.right);
        EXPECT_EQ(childRect.bottom, client.bottom);
    }

    SetFocus(nullptr);
    SendMessageW(window.handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(GetFocus(), child);
}

TEST(HostWindow, QuitOnCloseEndsTheLoopOnce) {
    quitMessages();
    for (const bool quit : {true, false}) {
        TestWindow window(96);
        ASSERT_TRUE(window.Create(L"Quillarene host quit test", 10, 10, 320, 200));
        window.SetQuitOnClose(quit);
        const int hooks = window.destroyed;  // Create clears any earlier window through it
        DestroyWindow(window.handle());
        EXPECT_EQ(window.handle(), nullptr);
        EXPECT_EQ(window.destroyed, hooks + 1);
        window.Destroy();  // as the destructor does: the hook again, no second quit
        EXPECT_EQ(quitMessages(), quit ? 1 : 0) << quit;
    }
}

TEST(HostWindow, ClassLivesAsLongAsAnObject) {
    WNDCLASSW info;
    {
        TestWindow window(96);
        ASSERT_TRUE(window.Create(L"Quillarene host class test", 10, 10, 320, 200));
        DestroyWindow(window.handle());
        EXPECT_TRUE(Win32Window::ClassRegistered());
        EXPECT_TRUE(
            GetClassInfoW(GetModuleHandleW(nullptr), quillarene::kHostWindowClassName, &info));
        TestWindow second(96);
        ASSERT_TRUE(second.Create(L"Quillarene host class test", 10, 10, 320, 200));
    }
    EXPECT_FALSE(Win32Window::ClassRegistered());
    EXPECT_FALSE(GetClassInfoW(GetModuleHandleW(nullptr), quillarene::kHostWindowClassName, &info));
    // Registered again by the next window.
    TestWindow again(96);
    ASSERT_TRUE(again.Create(L"Quillarene host class test", 10, 10, 320, 200));
    EXPECT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), quillarene::kHostWindowClassName, &info));
    EXPECT_NE(info.hIcon, nullptr) << "icon 101 of the executable";
}

TEST(HostWindow, DpiChangeTakesTheSuggestedRectangle) {
    TestWindow window(96);
    ASSERT_TRUE(window.Create(L"Quillarene host dpi test", 10, 10, 320, 200));
    RECT suggested{40, 50, 520, 350};
    SendMessageW(window.handle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                 reinterpret_cast<LPARAM>(&suggested));
    RECT rect;
    GetWindowRect(window.handle(), &rect);
    EXPECT_EQ(rect.left, 40);
    EXPECT_EQ(rect.top, 50);
    EXPECT_EQ(rect.right, 520);
    EXPECT_EQ(rect.bottom, 350);
}

}  // namespace
