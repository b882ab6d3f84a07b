#pragma once

#include <string>
#include <string_view>

namespace quillarene {

// The form of a Windows path that every Win32 file call takes: "\\?\C:\..." for a drive path,
// "\\?\UNC\server\share\..." for a share, so that a game's deep files are reached past the
// 260-character limit. That form is taken literally by Windows, so it is built clean here: "/"
// becomes "\", empty and "." segments go, ".." takes the segment before it (never the drive
// or the share). A path already in that form or naming a device ("\\.\") is kept, and so is
// one that is not absolute (relative, "C:name", "\name"): without the current folder it has
// no long form.
std::wstring longPathForm(std::wstring_view path);

}  // namespace quillarene
