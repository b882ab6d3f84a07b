#include "base/file_sync_win32.h"

#include <io.h>

namespace quillarene {

bool commitFileWin32(int descriptor) { return _commit(descriptor) == 0; }

}  // namespace quillarene
