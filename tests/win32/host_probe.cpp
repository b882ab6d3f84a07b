// The Windows start over a stand-in agent, for the host tests.
//
//   host_probe [--fail] [--frame-event=NAME] [--entered-event=NAME] [--splash-delay=MS]
//              [--splash-ended-event=NAME]
//
// --fail: the agent ends at once with 1, without a window. --frame-event: the first frame
// waits for that event (otherwise it comes at once). --entered-event: set as the entry point
// starts. --splash-delay: the splash thread waits that long before making its window.
// --splash-ended-event: set as the splash thread ends.
// --args-file=PATH: the agent writes the arguments it got there, one a line.
#include <windows.h>

#include <memory>
#include <string>
#include <thread>

#include "host_calls_win32.h"
#include "host_probe.h"
#include "splash_win32.h"

namespace {

using namespace quillarene;

std::wstring option(const wchar_t* commandLine, const std::wstring& name) {
    const std::wstring line(commandLine);
    const std::wstring key = L"--" + name + L"=";
    const size_t at = line.find(key);
    if (at == std::wstring::npos) return {};
    const size_t start = at + key.size();
    const size_t end = line.find(L' ', start);
    return line.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

HANDLE openEvent(const std::wstring& name) {
    return name.empty() ? nullptr
                        : OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, name.c_str());
}

std::function<void()> firstFrameOf;

LRESULT CALLBACK mainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == HOST_PROBE_FRAME_MESSAGE) {
        // As the agent's window does: shown with its first frame, which closes the splash.
        ShowWindow(window, SW_SHOWNORMAL);
        if (auto first = std::move(firstFrameOf)) first();
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The agent: a hidden window, drawn once the frame event is set, run until it is closed.
int runAgent(const std::vector<std::string>& args, std::function<void()> firstFrame,
             std::function<void(std::uintptr_t)> windowCreated, bool fail, HANDLE frameEvent,
             const std::wstring& argsFile) {
    if (!argsFile.empty()) {
        std::string lines;
        for (const std::string& arg : args) lines += arg + "\n";
        HANDLE file = CreateFileW(argsFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        WriteFile(file, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
        CloseHandle(file);
    }
    if (fail) return 1;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = mainProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kProbeMainClassName;
    RegisterClassW(&windowClass);
    HWND main =
        CreateWindowExW(0, kProbeMainClassName, L"Quillarene Agent", WS_OVERLAPPEDWINDOW, 10, 10,
                        1280, 720, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (main == nullptr) return 1;
    windowCreated(reinterpret_cast<std::uintptr_t>(main));
    firstFrameOf = std::move(firstFrame);
    std::thread([main, frameEvent] {
        if (frameEvent != nullptr) WaitForSingleObject(frameEvent, 60'000);
        PostMessageW(main, HOST_PROBE_FRAME_MESSAGE, 0, 0);
    }).detach();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    if (HANDLE entered = openEvent(option(commandLine, L"entered-event"))) SetEvent(entered);
    const std::wstring delay = option(commandLine, L"splash-delay");
    HANDLE ended = openEvent(option(commandLine, L"splash-ended-event"));
    SplashSeams seams;
    if (!delay.empty()) {
        const DWORD ms = static_cast<DWORD>(std::stoul(delay));
        seams.beforeWindow = [ms] { Sleep(ms); };
    }
    if (ended != nullptr) seams.threadEnded = [ended] { SetEvent(ended); };
    SetSplashSeams(std::move(seams));

    const bool fail = std::wstring(commandLine).find(L"--fail") != std::wstring::npos;
    HANDLE frameEvent = openEvent(option(commandLine, L"frame-event"));
    const std::wstring argsFile = option(commandLine, L"args-file");
    HostCallsWin32 calls(instance, commandLine);
    return runWindowsHost(
        calls, [&](const std::vector<std::string>& args, std::function<void()> firstFrame,
                   std::function<void(std::uintptr_t)> windowCreated) {
            return runAgent(args, std::move(firstFrame), std::move(windowCreated), fail, frameEvent,
                            argsFile);
        });
}
