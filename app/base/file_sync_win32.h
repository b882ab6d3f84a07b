#pragma once

namespace quillarene {

// Writes the file's buffers through to the disk (_commit on the C runtime's descriptor); true
// when the system took them.
bool commitFileWin32(int descriptor);

}  // namespace quillarene
