// The keyboard hook under wine: 400 physical Windows-key presses from xdotool (key down and
// up each reach the hook) while a focused window on another thread waits for them. Prints
// the hook callback's median and p99 time from entry to decision (QueryPerformanceCounter),
// and the p99 time from the key press (the event's own time stamp) to the decision, in the
// milliseconds that the stamp counts. The floor beside it: the same press-to-arrival time of
// a plain key at the window, which every key pays without any hook work.
//
//   built by the Win32 lane; run with: bash scripts/test-win32 --bench key_hook_bench
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "features/kiosk/key_guard_win32.h"

namespace {

using quillarene::KeyGuardWin32;
using quillarene::KeyHookSampleWin32;

constexpr int kPresses = 400;
constexpr int kCapacity = 4 * kPresses + 64;

KeyHookSampleWin32 samples[kCapacity];
std::atomic<int> count{0};

void tap(const KeyHookSampleWin32& s) {
    const int i = count.fetch_add(1);
    if (i < kCapacity) samples[i] = s;
}

std::atomic<int> plainArrivals{0};
std::vector<long long> plainDelays;  // written by the window thread only

LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_KEYDOWN && wp == 'A') {
        plainDelays.push_back(static_cast<long long>(GetTickCount()) - GetMessageTime());
        plainArrivals.fetch_add(1);
        return 0;
    }
    if (m == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

// Wine runs a Unix program without a process handle to wait on: callers wait for its keys.
bool run(const std::wstring& args) {
    std::wstring line = L"Z:\\usr\\bin\\xdotool " + args;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        return false;
    if (pi.hThread) CloseHandle(pi.hThread);
    if (pi.hProcess) CloseHandle(pi.hProcess);
    return true;
}

bool waitFor(const std::atomic<int>& counter, int target, int ms) {
    for (int waited = 0; waited < ms && counter.load() < target; waited += 10) Sleep(10);
    return counter.load() >= target;
}

std::wstring repeated(const wchar_t* key, int n) {
    std::wstring s = L"key --delay 12";
    for (int i = 0; i < n; ++i) s += std::wstring(L" ") + key;
    return s;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5));
    return v[i];
}

}  // namespace

int main() {
    HWND window = nullptr;
    std::atomic<bool> ready{false};
    std::thread ui([&] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuillareneHookBench";
        RegisterClassW(&wc);
        window =
            CreateWindowExW(0, wc.lpszClassName, L"hook bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                            100, 100, 400, 300, nullptr, nullptr, wc.hInstance, nullptr);
        SetForegroundWindow(window);
        SetFocus(window);
        ready = true;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    });
    while (!ready) Sleep(5);
    if (!run(L"mousemove 300 250")) {
        std::fprintf(stderr, "key_hook_bench: xdotool cannot be started\n");
        return 1;
    }

    Sleep(500);
    // The floor: plain keys, no hook.
    run(repeated(L"a", 100));
    waitFor(plainArrivals, 100, 30000);

    KeyGuardWin32::setSampleTap(tap);
    KeyGuardWin32 guard;
    guard.start();
    // Down and up of every press reach the hook.
    for (int done = 0; done < kPresses; done += 100) {
        run(repeated(L"super", 100));
        waitFor(count, 2 * (done + 100), 30000);
    }
    guard.stop();

    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> callbackUs, pressMs;
    const int n = std::min(count.load(), kCapacity);
    for (int i = 0; i < n; ++i) {
        const KeyHookSampleWin32& s = samples[i];
        if (!s.swallowed) continue;
        callbackUs.push_back(1e6 * double(s.decidedTicks - s.enteredTicks) /
                             double(frequency.QuadPart));
        pressMs.push_back(double(static_cast<std::uint32_t>(s.decidedTickCount) - s.eventTime));
    }
    std::vector<double> floorMs(plainDelays.begin(), plainDelays.end());

    std::printf("key_hook_bench: %zu swallowed events of %d presses\n", callbackUs.size(),
                kPresses);
    std::printf("  hook callback, entry to decision: median %.1f us, p99 %.1f us (limit 1000 us)\n",
                percentile(callbackUs, 0.5), percentile(callbackUs, 0.99));
    std::printf("  key press to swallow decision:    median %.0f ms, p99 %.0f ms\n",
                percentile(pressMs, 0.5), percentile(pressMs, 0.99));
    std::printf("  floor, plain key press to window: median %.0f ms, p99 %.0f ms (%zu keys)\n",
                percentile(floorMs, 0.5), percentile(floorMs, 0.99), floorMs.size());
    PostMessageW(window, WM_CLOSE, 0, 0);
    ui.join();
    const bool ok = !callbackUs.empty() && percentile(callbackUs, 0.5) < 1000.0;
    return ok ? 0 : 1;
}
