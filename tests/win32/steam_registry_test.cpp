// The account guard's registry steps through wine's reg.exe, read back with reg query, and the
// image paths the session cleaner asks Windows for.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "base/console_text_win32.h"
#include "captured_run.h"
#include "core/platform/process_image_win32.h"
#include "core/steam/steam_reg_steps.h"

namespace quillarene {
namespace {

struct RegRun {
    DWORD exitCode = 1;
    std::wstring output;
};

// reg.exe with the arguments, its standard output read as the agent reads it.
RegRun reg(const steamreg::Args& args) {
    const test::CapturedRun run = test::runCaptured(L"reg.exe", args);
    const std::u16string text = consoleOutputToUtf16Win32(run.bytes);
    return {run.exitCode, std::wstring(text.begin(), text.end())};
}

std::optional<std::wstring> value(const std::wstring& name) {
    const RegRun r = reg(steamreg::query(steamreg::kSteamKey, name));
    if (r.exitCode != 0) return std::nullopt;
    return steamreg::valueInQueryOutput(r.output, name);
}

TEST(SteamRegistry, ARestoreThenAWipeAsRegQueryReadsThem) {
    ASSERT_EQ(reg(steamreg::setAutoLoginUser(L"Kim_Player7")).exitCode, 0u);
    ASSERT_EQ(reg(steamreg::setRememberPassword(true)).exitCode, 0u);
    EXPECT_EQ(value(L"AutoLoginUser"), std::wstring(L"Kim_Player7"));
    EXPECT_EQ(value(L"autologinuser"), std::wstring(L"Kim_Player7"));
    EXPECT_EQ(value(L"RememberPassword"), std::wstring(L"0x1"));

    EXPECT_EQ(reg(steamreg::deleteAutoLoginUser()).exitCode, 0u);
    EXPECT_EQ(reg(steamreg::setRememberPassword(false)).exitCode, 0u);
    EXPECT_EQ(value(L"AutoLoginUser"), std::nullopt);
    EXPECT_EQ(value(L"RememberPassword"), std::wstring(L"0x0"));
    // Deleting an absent value fails in reg; the read afterwards is what tells the wipe.
    EXPECT_NE(reg(steamreg::deleteAutoLoginUser()).exitCode, 0u);
    EXPECT_EQ(value(L"AutoLoginUser"), std::nullopt);
}

TEST(SteamRegistry, ANameWithASpaceAndATrailingBlankValue) {
    ASSERT_EQ(reg(steamreg::setAutoLoginUser(L"Kim Player  ")).exitCode, 0u);
    EXPECT_EQ(value(L"AutoLoginUser"), std::wstring(L"Kim Player"));
    reg(steamreg::deleteAutoLoginUser());
}

TEST(ProcessImagePath, GivesThisProcessesOwnImageAndNothingForAMissingOne) {
    std::wstring own(MAX_PATH * 4, L'\0');
    own.resize(GetModuleFileNameW(nullptr, own.data(), DWORD(own.size())));
    const auto path = processImagePathWin32(GetCurrentProcessId());
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(CompareStringOrdinal(path->c_str(), -1, own.c_str(), -1, TRUE), CSTR_EQUAL)
        << std::string(path->begin(), path->end());
    EXPECT_EQ(processImagePathWin32(0xFFFFFFF0ul), std::nullopt);
}

TEST(ProcessImagePath, ReadsAChildProcessUnderTheWindowsFolder) {
    wchar_t windows[MAX_PATH];
    const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
    ASSERT_GT(n, 0u);
    std::wstring line = L"cmd.exe /c ping -n 3 127.0.0.1";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &si, &pi));
    const auto path = processImagePathWin32(pi.dwProcessId);
    TerminateProcess(pi.hProcess, 0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    ASSERT_TRUE(path.has_value());
    const std::wstring prefix = std::wstring(windows, n) + L"\\";
    EXPECT_EQ(
        CompareStringOrdinal(path->substr(0, prefix.size()).c_str(), -1, prefix.c_str(), -1, TRUE),
        CSTR_EQUAL);
}

}  // namespace
}  // namespace quillarene
