#pragma once

#include "game_share/folder_tree.h"

namespace quillarene {

// The folder calls on Windows, every path in its long form. FILE_ATTRIBUTE_REPARSE_POINT
// marks a link, whatever its kind: a junction or a symbolic link is removed with
// RemoveDirectoryW or DeleteFileW, which take the link itself, and is never listed. A listed
// folder is opened without delete sharing and read through that handle, so while the listing
// is held nobody can move the folder away and put a link in its place.
const FolderLister& folderListerWin32();

}  // namespace quillarene
