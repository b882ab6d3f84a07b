#include "host_text_win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quillarene::CommandLineToUtf8Args;
using quillarene::WideToUtf8;

TEST(HostText, WideToUtf8Cases) {
    struct Case {
        const wchar_t* wide;
        std::string utf8;
    };
    const Case cases[] = {
        {nullptr, ""},
        {L"", ""},
        {L"--dev", "--dev"},
        {L"سلام", "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"},
        {L"a\U0001F600", "a\xF0\x9F\x98\x80"},
        {L"bad\xD800", ""},   // a lone high surrogate is not UTF-16
        {L"\xDC00tail", ""},  // nor is a lone low one
    };
    for (const Case& c : cases) EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
}

TEST(HostText, WideToUtf8StopsAt32767Units) {
    const std::wstring longText(40000, L'x');
    EXPECT_EQ(WideToUtf8(longText.c_str()), std::string(32767, 'x'));
}

TEST(HostText, ArgumentsAfterTheProgramPath) {
    struct Case {
        const wchar_t* commandLine;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {L"C:\\agent\\quillarene_agent.exe", {}},
        {L"\"C:\\Program Files\\agent.exe\" --dev --shell", {"--dev", "--shell"}},
        {L"agent.exe \"two words\" کافه", {"two words", "\xDA\xA9\xD8\xA7\xD9\x81\xD9\x87"}},
        {L"agent.exe \"\" x", {"", "x"}},
        {L"agent.exe bad\xD800 next", {"", "next"}},  // length and order are kept
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandLineToUtf8Args(c.commandLine), c.args) << c.args.size();
}

TEST(HostText, OwnCommandLineDropsTheProgramPath) {
    // The test runner is started with --gtest_color=no by CTest.
    const std::vector<std::string> args = CommandLineToUtf8Args();
    for (const std::string& arg : args) EXPECT_EQ(arg.find(".exe"), std::string::npos) << arg;
}

}  // namespace
