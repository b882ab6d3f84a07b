#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game_share/folder_lister_win32.h"

namespace quillarene {

// A test with a folder of its own under the temporary folder, named for the test and the
// process, made empty before each test and removed after it (by the agent's own removal, which
// reaches past 260 characters and leaves what a link points to); with small file helpers.
class Win32TempFolder : public ::testing::Test {
protected:
    explicit Win32TempFolder(const wchar_t* name) : name_(name) {}
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() /
            (std::wstring(L"quillarene-") + name_ + L"-" + std::to_wstring(GetCurrentProcessId()));
        removeFolderTree(folderListerWin32(), dir_.wstring());
        ASSERT_TRUE(std::filesystem::create_directories(dir_));
    }
    void TearDown() override { removeFolderTree(folderListerWin32(), dir_.wstring()); }
    std::wstring path(const wchar_t* name) const { return (dir_ / name).wstring(); }
    static void write(const std::wstring& p, const std::string& text) {
        std::ofstream out(std::filesystem::path(p), std::ios::binary | std::ios::trunc);
        out << text;
    }
    // What the file holds, or "<missing>".
    static std::string read(const std::wstring& p) {
        std::ifstream in(std::filesystem::path(p), std::ios::binary);
        if (!in) return "<missing>";
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path dir_;

private:
    const wchar_t* name_;
};

}  // namespace quillarene
