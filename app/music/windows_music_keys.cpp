#include "music/music_hotkeys.h"
#include "music/music_keys_win32.h"

namespace quillarene {

MusicHotkeys::KeyReader MusicHotkeys::windowsKeyReader() {
    return [](int vk) { return musicKeyDownWin32(vk); };
}

}  // namespace quillarene
