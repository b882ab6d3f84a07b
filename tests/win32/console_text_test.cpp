// Console output read in the code page it is written in: reg.exe on a Persian Windows (this
// test runs under a Persian locale, whose OEM code page is 720 and ANSI code page 1256).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "base/console_text_win32.h"
#include "captured_run.h"
#include "fixtures/persian_console_fixture.h"

namespace quillarene {
namespace {

std::wstring wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

std::string printable(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += char(c);
        } else {
            char hex[16];
            snprintf(hex, sizeof hex, "<U+%04X>", unsigned(c));
            out += hex;
        }
    }
    return out;
}

TEST(ConsoleText, TheRecordedCodePage720OutputReadsAsItsPersianText) {
    EXPECT_EQ(codePageToUtf16Win32(720, fixtures::kRegQueryCp720), fixtures::kRegQueryText);
    const std::u16string tasklist = codePageToUtf16Win32(720, fixtures::kTasklistCp720);
    EXPECT_NE(tasklist.find(u"\"PC-07\\" + std::u16string(fixtures::kPersianUser) + u"\""),
              std::u16string::npos)
        << printable(tasklist);
    EXPECT_NE(tasklist.find(fixtures::kPersianFolder), std::u16string::npos);
    // The ANSI code page of the same Windows reads other letters.
    EXPECT_NE(codePageToUtf16Win32(1256, fixtures::kRegQueryCp720), fixtures::kRegQueryText);
    EXPECT_EQ(codePageToUtf16Win32(720, ""), u"");
}

TEST(ConsoleText, APersianValueAndFolderReadBackExactlyThroughRegQuery) {
    ASSERT_EQ(GetOEMCP(), 720u) << "needs a Persian locale (LANG=fa_IR.UTF-8)";
    ASSERT_EQ(GetACP(), 1256u);
    const std::wstring key =
        L"HKCU\\Software\\Quillarene Console Test\\" + wide(fixtures::kPersianFolder);
    const std::wstring folder = L"C:\\" + wide(fixtures::kPersianFolder) + L"\\Steam";
    const std::wstring user = wide(fixtures::kPersianUser);
    ASSERT_EQ(test::runCaptured(L"reg.exe", {L"add", key, L"/v", L"AutoLoginUser", L"/t", L"REG_SZ",
                                             L"/d", user, L"/f"})
                  .exitCode,
              0u);
    ASSERT_EQ(test::runCaptured(L"reg.exe", {L"add", key, L"/v", L"SteamPath", L"/t", L"REG_SZ",
                                             L"/d", folder, L"/f"})
                  .exitCode,
              0u);

    const test::CapturedRun query = test::runCaptured(L"reg.exe", {L"query", key});
    test::runCaptured(L"reg.exe", {L"delete", L"HKCU\\Software\\Quillarene Console Test", L"/f"});
    ASSERT_EQ(query.exitCode, 0u);
    const std::u16string text = consoleOutputToUtf16Win32(query.bytes);
    const std::u16string persianKey = u"HKEY_CURRENT_USER\\Software\\Quillarene Console Test\\" +
                                      std::u16string(fixtures::kPersianFolder) + u"\r\n";
    EXPECT_NE(text.find(persianKey), std::u16string::npos) << printable(text);
    EXPECT_NE(text.find(u"    AutoLoginUser    REG_SZ    " +
                        std::u16string(fixtures::kPersianUser) + u"\r\n"),
              std::u16string::npos)
        << printable(text);
    EXPECT_NE(text.find(u"    SteamPath    REG_SZ    C:\\" +
                        std::u16string(fixtures::kPersianFolder) + u"\\Steam\r\n"),
              std::u16string::npos)
        << printable(text);
    // The same bytes in the ANSI code page, as the agent read them before, lose the letters.
    EXPECT_EQ(codePageToUtf16Win32(GetACP(), query.bytes).find(fixtures::kPersianUser),
              std::u16string::npos);
}

}  // namespace
}  // namespace quillarene
