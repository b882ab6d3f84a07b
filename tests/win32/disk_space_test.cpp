#include "game_share/transfer/copier/disk/disk_space_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace quillarene {
namespace {

TEST(FreeBytesAtWin32, AnswersForAnExistingDriveOnly) {
    // Wine's C: drive always exists; its free space is whatever the host has, above zero.
    const auto c = freeBytesAtWin32(L"C:\\Games\\Missing\\Folder");
    ASSERT_TRUE(c.has_value());
    EXPECT_GT(*c, 0u);
    EXPECT_TRUE(freeBytesAtWin32(L"c:").has_value());

    for (const wchar_t* path : {L"", L"C", L"\\\\server\\share\\x", L"1:\\x", L"Games\\x"})
        EXPECT_FALSE(freeBytesAtWin32(path).has_value()) << path;
}

TEST(FreeBytesAtWin32, MissingDriveGivesNothing) {
    // Wine maps few letters; find one it does not have.
    for (wchar_t letter = L'Q'; letter <= L'Y'; ++letter) {
        const std::wstring root{letter, L':', L'\\'};
        if (GetFileAttributesW(root.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
        EXPECT_FALSE(freeBytesAtWin32(root + L"Games").has_value());
        return;
    }
    GTEST_SKIP() << "every drive letter from Q to Y exists";
}

}  // namespace
}  // namespace quillarene
