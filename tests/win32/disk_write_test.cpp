#include "game_share/transfer/copier/disk/disk_write_win32.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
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

class WriteAllWin32 : public Win32TempFolder {
protected:
    WriteAllWin32() : Win32TempFolder(L"write") {}
};

TEST_F(WriteAllWin32, WritesEveryByteAtTheDescriptorsPlace) {
    const std::wstring file = path(L"game.pak.qxpart");
    const int fd =
        _wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    ASSERT_GE(fd, 0);
    const std::string big(3 * 1024 * 1024 + 7, 'q');
    EXPECT_EQ(writeAllWin32(fd, "quill", 5), 0u);
    EXPECT_EQ(writeAllWin32(fd, big.data(), static_cast<long long>(big.size())), 0u);
    _close(fd);
    EXPECT_EQ(read(file), "quill" + big);
}

TEST_F(WriteAllWin32, AnswersWindowsOwnErrorCode) {
    const std::wstring file = path(L"read-only.bin");
    std::ofstream(fs::path(file)) << "x";
    const int fd = _wopen(file.c_str(), _O_RDONLY | _O_BINARY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(writeAllWin32(fd, "quill", 5), static_cast<unsigned long>(ERROR_ACCESS_DENIED));
    _close(fd);
    EXPECT_EQ(writeAllWin32(-1, "quill", 5), static_cast<unsigned long>(ERROR_INVALID_HANDLE));
}

}  // namespace
}  // namespace quillarene
