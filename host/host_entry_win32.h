#pragma once

#include <windows.h>

#include "engine_window_win32.h"

namespace quillarene {

// A console of its own for a debugged start without a parent console.
void AttachDebugConsole(EngineLibrary& library);

// The body of wWinMain: splash decision, COM, project, hidden main window, message loop.
// Returns 0 after the loop ends, 1 when the main window cannot be created.
int RunHost(HINSTANCE instance, const wchar_t* commandLine, EngineLibrary& library,
            const NativePlugins& plugins, const std::wstring& assetsName);

}  // namespace quillarene
