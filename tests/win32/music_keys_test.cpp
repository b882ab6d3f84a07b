// The music key reader under wine: keys injected with SendInput show in the asynchronous key
// state until they are released.
#include "music/music_keys_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using quillarene::musicKeyDownWin32;

void send(const std::vector<WORD>& keys, bool up) {
    std::vector<INPUT> in(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        in[i].type = INPUT_KEYBOARD;
        in[i].ki.wVk = keys[i];
        in[i].ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    }
    ASSERT_EQ(SendInput(UINT(in.size()), in.data(), sizeof(INPUT)), UINT(in.size()));
}

// The state changes as the input is processed; give it a moment.
bool settlesTo(int vk, bool down) {
    for (int waited = 0; waited < 2000; waited += 10) {
        if (musicKeyDownWin32(vk) == down) return true;
        Sleep(10);
    }
    return false;
}

TEST(MusicKeysWin32, InjectedKeysReadDownUntilReleased) {
    const std::vector<WORD> keys = {VK_MEDIA_PLAY_PAUSE,
                                    VK_MEDIA_NEXT_TRACK,
                                    VK_MEDIA_PREV_TRACK,
                                    VK_CONTROL,
                                    VK_MENU,
                                    VK_SPACE,
                                    VK_RIGHT,
                                    VK_UP,
                                    'M'};
    for (WORD vk : keys) {
        EXPECT_FALSE(musicKeyDownWin32(vk)) << vk;
        send({vk}, false);
        EXPECT_TRUE(settlesTo(vk, true)) << vk;
        send({vk}, true);
        EXPECT_TRUE(settlesTo(vk, false)) << vk;
    }
}

TEST(MusicKeysWin32, ACombinationHoldsEveryKeyAtOnce) {
    send({VK_CONTROL, VK_MENU, VK_RIGHT}, false);
    EXPECT_TRUE(settlesTo(VK_RIGHT, true));
    EXPECT_TRUE(musicKeyDownWin32(VK_CONTROL));
    EXPECT_TRUE(musicKeyDownWin32(VK_MENU));
    EXPECT_FALSE(musicKeyDownWin32(VK_SHIFT));
    EXPECT_FALSE(musicKeyDownWin32(VK_LWIN));
    send({VK_RIGHT, VK_MENU, VK_CONTROL}, true);
    EXPECT_TRUE(settlesTo(VK_CONTROL, false));
    EXPECT_FALSE(musicKeyDownWin32(VK_RIGHT));
}

}  // namespace
