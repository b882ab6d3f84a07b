#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillarene {

// Bytes free for the calling user on the drive of path ("D:\Games\X" asks "D:\"); nothing
// when the path has no drive letter, the drive's root does not exist or Windows cannot say.
std::optional<std::uint64_t> freeBytesAtWin32(const std::wstring& path);

}  // namespace quillarene
