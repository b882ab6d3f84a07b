#include "base/file_sync_posix.h"

#include <unistd.h>

namespace quillarene {

bool fsyncFilePosix(int descriptor) { return ::fsync(descriptor) == 0; }

}  // namespace quillarene
