#pragma once

#include <optional>
#include <string>

namespace quillarene {

// The full Win32 path of a process's image (QueryFullProcessImageNameW), or nothing when the
// process cannot be opened or its path not read.
std::optional<std::wstring> processImagePathWin32(unsigned long pid);

}  // namespace quillarene
