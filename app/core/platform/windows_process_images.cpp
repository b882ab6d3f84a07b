/*
 * Bridges the Qt-facing process lookups to the Win32 functions, checking the 64-bit pid before
 * narrowing it and turning the wide text into QString.
 */
#include "core/platform/windows_process_images.h"

#include "core/platform/process_image_win32.h"

namespace quillarene {

std::optional<QString> WindowsProcessImagePaths::imagePath(qint64 pid) const {
    // Windows pids are 32 bits wide. Without this check 4294967296 would be cut to 0 and ask about
    // another process.
    if (pid < 0 || pid > 0xFFFFFFFFll) return std::nullopt;
    const auto path = processImagePathWin32(static_cast<unsigned long>(pid));
    if (!path) return std::nullopt;
    return QString::fromStdWString(*path);
}

std::optional<QString> WindowsProcessOwners::owner(qint64 pid) const {
    if (pid < 0 || pid > 0xFFFFFFFFll) return std::nullopt;
    const auto owner = processOwnerWin32(static_cast<unsigned long>(pid));
    if (!owner) return std::nullopt;
    return QString::fromStdWString(*owner);
}

}  // namespace quillarene
