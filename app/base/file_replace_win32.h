#pragma once

#include <string>

namespace quillarene {

// Moves the file at from into to's place in one step (MoveFileExW, replacing and written
// through): to keeps its old content until the new one is there, and is never missing. Both
// paths go in their long form, so a game's deep files reach their place too.
// Returns 0 on success, otherwise the Windows error code; on failure to is left as it was.
unsigned long replaceFileWin32(const std::wstring& from, const std::wstring& to);

}  // namespace quillarene
