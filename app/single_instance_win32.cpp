#include "single_instance_win32.h"

#include <windows.h>

namespace quillarene {

bool singleInstanceGuardWin32(const std::wstring& mutexName, const std::wstring& windowTitle) {
    // Not closed on purpose: the mutex must be held until the process exits.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, mutexName.c_str());
    const DWORD error = GetLastError();
    if (mutex == nullptr) {
        return false;
    }
    if (error == ERROR_ALREADY_EXISTS) {
        if (HWND window = FindWindowW(nullptr, windowTitle.c_str())) {
            ShowWindow(window, SW_SHOW);
            SetForegroundWindow(window);
        }
        return false;
    }
    return true;
}

}  // namespace quillarene
