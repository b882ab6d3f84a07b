// A process's owner as Windows names it, for an account whose name holds each of the six
// Persian letters the console's code page 720 lacks (this test runs with the account of that
// name and under a Persian locale): tasklist's user column would carry "?" for them.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/platform/process_image_win32.h"
#include "fixtures/persian_names_fixture.h"

namespace quillarene {
namespace {

std::wstring wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

bool endsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// cmd.exe waiting for a line on its standard input until the pipe closes.
class WaitingChild {
public:
    WaitingChild() {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE readEnd = nullptr;
        if (!CreatePipe(&readEnd, &writeEnd_, &inherit, 0)) return;
        SetHandleInformation(writeEnd_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = readEnd;
        std::wstring line = L"cmd.exe /c set /p line=";
        if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                           nullptr, &startup, &process_)) {
            CloseHandle(process_.hThread);
        } else {
            process_ = {};
        }
        CloseHandle(readEnd);
    }
    ~WaitingChild() {
        if (writeEnd_) CloseHandle(writeEnd_);
        if (process_.hProcess) {
            WaitForSingleObject(process_.hProcess, 10000);
            CloseHandle(process_.hProcess);
        }
    }
    DWORD pid() const { return process_.dwProcessId; }

private:
    HANDLE writeEnd_ = nullptr;
    PROCESS_INFORMATION process_{};
};

TEST(ProcessOwner, APersianAccountsProcessesAreNamedWithEveryLetter) {
    wchar_t name[256];
    DWORD length = 256;
    ASSERT_TRUE(GetUserNameW(name, &length));
    ASSERT_EQ(std::wstring(name), wide(fixtures::kPersianAccount))
        << "run with USER set to the Persian account";
    const std::wstring tail = L"\\" + wide(fixtures::kPersianAccount);

    const auto own = processOwnerWin32(GetCurrentProcessId());
    ASSERT_TRUE(own);
    EXPECT_TRUE(endsWith(*own, tail));
    WaitingChild child;
    ASSERT_NE(child.pid(), 0u);
    EXPECT_EQ(processOwnerWin32(child.pid()), own);

    // What a console program writes of the same name in the console's code page.
    ASSERT_EQ(GetOEMCP(), 720u) << "needs a Persian locale (LANG=fa_IR.UTF-8)";
    char console[256];
    const int bytes = WideCharToMultiByte(CP_OEMCP, 0, own->c_str(), int(own->size()), console,
                                          sizeof console, nullptr, nullptr);
    wchar_t back[256];
    const int read = MultiByteToWideChar(CP_OEMCP, 0, console, bytes, back, 256);
    EXPECT_FALSE(endsWith(std::wstring(back, read), tail));
}

TEST(ProcessOwner, AProcessThatIsNotThereHasNoOwner) {
    EXPECT_EQ(processOwnerWin32(0xFFFFFFF0ul), std::nullopt);
}

}  // namespace
}  // namespace quillarene
