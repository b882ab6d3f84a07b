/*
 * Finds the free space of a path's drive by cutting the path down to its root, so the folder
 * itself need not exist yet.
 */
#include "game_share/transfer/copier/disk/disk_space_win32.h"

#include <windows.h>

#include "base/long_path.h"

namespace quillarene {

std::optional<std::uint64_t> freeBytesAtWin32(const std::wstring& path) {
    if (path.size() < 2 || path[1] != L':') return std::nullopt;
    const wchar_t letter = path[0];
    if (!((letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z')))
        return std::nullopt;
    const std::wstring root = longPathForm(std::wstring{letter, L':', L'\\'});
    // INVALID_FILE_ATTRIBUTES has every bit set and would pass the directory test, so it is
    // compared first.
    const DWORD attributes = GetFileAttributesW(root.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    ULARGE_INTEGER available{}, total{}, totalFree{};
    if (!GetDiskFreeSpaceExW(root.c_str(), &available, &total, &totalFree)) return std::nullopt;
    return static_cast<std::uint64_t>(available.QuadPart);
}

}  // namespace quillarene
