#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "host_text_win32.h"
#include "splash_win32.h"

namespace {

using namespace quillarene;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const wchar_t* name, const wchar_t* value) : name_(name) {
        wchar_t buffer[32768];
        const DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
        if (length > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND)
            old_ = std::wstring(buffer, length);
        SetEnvironmentVariableW(name, value);
    }
    ~ScopedEnv() { SetEnvironmentVariableW(name_.c_str(), old_ ? old_->c_str() : nullptr); }

private:
    std::wstring name_;
    std::optional<std::wstring> old_;
};

std::wstring tempFolder() {
    wchar_t buffer[MAX_PATH];
    GetTempPathW(MAX_PATH, buffer);
    std::wstring folder =
        std::wstring(buffer) + L"quillarene-host-gate-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    CreateDirectoryW((folder + L"\\Quillarene Agent").c_str(), nullptr);
    return folder;
}

std::wstring userName() {
    wchar_t user[256];
    DWORD size = 256;
    GetUserNameW(user, &size);
    return user;
}

// A ProgramData of its own holding an agent.json with the given bytes (none for nullopt).
class ConfigFolder {
public:
    explicit ConfigFolder(const std::optional<std::string>& bytes)
        : folder_(tempFolder()), env_(L"ProgramData", folder_.c_str()) {
        const std::wstring path = folder_ + L"\\Quillarene Agent\\agent.json";
        DeleteFileW(path.c_str());
        if (bytes) {
            HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            DWORD written = 0;
            WriteFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &written, nullptr);
            CloseHandle(file);
        }
    }

private:
    std::wstring folder_;
    ScopedEnv env_;
};

TEST(HostSplashGate, ReadOnlyUserCases) {
    struct Case {
        std::optional<std::string> file;
        std::wstring onlyUser;
    };
    const Case cases[] = {
        {std::nullopt, L""},
        {"", L""},
        {"{}", L""},
        {"{\"onlyUser\": \"Cafe\"}", L"Cafe"},
        {"{\"onlyUser\":\r\n\t \"Cafe\", \"x\": 1}", L"Cafe"},
        {"{\"onlyUser\": null}", L""},
        {"{\"onlyUser\": \"unterminated", L""},
        {"{\"onlyUser\" }", L""},
        {"{\"onlyUser\":", L""},
        {"{\"onlyUser\": \"\"}", L""},
        {"{\"onlyUser\": \"\xD8\xA7\xD9\x84\xDB\x8C\"}", L"الی"},
        // The first textual occurrence wins, wherever it stands.
        {"{\"note\": \"\\\"onlyUser\\\"\", \"onlyUser\": \"second\"}", L"second"},
        {"{\"x\": {\"onlyUser\": \"deep\"}, \"onlyUser\": \"top\"}", L"deep"},
    };
    for (const Case& c : cases) {
        ConfigFolder folder(c.file);
        EXPECT_EQ(ReadOnlyUser(), c.onlyUser) << (c.file ? *c.file : "(no file)");
    }
}

TEST(HostSplashGate, MissingOrLongProgramDataIsNoRestriction) {
    {
        ScopedEnv env(L"ProgramData", nullptr);
        EXPECT_EQ(ReadOnlyUser(), L"");
    }
    {
        const std::wstring longFolder = L"C:\\" + std::wstring(300, L'a');
        ScopedEnv env(L"ProgramData", longFolder.c_str());
        EXPECT_EQ(ReadOnlyUser(), L"");
    }
}

TEST(HostSplashGate, DeveloperFlagAsksForTheForcingVariable) {
    {
        ScopedEnv force(L"QUILLARENE_FORCE_SPLASH", nullptr);
        EXPECT_FALSE(ShouldShowSplash(L"agent.exe --dev"));
        EXPECT_FALSE(ShouldShowSplash(L"agent.exe --developer"));  // a substring counts
    }
    {
        ScopedEnv force(L"QUILLARENE_FORCE_SPLASH", L"");
        EXPECT_TRUE(ShouldShowSplash(L"agent.exe --dev"));
    }
    {
        ScopedEnv force(L"QUILLARENE_FORCE_SPLASH", L"1");
        EXPECT_TRUE(ShouldShowSplash(L"agent.exe --devx"));
    }
}

TEST(HostSplashGate, OnlyUserDecides) {
    const std::wstring user = userName();
    ASSERT_FALSE(user.empty());
    std::wstring otherCase = user;
    for (wchar_t& c : otherCase) c = iswupper(c) ? towlower(c) : towupper(c);
    struct Case {
        std::wstring onlyUser;
        bool shown;
    };
    const Case cases[] = {
        {L"", true},
        {user, true},
        {otherCase, true},
        {user + L"x", false},
        {user.substr(0, user.size() - 1), false},
        {L"someone-else", false},
    };
    for (const Case& c : cases) {
        ConfigFolder folder("{\"onlyUser\": \"" + WideToUtf8(c.onlyUser.c_str()) + "\"}");
        EXPECT_EQ(ShouldShowSplash(nullptr), c.shown) << WideToUtf8(c.onlyUser.c_str());
        EXPECT_EQ(ShouldShowSplash(L"agent.exe --shell"), c.shown);
    }
}

TEST(HostSplashGate, RunningAgentMeansNoSplash) {
    ConfigFolder folder(std::nullopt);
    ASSERT_TRUE(ShouldShowSplash(nullptr));
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kHostInstanceMutexName);
    ASSERT_NE(mutex, nullptr);
    EXPECT_FALSE(ShouldShowSplash(nullptr));
    CloseHandle(mutex);
    EXPECT_TRUE(ShouldShowSplash(nullptr));
}

TEST(HostSplashGate, HoldValues) {
    struct Case {
        const wchar_t* value;
        std::optional<DWORD> ms;
    };
    const Case cases[] = {
        {nullptr, std::nullopt},
        {L"", std::nullopt},
        {L"1500", 1500},
        {L"1", 1},
        {L"250ms", 250},
        {L"0", std::nullopt},
        {L"000", std::nullopt},
        {L"-5", std::nullopt},
        {L"abc", std::nullopt},
        {L" 10", std::nullopt},
        {L"123456789012345", INFINITE - 1},   // 15 units: still a hold, the 120 s limit ends it
        {L"1234567890123456", std::nullopt},  // 16 units
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplashHoldMs(c.value), c.ms) << (c.value ? WideToUtf8(c.value) : "(null)");
}

TEST(HostSplashGate, CloseWithoutASplashDoesNothing) {
    CloseSplash();
    CloseSplash();
    EXPECT_EQ(FindWindowW(kSplashClassName, nullptr), nullptr);
}

}  // namespace
