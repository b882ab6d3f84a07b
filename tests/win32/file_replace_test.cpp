#include "base/file_replace_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace quillarene {
namespace {

namespace fs = std::filesystem;

class ReplaceFileWin32 : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               (L"quillarene-replace-" + std::to_wstring(GetCurrentProcessId()));
        fs::remove_all(dir_);
        ASSERT_TRUE(fs::create_directories(dir_));
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    std::wstring path(const wchar_t* name) const { return (dir_ / name).wstring(); }
    static void write(const std::wstring& p, const std::string& text) {
        std::ofstream out(fs::path(p), std::ios::binary | std::ios::trunc);
        out << text;
    }
    static std::string read(const std::wstring& p) {
        std::ifstream in(fs::path(p), std::ios::binary);
        if (!in) return "<missing>";
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir_;
};

TEST_F(ReplaceFileWin32, ReplacesAnExistingTargetAndMakesAMissingOne) {
    write(path(L"game.pak.qxpart"), "new bytes");
    write(path(L"game.pak"), "old bytes");
    EXPECT_EQ(replaceFileWin32(path(L"game.pak.qxpart"), path(L"game.pak")), 0u);
    EXPECT_EQ(read(path(L"game.pak")), "new bytes");
    EXPECT_FALSE(fs::exists(path(L"game.pak.qxpart")));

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
    EXPECT_NE(replaceFileWin32(path(L"data.bin.qxpart"), path(L"data.bin")), 0u);
    EXPECT_TRUE(fs::is_directory(path(L"data.bin")));
    EXPECT_EQ(read(path(L"data.bin.qxpart")), "bytes");
}

}  // namespace
}  // namespace quillarene
