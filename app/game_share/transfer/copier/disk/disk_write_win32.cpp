/*
 * Writes a buffer through the Windows handle behind a C runtime descriptor, piece by piece until
 * all is gone.
 */
#include "game_share/transfer/copier/disk/disk_write_win32.h"

#include <io.h>
#include <windows.h>

#include <algorithm>

namespace quillarene {

unsigned long writeAllWin32(int descriptor, const char* data, long long size) {
    // The C runtime may end the process for a descriptor that cannot be one.
    if (descriptor < 0) return ERROR_INVALID_HANDLE;
    const intptr_t raw = _get_osfhandle(descriptor);
    if (raw == -1 || raw == -2) return ERROR_INVALID_HANDLE;
    const HANDLE file = reinterpret_cast<HANDLE>(raw);
    while (size > 0) {
        // WriteFile takes a 32-bit count, so 5 GiB goes as five pieces of 1 GiB.
        const DWORD want = static_cast<DWORD>(std::min<long long>(size, 1ll << 30));
        DWORD wrote = 0;
        if (!WriteFile(file, data, want, &wrote, nullptr)) {
            const DWORD error = GetLastError();
            return error == 0 ? ERROR_WRITE_FAULT : error;
        }
        // Without this, a write that succeeds with no bytes would loop forever.
        if (wrote == 0) return ERROR_WRITE_FAULT;
        data += wrote;
        size -= wrote;
    }
    return 0;
}

}  // namespace quillarene
