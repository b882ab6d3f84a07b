#pragma once

#include <cstdint>

namespace quillarene {

// Makes window (an HWND of the calling thread) the foreground window and gives it the keyboard,
// also while another program's window holds the foreground. Windows' foreground lock lets a
// program that is not in the foreground only flash its taskbar button; for the call, this
// thread's input is attached to the thread that owns the foreground window, which may hand
// it over. A holder whose thread does not answer (a hung game) is not joined: the take then
// does only what needs no answer from it, and returns at once. True when window is the
// foreground window afterwards.
bool takeForegroundWin32(std::intptr_t window);

}  // namespace quillarene
