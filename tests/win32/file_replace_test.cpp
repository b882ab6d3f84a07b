/*
 * Runs replaceFileWin32 on real files in a temporary folder and reads back what is left at both
 * paths. A move that works returns 0 and the source is gone. A move that fails returns a Windows
 * error code, and the target keeps what it held.
 */
#include "base/file_replace_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "win32/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace quillarene {
namespace {

namespace fs = std::filesystem;

class ReplaceFileWin32 : public Win32TempFolder {
protected:
    ReplaceFileWin32() : Win32TempFolder(L"replace") {}
};

TEST_F(ReplaceFileWin32, ReplacesAnExistingTargetAndMakesAMissingOne) {
    write(path(L"game.pak.qxpart"), "new bytes");
    write(path(L"game.pak"), "old bytes");
    EXPECT_EQ(replaceFileWin32(path(L"game.pak.qxpart"), path(L"game.pak")), 0u);
    EXPECT_EQ(read(path(L"game.pak")), "new bytes");
    EXPECT_FALSE(fs::exists(path(L"game.pak.qxpart")));

    // No target exists this time, and the name is outside ASCII, so the wide path has to arrive
    // unchanged.
    write(path(L"\u0645\u062a\u0646.qxtmp"), "first");
    EXPECT_EQ(replaceFileWin32(path(L"\u0645\u062a\u0646.qxtmp"), path(L"\u0645\u062a\u0646")), 0u);
    EXPECT_EQ(read(path(L"\u0645\u062a\u0646")), "first");
}

TEST_F(ReplaceFileWin32, AFailedMoveLeavesTheTargetAsItWas) {
    write(path(L"appmanifest_4420.acf"), "old manifest");
    // The source is missing: the target is not deleted first.
    EXPECT_EQ(replaceFileWin32(path(L"missing.qxtmp"), path(L"appmanifest_4420.acf")),
              static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(read(path(L"appmanifest_4420.acf")), "old manifest");

    // A folder in the target's place is not replaced either.
    write(path(L"data.bin.qxpart"), "bytes");
    ASSERT_TRUE(fs::create_directory(path(L"data.bin")));
    // Only a non-zero result is asked for, not a particular error code; the source must survive
    // too.
    EXPECT_NE(replaceFileWin32(path(L"data.bin.qxpart"), path(L"data.bin")), 0u);
    EXPECT_TRUE(fs::is_directory(path(L"data.bin")));
    EXPECT_EQ(read(path(L"data.bin.qxpart")), "bytes");
}

}  // namespace
}  // namespace quillarene
