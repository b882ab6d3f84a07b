#include "host_calls_win32.h"

#include <windows.h>

#include <objbase.h>

#include <io.h>
#include <cstdio>
#include <iostream>

#include "host_text_win32.h"
#include "splash_win32.h"
#include "system_theme_win32.h"

namespace quillarene {

bool HostCallsWin32::attachParentConsole() { return AttachConsole(ATTACH_PARENT_PROCESS); }

bool HostCallsWin32::debuggerPresent() { return IsDebuggerPresent(); }

void HostCallsWin32::attachDebugConsole() {
    if (!AllocConsole()) return;
    FILE* stream = nullptr;
    if (freopen_s(&stream, "CONOUT$", "w", stdout) != 0) _dup2(_fileno(stdout), 1);
    if (freopen_s(&stream, "CONOUT$", "w", stderr) != 0) _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
}

bool HostCallsWin32::shouldShowSplash() { return ShouldShowSplash(commandLine_); }

void HostCallsWin32::startSplash() { StartSplash(static_cast<HINSTANCE>(instance_)); }

void HostCallsWin32::closeSplash() { CloseSplash(); }

void HostCallsWin32::initCom() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

void HostCallsWin32::uninitCom() { CoUninitialize(); }

std::vector<std::string> HostCallsWin32::arguments() { return CommandLineToUtf8Args(); }

void HostCallsWin32::followSystemTheme(std::uintptr_t window) {
    const HWND handle = reinterpret_cast<HWND>(window);
    ApplySystemTheme(handle);
    FollowSystemTheme(handle);
}

}  // namespace quillarene
