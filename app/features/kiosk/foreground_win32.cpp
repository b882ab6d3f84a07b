#include "features/kiosk/foreground_win32.h"

#include <windows.h>

namespace quillarene {

bool takeForegroundWin32(std::intptr_t handle) {
    const HWND window = reinterpret_cast<HWND>(handle);
    if (window == nullptr || !IsWindow(window)) return false;
    const HWND holder = GetForegroundWindow();
    if (holder == window) return true;
    const DWORD own = GetCurrentThreadId();
    const DWORD holding = holder != nullptr ? GetWindowThreadProcessId(holder, nullptr) : 0;
    const bool attached = holding != 0 && holding != own && AttachThreadInput(own, holding, TRUE);
    BringWindowToTop(window);
    SetForegroundWindow(window);
    SetActiveWindow(window);
    SetFocus(window);
    if (attached) {
        AttachThreadInput(own, holding, FALSE);
        // Some systems (wine) leave the foreground with the input this thread just left; the
        // window is in front now, so it may take it again.
        if (GetForegroundWindow() != window) {
            SetForegroundWindow(window);
            SetFocus(window);
        }
    }
    return GetForegroundWindow() == window;
}

}  // namespace quillarene
