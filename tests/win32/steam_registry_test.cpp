// The account guard's registry steps through wine's reg.exe, read back with reg query, and the
// image paths the session cleaner asks Windows for.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/process_image_win32.h"
#include "core/steam_reg_steps.h"

namespace quillarene {
namespace {

struct RegRun {
    DWORD exitCode = 1;
    std::wstring output;
};

std::wstring quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    for (wchar_t c : arg) {
        if (c == L'"') out += L'\\';
        out += c;
    }
    return out + L"\"";
}

// reg.exe with the arguments, its standard output in the OEM code page turned to text.
RegRun reg(const steamreg::Args& args) {
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    RegRun run;
    if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return run;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    std::wstring line = L"reg.exe";
    for (const auto& a : args) line += L" " + quoted(a);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
    CloseHandle(writeEnd);
    std::string bytes;
    if (started) {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(readEnd, buffer, sizeof(buffer), &got, nullptr) && got > 0)
            bytes.append(buffer, got);
        WaitForSingleObject(pi.hProcess, 30000);
        GetExitCodeProcess(pi.hProcess, &run.exitCode);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(readEnd);
    if (!bytes.empty()) {
        const int n = MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), int(bytes.size()), nullptr, 0);
        run.output.resize(size_t(n));
        MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), int(bytes.size()), run.output.data(), n);
    }
    return run;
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
