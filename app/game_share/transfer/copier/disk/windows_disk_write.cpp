/*
 * Turns the plain Windows code of a write into a DiskError, so callers see a full disk without
 * knowing Windows codes.
 */
#include "game_share/transfer/copier/disk/windows_disk_write.h"

#include <QFile>

#include "game_share/transfer/copier/disk/disk_write_win32.h"

namespace quillarene {
namespace {

constexpr unsigned long kErrorHandleDiskFull = 39;
constexpr unsigned long kErrorDiskFull = 112;
constexpr unsigned long kErrorInvalidHandle = 6;

}  // namespace

bool isWindowsDiskFull(unsigned long error) {
    return error == kErrorDiskFull || error == kErrorHandleDiskFull;
}

DiskError windowsWriteAll(QFile& file, const char* data, qint64 size) {
    const int descriptor = file.handle();
    const unsigned long error =
        descriptor < 0 ? kErrorInvalidHandle : writeAllWin32(descriptor, data, size);
    // Code 112 gives {112, true} and ends as "no-space"; 6 gives {6, false} and ends as
    // "write-error".
    return {long(error), isWindowsDiskFull(error)};
}

}  // namespace quillarene
