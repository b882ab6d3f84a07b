#pragma once

namespace quillarene {

// fsync on the descriptor; true when the system took the buffers.
bool fsyncFilePosix(int descriptor);

}  // namespace quillarene
