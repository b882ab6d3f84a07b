// Stand-in for an agent process in the single-instance tests.
//
//   instance_probe first  <mutex> <title> <ready-event> <stop-event>
//     Creates a hidden top-level window titled <title>, takes the guard, sets <ready-event>,
//     then pumps messages until <stop-event> is set. Exits with kFirstDone plus flags telling
//     whether the window was visible and in the foreground by then.
//   instance_probe second <mutex> <title>
//     Runs the guard and exits with kSecondRefused or kSecondAccepted.
//
// The tests pass their own names so a real agent on the machine is never disturbed.
#include <windows.h>

#include <string>

#include "instance_probe.h"
#include "single_instance_win32.h"

namespace {

// Never outlive a test that crashed before setting the stop event.
constexpr DWORD kMaxLifetimeMs = 60'000;

LRESULT CALLBACK probeWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND createHiddenWindow(const std::wstring& title) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = probeWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"QuillareneInstanceProbe";
    if (!RegisterClassW(&windowClass)) {
        return nullptr;
    }
    // No WS_VISIBLE: only the second instance's guard may show it.
    return CreateWindowExW(0, windowClass.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW,
                           CW_USEDEFAULT, CW_USEDEFAULT, 320, 200, nullptr, nullptr, instance,
                           nullptr);
}

void pumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

unsigned runFirst(const std::wstring& mutexName, const std::wstring& title,
                  const std::wstring& readyName, const std::wstring& stopName) {
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, readyName.c_str());
    HANDLE stop = OpenEventW(SYNCHRONIZE, FALSE, stopName.c_str());
    if (ready == nullptr || stop == nullptr) {
        return instance_probe::kEventFailed;
    }
    HWND window = createHiddenWindow(title);
    if (window == nullptr) {
        return instance_probe::kWindowFailed;
    }
    if (!quillarene::singleInstanceGuardWin32(mutexName, title)) {
        return instance_probe::kFirstRefused;
    }
    SetEvent(ready);

    // The second instance shows this window from its own process, which is delivered here
    // as sent messages: keep the queue moving until the test says stop.
    const ULONGLONG deadline = GetTickCount64() + kMaxLifetimeMs;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            return instance_probe::kNeverStopped;
        }
        const DWORD wait = MsgWaitForMultipleObjects(
            1, &stop, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
        if (wait == WAIT_OBJECT_0) {
            break;
        }
        pumpMessages();
    }
    pumpMessages();

    unsigned result = instance_probe::kFirstDone;
    if (IsWindowVisible(window)) {
        result |= instance_probe::kWindowVisible;
    }
    if (GetForegroundWindow() == window) {
        result |= instance_probe::kWindowForeground;
    }
    DestroyWindow(window);
    return result;
}

unsigned runSecond(const std::wstring& mutexName, const std::wstring& title) {
    return quillarene::singleInstanceGuardWin32(mutexName, title) ? instance_probe::kSecondAccepted
                                                                  : instance_probe::kSecondRefused;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring role = argc > 1 ? argv[1] : L"";
    if (role == L"first" && argc == 6) {
        return static_cast<int>(runFirst(argv[2], argv[3], argv[4], argv[5]));
    }
    if (role == L"second" && argc == 4) {
        return static_cast<int>(runSecond(argv[2], argv[3]));
    }
    return static_cast<int>(instance_probe::kBadArguments);
}
