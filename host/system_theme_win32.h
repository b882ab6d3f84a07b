#pragma once

#include <windows.h>

#include <functional>

namespace quillarene {

// Sets the title bar's immersive dark mode (DWM attribute 20).
using DarkModeSetter = std::function<void(HWND, BOOL)>;
DarkModeSetter SystemDarkModeSetter();

// Reads "AppsUseLightTheme" and sets the dark title bar from it; leaves it alone when unread.
void ApplySystemTheme(HWND window, const DarkModeSetter& setDarkMode = SystemDarkModeSetter());

// Applies the theme again whenever the Windows colours change, for as long as the window
// lives (the window is subclassed; its own handling goes on as before).
bool FollowSystemTheme(HWND window, DarkModeSetter setDarkMode = SystemDarkModeSetter());

}  // namespace quillarene
