/*
 * Carries the screen guard's desktop calls over to user32 and keeps no state of its own. Integer
 * handles become HWNDs, and edge rectangles become a position with width and height. Failed reads
 * come back as nullopt and a failed window creation as 0, while calls that only act on a window
 * drop their result.
 */
#include "features/kiosk/screen_guard_win32.h"

#include <windows.h>

namespace quillarene {
namespace {

// The special values pass through unchanged: -1 becomes HWND_TOPMOST, and 0 becomes null, which is
// HWND_TOP when positioning and the start of the list when searching.
HWND hwnd(WindowHandle w) { return reinterpret_cast<HWND>(w); }

RectI rectOf(const RECT& r) { return RectI{r.left, r.top, r.right, r.bottom}; }

std::optional<RectI> monitorRect(HMONITOR monitor) {
    if (monitor == nullptr) return std::nullopt;
    MONITORINFO info{};
    // GetMonitorInfoW fails unless the size is filled in beforehand.
    info.cbSize = sizeof(MONITORINFO);  // 40
    if (!GetMonitorInfoW(monitor, &info)) return std::nullopt;
    return rectOf(info.rcMonitor);
}

BOOL CALLBACK collectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    if (const std::optional<RectI> r = monitorRect(monitor))
        reinterpret_cast<std::vector<RectI>*>(data)->push_back(*r);
    // TRUE keeps the enumeration going, also past a monitor that could not be read.
    return TRUE;
}

}  // namespace

WindowHandle DesktopCallsWin32::findWindowAfter(const std::wstring& className, WindowHandle after) {
    return reinterpret_cast<WindowHandle>(
        FindWindowExW(nullptr, hwnd(after), className.c_str(), nullptr));
}

bool DesktopCallsWin32::isVisible(WindowHandle window) {
    // Tells only whether the window is shown; one wholly hidden behind others still counts as
    // visible.
    return IsWindowVisible(hwnd(window)) != FALSE;
}

void DesktopCallsWin32::showWindow(WindowHandle window, int command) {
    ShowWindow(hwnd(window), command);
}

std::optional<RectI> DesktopCallsWin32::windowRect(WindowHandle window) {
    RECT r;
    if (!GetWindowRect(hwnd(window), &r)) return std::nullopt;
    return rectOf(r);
}

std::optional<RectI> DesktopCallsWin32::monitorOf(WindowHandle window) {
    return monitorRect(MonitorFromWindow(hwnd(window), MONITOR_DEFAULTTONEAREST));
}

std::vector<RectI> DesktopCallsWin32::monitors() {
    std::vector<RectI> found;
    // The enumeration finishes before the call returns, so passing the address of a local vector
    // is sound.
    EnumDisplayMonitors(nullptr, nullptr, collectMonitor, reinterpret_cast<LPARAM>(&found));
    return found;
}

void DesktopCallsWin32::setStyle(WindowHandle window, std::uint32_t style) {
    SetWindowLongPtrW(hwnd(window), GWL_STYLE, static_cast<LONG_PTR>(style));
}

void DesktopCallsWin32::setPosition(WindowHandle window, WindowHandle insertAfter,
                                    const RectI& rect, std::uint32_t flags) {
    // A monitor left of the primary one, from -1920 to 0, gives x -1920 and width 1920.
    SetWindowPos(hwnd(window), hwnd(insertAfter), static_cast<int>(rect.left),
                 static_cast<int>(rect.top), static_cast<int>(rect.right - rect.left),
                 static_cast<int>(rect.bottom - rect.top), flags);
}

WindowHandle DesktopCallsWin32::createCover(std::uint32_t exStyle, std::uint32_t style,
                                            const RectI& rect) {
    return reinterpret_cast<WindowHandle>(CreateWindowExW(
        exStyle, L"STATIC", L"", style, static_cast<int>(rect.left), static_cast<int>(rect.top),
        static_cast<int>(rect.right - rect.left), static_cast<int>(rect.bottom - rect.top), nullptr,
        nullptr, GetModuleHandleW(nullptr), nullptr));
}

// Windows destroys a window only from the thread that created it, so passes and disable must run
// on the same thread.
void DesktopCallsWin32::destroyWindow(WindowHandle window) { DestroyWindow(hwnd(window)); }

}  // namespace quillarene
