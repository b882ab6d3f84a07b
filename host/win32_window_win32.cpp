#include "win32_window_win32.h"

#include <utility>

namespace quillarene {

namespace {

int liveObjects = 0;
bool classRegistered = false;

constexpr DWORD kImmersiveDarkModeAttribute = 20;

void registerClass() {
    if (classRegistered) return;
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = Win32Window::WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(101));
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = kHostWindowClassName;
    RegisterClassW(&windowClass);
    classRegistered = true;
}

void unregisterClassIfUnused() {
    if (liveObjects != 0) return;
    // Fails while a window of the class is still being destroyed; the caller's later check
    // then unregisters it.
    if (UnregisterClassW(kHostWindowClassName, GetModuleHandleW(nullptr))) classRegistered = false;
}

}  // namespace

DarkModeSetter SystemDarkModeSetter() {
    return [](HWND window, BOOL dark) {
        using SetAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
        HMODULE dwm = LoadLibraryW(L"dwmapi.dll");
        if (dwm == nullptr) return;
        if (auto set = reinterpret_cast<SetAttribute>(
                reinterpret_cast<void*>(GetProcAddress(dwm, "DwmSetWindowAttribute"))))
            set(window, kImmersiveDarkModeAttribute, &dark, sizeof dark);
        FreeLibrary(dwm);
    };
}

void ApplySystemTheme(HWND window, const DarkModeSetter& setDarkMode) {
    DWORD light = 0;
    DWORD size = sizeof light;
    if (RegGetValueW(
            HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
            L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) != ERROR_SUCCESS)
        return;
    if (setDarkMode) setDarkMode(window, light == 0 ? TRUE : FALSE);
}

Win32Window::Win32Window(MonitorDpi monitorDpi, DarkModeSetter setDarkMode)
    : monitorDpi_(std::move(monitorDpi)), setDarkMode_(std::move(setDarkMode)) {
    ++liveObjects;
}

Win32Window::~Win32Window() {
    --liveObjects;
    // Virtual calls from here reach this class only; the derived hooks ran in their own
    // destructors.
    Destroy();
}

bool Win32Window::ClassRegistered() { return classRegistered; }

bool Win32Window::Create(const wchar_t* title, int x, int y, int width, int height) {
    Destroy();
    registerClass();
    const POINT origin{x, y};
    HMONITOR monitor = MonitorFromPoint(origin, MONITOR_DEFAULTTONEAREST);
    const UINT dpi = monitorDpi_ ? monitorDpi_(monitor) : 96;
    const double scale = dpi / 96.0;
    HWND window = CreateWindowExW(0, kHostWindowClassName, title, WS_OVERLAPPEDWINDOW,
                                  static_cast<int>(x * scale), static_cast<int>(y * scale),
                                  static_cast<int>(width * scale), static_cast<int>(height * scale),
                                  nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (window == nullptr) return false;
    ApplySystemTheme(window, setDarkMode_);
    return OnCreated();
}

bool Win32Window::Show() { return ShowWindow(window_, SW_SHOWNORMAL) != FALSE; }

void Win32Window::Destroy() {
    OnDestroyed();
    if (window_ != nullptr) {
        HWND window = std::exchange(window_, nullptr);
        DestroyWindow(window);
    }
    unregisterClassIfUnused();
}

void Win32Window::EmbedContent(HWND child) {
    child_ = child;
    SetParent(child, window_);
    const RECT client = ClientArea();
    MoveWindow(child, client.left, client.top, client.right - client.left,
               client.bottom - client.top, TRUE);
    SetFocus(child);
}

RECT Win32Window::ClientArea() const {
    RECT client{};
    GetClientRect(window_, &client);
    return client;
}

void Win32Window::SetQuitOnClose(bool quitOnClose) { quitOnClose_ = quitOnClose; }

LRESULT CALLBACK Win32Window::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        if (HMODULE user32 = LoadLibraryW(L"User32.dll")) {
            using EnableScaling = BOOL(WINAPI*)(HWND);
            if (auto enable = reinterpret_cast<EnableScaling>(
                    reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling"))))
                enable(window);
            FreeLibrary(user32);
        }
        if (self != nullptr) self->window_ = window;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        return self->HandleMessage(window, message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
            // The native window is going: nothing may call back into this object any more.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            window_ = nullptr;
            Destroy();
            if (quitOnClose_) PostQuitMessage(0);
            return 0;
        case WM_SIZE: {
            if (child_ != nullptr) {
                const RECT client = ClientArea();
                MoveWindow(child_, client.left, client.top, client.right - client.left,
                           client.bottom - client.top, TRUE);
            }
            return 0;
        }
        case WM_ACTIVATE:
            if (child_ != nullptr) SetFocus(child_);
            return 0;
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_DWMCOLORIZATIONCOLORCHANGED:
            ApplySystemTheme(window, setDarkMode_);
            return 0;
        default:
            return DefWindowProcW(window_, message, wParam, lParam);
    }
}

bool Win32Window::OnCreated() { return true; }

void Win32Window::OnDestroyed() {}

}  // namespace quillarene
