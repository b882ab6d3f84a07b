#include "single_instance_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "instance_probe.h"

namespace {

// Generous for wine, which can take a few seconds to start a process on a cold prefix.
constexpr DWORD kProcessTimeoutMs = 30'000;

// Names unique to this run, so neither a real agent nor a parallel test run is touched.
std::wstring uniqueName(const wchar_t* what) {
    static std::atomic<unsigned> counter{0};
    return L"QuillareneTest-" + std::wstring(what) + L"-" + std::to_wstring(GetCurrentProcessId()) +
           L"-" + std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(++counter);
}

std::wstring probePath() {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    std::wstring path(buffer, length);
    path.resize(path.find_last_of(L"\\/") + 1);
    return path + L"instance_probe.exe";
}

std::wstring quoted(const std::wstring& argument) { return L"\"" + argument + L"\""; }

class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (handle_ != nullptr) {
            CloseHandle(handle_);
        }
    }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// A started probe; killed on destruction if still running, so a failed assertion never leaves
// a process behind.
class Probe {
public:
    explicit Probe(const std::wstring& arguments) {
        std::wstring commandLine = quoted(probePath()) + L" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        started_ = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &info_) != FALSE;
        if (started_) {
            CloseHandle(info_.hThread);
        }
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
    ~Probe() {
        if (!started_) {
            return;
        }
        if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(info_.hProcess, 99);
            WaitForSingleObject(info_.hProcess, kProcessTimeoutMs);
        }
        CloseHandle(info_.hProcess);
    }

    bool started() const { return started_; }
    HANDLE process() const { return info_.hProcess; }

    // Exit code, or -1 when the probe did not end in time.
    long long waitForExit() {
        if (WaitForSingleObject(info_.hProcess, kProcessTimeoutMs) != WAIT_OBJECT_0) {
            return -1;
        }
        DWORD code = 0;
        GetExitCodeProcess(info_.hProcess, &code);
        return code;
    }

private:
    bool started_ = false;
    PROCESS_INFORMATION info_{};
};

HWND createHiddenWindow(const std::wstring& title) {
    static const wchar_t* const className = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"QuillareneGuardTestWindow";
        RegisterClassW(&windowClass);
        return windowClass.lpszClassName;
    }();
    return CreateWindowExW(0, className, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                           CW_USEDEFAULT, 320, 200, nullptr, nullptr, GetModuleHandleW(nullptr),
                           nullptr);
}

TEST(SingleInstanceGuardWin32, ProductNames) {
    EXPECT_STREQ(quillarene::kSingleInstanceMutexName, L"QuillareneAgentSingleInstance");
    EXPECT_STREQ(quillarene::kDevInstanceMutexName, L"QuillareneAgentDevInstance");
    EXPECT_STREQ(quillarene::kMainWindowTitleWin32, L"Quillarene Agent");
}

TEST(SingleInstanceGuardWin32, FreshNameIsAccepted) {
    EXPECT_TRUE(quillarene::singleInstanceGuardWin32(uniqueName(L"mutex"), uniqueName(L"title")));
}

TEST(SingleInstanceGuardWin32, SameNameTwiceInOneProcessIsRefused) {
    const std::wstring mutexName = uniqueName(L"mutex");
    const std::wstring title = uniqueName(L"title");
    ASSERT_TRUE(quillarene::singleInstanceGuardWin32(mutexName, title));
    EXPECT_FALSE(quillarene::singleInstanceGuardWin32(mutexName, title));
    EXPECT_FALSE(quillarene::singleInstanceGuardWin32(mutexName, title));
}

TEST(SingleInstanceGuardWin32, RefusalShowsTheExistingWindow) {
    const std::wstring mutexName = uniqueName(L"mutex");
    const std::wstring title = uniqueName(L"title");
    HWND window = createHiddenWindow(title);
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(IsWindowVisible(window));

    ASSERT_TRUE(quillarene::singleInstanceGuardWin32(mutexName, title));
    EXPECT_FALSE(IsWindowVisible(window)) << "the first instance must not touch its window";
    EXPECT_FALSE(quillarene::singleInstanceGuardWin32(mutexName, title));
    EXPECT_TRUE(IsWindowVisible(window));
    DestroyWindow(window);
}

TEST(SingleInstanceGuardWin32, RefusalWithoutAWindowIsStillARefusal) {
    const std::wstring mutexName = uniqueName(L"mutex");
    ASSERT_TRUE(quillarene::singleInstanceGuardWin32(mutexName, uniqueName(L"title")));
    EXPECT_FALSE(quillarene::singleInstanceGuardWin32(mutexName, uniqueName(L"no-such-window")));
}

TEST(SingleInstanceGuardWin32, InvalidNameIsRefused) {
    // A backslash names a kernel object namespace; an unknown one makes CreateMutexW fail.
    EXPECT_FALSE(quillarene::singleInstanceGuardWin32(L"NoSuchNamespace\\" + uniqueName(L"mutex"),
                                                      uniqueName(L"title")));
}

TEST(SingleInstanceGuardWin32, SecondProcessIsRefusedAndRaisesTheFirst) {
    const std::wstring mutexName = uniqueName(L"mutex");
    const std::wstring title = uniqueName(L"title");
    const std::wstring readyName = uniqueName(L"ready");
    const std::wstring stopName = uniqueName(L"stop");
    Handle ready(CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
    Handle stop(CreateEventW(nullptr, TRUE, FALSE, stopName.c_str()));
    ASSERT_NE(ready.get(), nullptr);
    ASSERT_NE(stop.get(), nullptr);

    Probe first(L"first " + quoted(mutexName) + L" " + quoted(title) + L" " + quoted(readyName) +
                L" " + quoted(stopName));
    ASSERT_TRUE(first.started()) << "cannot start " << probePath() << ", error " << GetLastError();
    const HANDLE startWaits[] = {ready.get(), first.process()};
    const DWORD started = WaitForMultipleObjects(2, startWaits, FALSE, kProcessTimeoutMs);
    if (started == WAIT_OBJECT_0 + 1) {
        FAIL() << "first probe ended early with exit code " << first.waitForExit();
    }
    ASSERT_EQ(started, WAIT_OBJECT_0) << "first probe not ready in time";

    HWND window = FindWindowW(nullptr, title.c_str());
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(IsWindowVisible(window)) << "the first probe's window starts hidden";

    {
        Probe second(L"second " + quoted(mutexName) + L" " + quoted(title));
        ASSERT_TRUE(second.started());
        EXPECT_EQ(second.waitForExit(), instance_probe::kSecondRefused);
    }
    EXPECT_TRUE(IsWindowVisible(window)) << "the refused instance shows the running one";

    SetEvent(stop.get());
    const long long firstResult = first.waitForExit();
    constexpr long long kFlags = instance_probe::kWindowVisible | instance_probe::kWindowForeground;
    ASSERT_EQ(firstResult & ~kFlags, static_cast<long long>(instance_probe::kFirstDone))
        << "first probe failed with exit code " << firstResult;
    EXPECT_NE(firstResult & instance_probe::kWindowVisible, 0) << "window not visible to its owner";
    EXPECT_NE(firstResult & instance_probe::kWindowForeground, 0) << "window not in the foreground";

    // The mutex dies with its process, so the next start is accepted again.
    Probe next(L"second " + quoted(mutexName) + L" " + quoted(title));
    ASSERT_TRUE(next.started());
    EXPECT_EQ(next.waitForExit(), instance_probe::kSecondAccepted);
}

}  // namespace
