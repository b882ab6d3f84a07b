#pragma once

#include <QFile>

#include "base/file_sync_posix.h"
#include "base/file_sync_win32.h"
#include "base/platform.h"

namespace quillarene {

// Flushes Qt's buffer and then the system's to the disk; false when either refuses.
inline bool syncFileToDisk(QFile& file) {
    if (!file.flush() || file.handle() < 0) return false;
    if constexpr (kWindowsBuild) return commitFileWin32(file.handle());
    return fsyncFilePosix(file.handle());
}

}  // namespace quillarene
