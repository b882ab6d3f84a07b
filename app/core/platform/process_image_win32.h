#pragma once

#include <optional>
#include <string>

namespace quillarene {

// The full Win32 path of a process's image (QueryFullProcessImageNameW), or nothing when the
// process cannot be opened or its path not read.
std::optional<std::wstring> processImagePathWin32(unsigned long pid);

// The account a process runs under, as tasklist's user column names it ("DOMAIN\\account"),
// read in UTF-16 from the process's token; nothing when the process or its token cannot be
// opened or the account not named.
std::optional<std::wstring> processOwnerWin32(unsigned long pid);

}  // namespace quillarene
