// The Windows start as a process: host_probe is the start over a stand-in agent.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "host_probe.h"
#include "splash_win32.h"

namespace {

using namespace quillarene;

// Generous for wine, which can take seconds to start a process on a busy machine.
constexpr DWORD kProcessTimeoutMs = 60'000;

std::wstring uniqueName(const wchar_t* what) {
    static std::atomic<unsigned> counter{0};
    return L"QuillareneHostTest-" + std::wstring(what) + L"-" +
           std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
}

std::wstring probePath() {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    std::wstring path(buffer, length);
    path.resize(path.find_last_of(L"\\/") + 1);
    return path + L"host_probe.exe";
}

class Event {
public:
    Event()
        : name_(uniqueName(L"event")), handle_(CreateEventW(nullptr, TRUE, FALSE, name_.c_str())) {}
    ~Event() { CloseHandle(handle_); }
    const std::wstring& name() const { return name_; }
    HANDLE handle() const { return handle_; }
    bool wait(DWORD ms = kProcessTimeoutMs) const {
        return WaitForSingleObject(handle_, ms) == WAIT_OBJECT_0;
    }
    void set() const { SetEvent(handle_); }

private:
    std::wstring name_;
    HANDLE handle_;
};

// Sets a variable that the probe inherits, for one test.
class ScopedEnv {
public:
    ScopedEnv(const wchar_t* name, const wchar_t* value) : name_(name) {
        SetEnvironmentVariableW(name, value);
    }
    ~ScopedEnv() { SetEnvironmentVariableW(name_.c_str(), nullptr); }

private:
    std::wstring name_;
};

class Probe {
public:
    explicit Probe(const std::wstring& arguments) {
        std::wstring commandLine = L"\"" + probePath() + L"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        started_ = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &info_) != FALSE;
        if (started_) CloseHandle(info_.hThread);
    }
    ~Probe() {
        if (!started_) return;
        if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(info_.hProcess, 99);
            WaitForSingleObject(info_.hProcess, kProcessTimeoutMs);
        }
        CloseHandle(info_.hProcess);
    }
    bool started() const { return started_; }
    DWORD pid() const { return info_.dwProcessId; }
    long long waitForExit() {
        if (WaitForSingleObject(info_.hProcess, kProcessTimeoutMs) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(info_.hProcess, &code);
        return code;
    }

    // The probe's top-level window of that class, if any.
    HWND window(const wchar_t* className) const {
        struct Search {
            DWORD pid;
            const wchar_t* className;
            HWND found;
        } search{pid(), className, nullptr};
        EnumWindows(
            [](HWND window, LPARAM param) -> BOOL {
                auto* s = reinterpret_cast<Search*>(param);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                wchar_t name[64];
                if (owner == s->pid && GetClassNameW(window, name, 64) &&
                    wcscmp(name, s->className) == 0) {
                    s->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

private:
    bool started_ = false;
    PROCESS_INFORMATION info_{};
};

// Polls until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& condition, DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    do {
        if (condition()) return true;
        Sleep(10);
    } while (GetTickCount64() < end);
    return condition();
}

HWND splashOf(const Probe& probe) { return probe.window(kSplashClassName); }
HWND mainOf(const Probe& probe) { return probe.window(kProbeMainClassName); }

std::wstring titleOf(HWND window) {
    wchar_t title[128] = {};
    GetWindowTextW(window, title, 128);
    return title;
}

// Runs a probe up to its first frame with the main window shown.
struct Started {
    Event entered;
    Event frame;
    std::optional<Probe> probe;
    HWND main = nullptr;
};

void startToHiddenMain(Started& s, const std::wstring& extra = L"") {
    s.probe.emplace(L"--entered-event=" + s.entered.name() + L" --frame-event=" + s.frame.name() +
                    extra);
    ASSERT_TRUE(s.probe->started()) << "cannot start " << probePath().size();
    ASSERT_TRUE(s.entered.wait());
    ASSERT_TRUE(waitFor([&] { return mainOf(*s.probe) != nullptr; }, kProcessTimeoutMs));
    s.main = mainOf(*s.probe);
}

TEST(HostRun, SplashUpAtOnceMainHiddenUntilTheFirstFrameThenCloseEndsWithZero) {
    Started s;
    s.probe.emplace(L"--entered-event=" + s.entered.name() + L" --frame-event=" + s.frame.name());
    ASSERT_TRUE(s.probe->started());
    ASSERT_TRUE(s.entered.wait());
    // The splash on screen within 2 s of the entry point (its window exists a moment before
    // it is shown).
    ASSERT_TRUE(waitFor(
        [&] {
            HWND found = splashOf(*s.probe);
            return found != nullptr && IsWindowVisible(found);
        },
        2000));
    HWND splash = splashOf(*s.probe);
    EXPECT_EQ(titleOf(splash), L"Quillarene Agent");
    const LONG_PTR exStyle = GetWindowLongPtrW(splash, GWL_EXSTYLE);
    EXPECT_EQ(exStyle & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST),
              WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    const LONG_PTR style = GetWindowLongPtrW(splash, GWL_STYLE);
    EXPECT_NE(style & WS_POPUP, 0);
    EXPECT_TRUE(IsWindowVisible(splash));
    RECT rect;
    GetWindowRect(splash, &rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(rect.bottom, GetSystemMetrics(SM_CYSCREEN));

    ASSERT_TRUE(waitFor([&] { return mainOf(*s.probe) != nullptr; }, kProcessTimeoutMs));
    HWND main = mainOf(*s.probe);
    EXPECT_EQ(titleOf(main), L"Quillarene Agent");
    EXPECT_FALSE(IsWindowVisible(main)) << "hidden until the first frame";
    EXPECT_NE(splashOf(*s.probe), nullptr);

    s.frame.set();
    ASSERT_TRUE(waitFor([&] { return IsWindowVisible(main) != FALSE; }, kProcessTimeoutMs));
    EXPECT_TRUE(waitFor([&] { return splashOf(*s.probe) == nullptr; }, 10'000));

    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(s.probe->waitForExit(), 0);
}

TEST(HostRun, HoldKeepsTheSplashOverTheShownWindow) {
    ScopedEnv hold(L"QUILLARENE_SPLASH_HOLD_MS", L"3000");
    Started s;
    startToHiddenMain(s);
    ASSERT_NE(splashOf(*s.probe), nullptr);
    s.frame.set();
    ASSERT_TRUE(waitFor([&] { return IsWindowVisible(s.main) != FALSE; }, kProcessTimeoutMs));
    EXPECT_NE(splashOf(*s.probe), nullptr) << "held after the main window is shown";
    EXPECT_TRUE(waitFor([&] { return splashOf(*s.probe) == nullptr; }, 20'000));
    PostMessageW(s.main, WM_CLOSE, 0, 0);
    EXPECT_EQ(s.probe->waitForExit(), 0);
}

TEST(HostRun, BadHoldValuesCloseAtOnce) {
    // Far below the splash's own 120 s limit, so only closing at once passes.
    for (const wchar_t* value : {L"", L"abc", L"0", L"-5", L"6000000000000000"}) {
        ScopedEnv hold(L"QUILLARENE_SPLASH_HOLD_MS", value);
        Started s;
        startToHiddenMain(s);
        s.frame.set();
        ASSERT_TRUE(waitFor([&] { return IsWindowVisible(s.main) != FALSE; }, kProcessTimeoutMs));
        EXPECT_TRUE(waitFor([&] { return splashOf(*s.probe) == nullptr; }, 10'000))
            << std::string(value, value + wcslen(value));
        PostMessageW(s.main, WM_CLOSE, 0, 0);
        EXPECT_EQ(s.probe->waitForExit(), 0);
    }
}

TEST(HostRun, AnAgentThatEndsAtOnceExitsWithOneAndLeavesNoSplash) {
    Event entered;
    Probe probe(L"--fail --entered-event=" + entered.name());
    ASSERT_TRUE(probe.started());
    EXPECT_EQ(probe.waitForExit(), 1);
    EXPECT_EQ(FindWindowW(kSplashClassName, nullptr), nullptr);
}

TEST(HostRun, EveryArgumentReachesTheAgentAsUtf8) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::wstring argsFile = std::wstring(folder) + uniqueName(L"args") + L".txt";
    Probe probe(L"--fail --args-file=" + argsFile +
                L" \"two words\" \u06A9\u0627\u0641\u0647 -platform x");
    ASSERT_TRUE(probe.started());
    EXPECT_EQ(probe.waitForExit(), 1);
    HANDLE file = CreateFileW(argsFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[4096];
    DWORD read = 0;
    ReadFile(file, buffer, sizeof buffer, &read, nullptr);
    CloseHandle(file);
    DeleteFileW(argsFile.c_str());
    EXPECT_EQ(std::string(buffer, read),
              "--fail\n--args-file=" + std::string(argsFile.begin(), argsFile.end()) +
                  "\ntwo words\n\xDA\xA9\xD8\xA7\xD9\x81\xD9\x87\n-platform\nx\n");
}

TEST(HostRun, LateSplashThreadLeavesNoSplash) {
    // The splash thread makes its window 3 s late: the start gate gave up after 2 s and the
    // first frame has come and gone.
    Event entered;
    Event ended;
    Probe probe(L"--entered-event=" + entered.name() +
                L" --splash-delay=3000 --splash-ended-event=" + ended.name());
    ASSERT_TRUE(probe.started());
    ASSERT_TRUE(entered.wait());
    ASSERT_TRUE(waitFor(
        [&] {
            HWND m = mainOf(probe);
            return m != nullptr && IsWindowVisible(m);
        },
        kProcessTimeoutMs));
    ASSERT_TRUE(ended.wait()) << "the splash thread ends by itself";
    EXPECT_EQ(splashOf(probe), nullptr);
    HWND main = mainOf(probe);
    EXPECT_TRUE(IsWindowVisible(main));
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(probe.waitForExit(), 0);
}

}  // namespace
