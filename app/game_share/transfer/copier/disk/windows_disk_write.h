#pragma once

#include <QtGlobal>

#include "game_share/transfer/copier/disk/disk_write.h"

class QFile;

namespace quillarene {

// The Windows side of writeAll: WriteFile on the file's handle, its error code read as the
// disk being full for ERROR_DISK_FULL (112) and ERROR_HANDLE_DISK_FULL (39). Qt's Windows file
// engine calls every failed write a WriteError, so the code is taken from Windows itself.
DiskError windowsWriteAll(QFile& file, const char* data, qint64 size);
bool isWindowsDiskFull(unsigned long error);

}  // namespace quillarene
