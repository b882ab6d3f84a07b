#pragma once

namespace quillarene {

// True while the key of the virtual-key code is down, whichever program has the focus
// (the high bit of GetAsyncKeyState).
bool musicKeyDownWin32(int virtualKey);

}  // namespace quillarene
