#include "music/music_keys_win32.h"

#include <windows.h>

namespace quillarene {

bool musicKeyDownWin32(int virtualKey) {
    return (static_cast<unsigned short>(GetAsyncKeyState(virtualKey)) & 0x8000u) != 0;
}

}  // namespace quillarene
