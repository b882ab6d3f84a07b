// The lock screen's window takes the foreground and the keyboard back from a window of another
// thread that holds them.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>

#include "features/kiosk/foreground_win32.h"

namespace quillarene {
namespace {

HWND makeWindow(const wchar_t* title) {
    static const wchar_t* kClass = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"QuillareneForegroundProbe";
        RegisterClassW(&windowClass);
        return windowClass.lpszClassName;
    }();
    HWND window = CreateWindowExW(0, kClass, title, WS_OVERLAPPEDWINDOW, 40, 40, 400, 300, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    return window;
}

// Runs this thread's messages until done holds, for at most 10 s.
bool pumpUntil(const std::function<bool()>& done) {
    const ULONGLONG end = GetTickCount64() + 10000;
    MSG message;
    while (!done()) {
        if (GetTickCount64() > end) return false;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        Sleep(5);
    }
    return true;
}

// A window of its own thread, in front until the thread ends.
class OtherThreadsWindow {
public:
    OtherThreadsWindow() {
        thread_ = std::thread([this] {
            HWND window = makeWindow(L"In front");
            SetForegroundWindow(window);
            window_ = window;
            MSG message;
            while (!quit_) {
                while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
                Sleep(5);
            }
            DestroyWindow(window);
        });
        while (window_ == nullptr) Sleep(5);
    }
    ~OtherThreadsWindow() {
        quit_ = true;
        thread_.join();
    }
    HWND window() const { return window_; }

private:
    std::atomic<HWND> window_{nullptr};
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

// A window of its own thread in front, whose thread stops running its messages on stall() (as a
// hung game's does) until release() or 5 s have passed.
class StallingThreadsWindow {
public:
    StallingThreadsWindow() {
        thread_ = std::thread([this] {
            HWND window = makeWindow(L"Stops answering");
            SetForegroundWindow(window);
            window_ = window;
            MSG message;
            while (!stall_) {
                while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
                Sleep(5);
            }
            stalled_ = true;
            WaitForSingleObject(release_, 5000);
            while (!quit_) {
                while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
                Sleep(5);
            }
            DestroyWindow(window);
        });
        while (window_ == nullptr) Sleep(5);
        threadId_ = GetWindowThreadProcessId(window_, nullptr);
    }
    ~StallingThreadsWindow() {
        release();
        quit_ = true;
        thread_.join();
        CloseHandle(release_);
    }
    HWND window() const { return window_; }
    DWORD threadId() const { return threadId_; }
    void stall() {
        stall_ = true;
        while (!stalled_) Sleep(5);
    }
    void release() { SetEvent(release_); }

private:
    HANDLE release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<HWND> window_{nullptr};
    DWORD threadId_ = 0;
    std::atomic<bool> stall_{false};
    std::atomic<bool> stalled_{false};
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

TEST(Foreground, TheWindowTakesTheForegroundAndTheKeyboardFromAnotherThreadsWindow) {
    HWND ours = makeWindow(L"Quillarene Agent");
    {
        OtherThreadsWindow other;
        ASSERT_TRUE(pumpUntil([&] { return GetForegroundWindow() == other.window(); }))
            << "the other window is not in front";

        EXPECT_TRUE(takeForegroundWin32(reinterpret_cast<std::intptr_t>(ours)));
        EXPECT_EQ(GetForegroundWindow(), ours);
        EXPECT_EQ(GetActiveWindow(), ours);
        EXPECT_EQ(GetFocus(), ours);
        // It stays there once the messages of the change have run.
        pumpUntil([] { return !GetQueueStatus(QS_ALLINPUT); });
        EXPECT_EQ(GetForegroundWindow(), ours);
        // Already in front: nothing to take.
        EXPECT_TRUE(takeForegroundWin32(reinterpret_cast<std::intptr_t>(ours)));
    }
    DestroyWindow(ours);
}

TEST(Foreground, AWindowThatStopsAnsweringDoesNotHoldTheTake) {
    HWND ours = makeWindow(L"Quillarene Agent");
    {
        StallingThreadsWindow other;
        ASSERT_TRUE(pumpUntil([&] { return GetForegroundWindow() == other.window(); }))
            << "the other window is not in front";
        other.stall();

        const ULONGLONG start = GetTickCount64();
        const bool taken = takeForegroundWin32(reinterpret_cast<std::intptr_t>(ours));
        const ULONGLONG took = GetTickCount64() - start;
        // Still attached, this thread's input would wait on the stalled one's: a detach that
        // succeeds here means the take left the two joined.
        const bool stillAttached = AttachThreadInput(GetCurrentThreadId(), other.threadId(), FALSE);
        const bool inFront = GetForegroundWindow() == ours;
        other.release();

        EXPECT_LT(took, 1000u) << "the take waited on the window that stopped answering";
        EXPECT_FALSE(stillAttached);
        // Without the stalled thread's answer the window still comes to the front here.
        EXPECT_TRUE(taken);
        EXPECT_TRUE(inFront);
    }
    DestroyWindow(ours);
}

TEST(Foreground, NoWindowNoForeground) {
    EXPECT_FALSE(takeForegroundWin32(0));
    HWND gone = makeWindow(L"Gone");
    DestroyWindow(gone);
    EXPECT_FALSE(takeForegroundWin32(reinterpret_cast<std::intptr_t>(gone)));
}

}  // namespace
}  // namespace quillarene
