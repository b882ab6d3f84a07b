/*
 * Wraps the Linux calls for writing and flushing, handing errors back as errno values with 0 for
 * success.
 */
#include "game_share/transfer/copier/disk/disk_write_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quillarene {

int writeAllPosix(int descriptor, const char* data, long long size) {
    while (size > 0) {
        const ssize_t n = ::write(descriptor, data, size_t(size));
        if (n < 0) {
            // A signal came before any byte was written, so the same bytes are tried again.
            if (errno == EINTR) continue;
            return errno;
        }
        // A short write is followed by the one that says why.
        data += n;
        // If 4 of 10 bytes went, the next call starts at the fifth with 6 left.
        size -= n;
    }
    return 0;
}

bool isDiskFullPosix(int error) { return error == ENOSPC || error == EDQUOT; }

void startWritebackPosix(int descriptor) {
    ::sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
}

int syncFileSystemPosix(const char* path) {
    const int descriptor = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return errno;
    // errno is kept before close, which may overwrite it.
    const int error = ::syncfs(descriptor) == 0 ? 0 : errno;
    ::close(descriptor);
    return error;
}

}  // namespace quillarene
