// Registry values read through the real reg.exe under a Persian locale (console code page
// 720): "reg export" keeps every letter of a folder and a display name, where "reg query"
// writes "?" for the six Persian letters the code page lacks.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/console_text_win32.h"
#include "captured_run.h"
#include "fixtures/persian_names_fixture.h"
#include "game_share/library/reg_export_text.h"

namespace quillarene {
namespace {

std::wstring wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }
std::u16string u16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

const std::wstring kRoot = L"HKCU\\Software\\Quillarene Export Test";

class RegExport : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        file_ = std::wstring(temp) + L"quillarene-export-test.reg";
        key_ = kRoot + L"\\" + wide(fixtures::kPersianGameFolder);
        folder_ = L"D:\\" + wide(fixtures::kPersianGameFolder);
    }
    void TearDown() override {
        test::runCaptured(L"reg.exe", {L"delete", kRoot, L"/f"});
        DeleteFileW(file_.c_str());
    }
    void add(const std::wstring& name, const std::wstring& type, const std::wstring& data) {
        ASSERT_EQ(test::runCaptured(L"reg.exe",
                                    {L"add", key_, L"/v", name, L"/t", type, L"/d", data, L"/f"})
                      .exitCode,
                  0u)
            << "reg add " << std::string(name.begin(), name.end());
    }
    std::string exported() {
        const test::CapturedRun run =
            test::runCaptured(L"reg.exe", {L"export", kRoot, file_, L"/y"});
        EXPECT_EQ(run.exitCode, 0u);
        std::string bytes;
        HANDLE in = CreateFileW(file_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
        if (in == INVALID_HANDLE_VALUE) return bytes;
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0)
            bytes.append(buffer, got);
        CloseHandle(in);
        return bytes;
    }
    std::wstring file_, key_, folder_;
};

TEST_F(RegExport, AFolderAndADisplayNameWithEachLetterTheConsoleLacksReadBackWhole) {
    ASSERT_EQ(GetOEMCP(), 720u) << "needs a Persian locale (LANG=fa_IR.UTF-8)";
    add(L"DisplayName", L"REG_SZ", wide(fixtures::kPersianGameName));
    add(L"InstallLocation", L"REG_SZ", folder_);
    add(L"DisplayIcon", L"REG_SZ", L"\"" + folder_ + L"\\game.exe\",0");
    add(L"Version", L"REG_DWORD", L"26");
    add(L"Path", L"REG_EXPAND_SZ", L"%ProgramFiles%\\" + wide(fixtures::kPersianGameFolder));

    const auto text = regexport::fileText(exported());
    ASSERT_TRUE(text) << "not a UTF-16 export";
    const auto keys = regexport::parse(*text);
    const std::u16string wanted = u"HKEY_CURRENT_USER\\Software\\Quillarene Export Test\\" +
                                  std::u16string(fixtures::kPersianGameFolder);
    const regexport::Key* found = nullptr;
    for (const auto& key : keys)
        if (key.path == wanted) found = &key;
    ASSERT_NE(found, nullptr) << "the key with the Persian name is missing";
    auto value = [&](std::u16string_view name) -> std::u16string {
        for (const auto& [n, data] : found->values)
            if (n == name) return data;
        return u"<missing>";
    };
    EXPECT_TRUE(value(u"DisplayName") == fixtures::kPersianGameName);
    EXPECT_TRUE(value(u"InstallLocation") == u16(folder_));
    const std::u16string icon = std::u16string(u"\"") + u16(folder_) + u"\\game.exe\",0";
    EXPECT_TRUE(value(u"DisplayIcon") == icon);
    EXPECT_TRUE(value(u"Version") == u"0x1a");
    EXPECT_TRUE(value(u"Path") ==
                u"%ProgramFiles%\\" + std::u16string(fixtures::kPersianGameFolder));

    // The console listing of the same value has lost each of the six letters.
    const test::CapturedRun query =
        test::runCaptured(L"reg.exe", {L"query", key_, L"/v", L"DisplayName"});
    ASSERT_EQ(query.exitCode, 0u);
    const std::u16string listed = consoleOutputToUtf16Win32(query.bytes);
    EXPECT_EQ(listed.find(fixtures::kPersianGameName), std::u16string::npos);
    for (const char16_t letter : fixtures::kLettersCp720Lacks)
        EXPECT_EQ(listed.find(letter), std::u16string::npos);
}

TEST_F(RegExport, AKeyThatIsNotThereExportsNothing) {
    const test::CapturedRun run =
        test::runCaptured(L"reg.exe", {L"export", kRoot + L"\\Not There", file_, L"/y"});
    EXPECT_NE(run.exitCode, 0u);
}

}  // namespace
}  // namespace quillarene
