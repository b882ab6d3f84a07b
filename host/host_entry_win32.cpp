#include "host_entry_win32.h"

#include <objbase.h>

#include <io.h>
#include <cstdio>
#include <iostream>
#include <memory>

#include "host_text_win32.h"
#include "splash_win32.h"

namespace quillarene {

void AttachDebugConsole(EngineLibrary& library) {
    if (!AllocConsole()) return;
    FILE* stream = nullptr;
    if (freopen_s(&stream, "CONOUT$", "w", stdout) != 0) _dup2(_fileno(stdout), 1);
    if (freopen_s(&stream, "CONOUT$", "w", stderr) != 0) _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    library.resyncOutputStreams();
}

int RunHost(HINSTANCE instance, const wchar_t* commandLine, EngineLibrary& library,
            const NativePlugins& plugins, const std::wstring& assetsName) {
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) AttachDebugConsole(library);
    if (ShouldShowSplash(commandLine)) StartSplash(instance);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project = BuildEngineProject(L"data", assetsName, CommandLineToUtf8Args());
    auto window = std::make_unique<EngineWindow>(std::move(project), library, plugins);
    if (!window->Create(L"Quillarene Agent", 10, 10, 1280, 720)) {
        CloseSplash();
        window.reset();
        return 1;
    }
    window->SetQuitOnClose(true);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    CoUninitialize();
    window.reset();
    return 0;
}

}  // namespace quillarene
