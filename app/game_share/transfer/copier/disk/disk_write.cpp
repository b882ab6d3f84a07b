/*
 * Sends a write to the system the build is for and returns both systems' errors in one form.
 */
#include "game_share/transfer/copier/disk/disk_write.h"

#include <QFile>

#include <cerrno>

#include "base/platform.h"
#include "game_share/transfer/copier/disk/disk_write_posix.h"
#include "game_share/transfer/copier/disk/windows_disk_write.h"

namespace quillarene {

DiskError writeAll(QFile& file, const char* data, qint64 size) {
    if constexpr (kWindowsBuild) {
        return windowsWriteAll(file, data, size);
    } else {
        const int descriptor = file.handle();
        // A closed file has handle -1; EBADF makes that a failure without a write.
        const int error = descriptor < 0 ? EBADF : writeAllPosix(descriptor, data, size);
        return {long(error), isDiskFullPosix(error)};
    }
}

}  // namespace quillarene
