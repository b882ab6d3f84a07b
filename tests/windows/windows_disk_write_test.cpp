#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "game_share/transfer/copier/disk/windows_disk_write.h"
#include "support/test_files.h"
#include "support/win32_fakes/win32_fakes.h"

using namespace quillarene;

// Qt's Windows file engine calls every failed WriteFile a WriteError: the copy reads the
// disk's state from Windows' own code, so the owner is told the disk is full when it is.
TEST(WindowsDiskWrite, TheDiskFullCodesOfWindowsReadNoSpace) {
    struct Row {
        unsigned long error;
        const char* reason;
    };
    const Row rows[] = {{112, "no-space"},    // ERROR_DISK_FULL
                        {39, "no-space"},     // ERROR_HANDLE_DISK_FULL
                        {5, "write-error"},   // ERROR_ACCESS_DENIED
                        {33, "write-error"},  // ERROR_LOCK_VIOLATION
                        {1784, "write-error"}};
    QTemporaryDir tmp;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.error);
        Win32Fakes::state().reset();
        Win32Fakes::state().diskWriteErrors = {row.error};
        QFile file(tmp.filePath("game.pak.qxpart"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
        const DiskError error = windowsWriteAll(file, "quill", 5);
        EXPECT_EQ(error.code, long(row.error));
        EXPECT_EQ(diskFailure(error).toStdString(), row.reason);
        ASSERT_EQ(Win32Fakes::state().diskWrites.size(), 1u);
        EXPECT_EQ(Win32Fakes::state().diskWrites.front(), std::make_pair(file.handle(), 5ll));
    }
}

TEST(WindowsDiskWrite, AWriteWindowsTakesLandsInTheFile) {
    Win32Fakes::state().reset();
    QTemporaryDir tmp;
    QFile file(tmp.filePath("game.pak.qxpart"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    EXPECT_FALSE(windowsWriteAll(file, "quill", 5).failed());
    file.close();
    EXPECT_EQ(quillarene::test::readBytes(tmp.filePath("game.pak.qxpart")), QByteArray("quill"));
    // A file that is not open has no handle to give Windows.
    EXPECT_TRUE(windowsWriteAll(file, "x", 1).failed());
    EXPECT_FALSE(windowsWriteAll(file, "x", 1).full);
}
