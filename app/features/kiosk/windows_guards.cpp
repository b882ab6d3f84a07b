/*
 * Forwards the kiosk guard interfaces to their Win32 implementations, which callers of the header
 * see only as forward declarations. The screen guard's calls go to a state object that reaches the
 * desktop through a separate calls object.
 */
#include "features/kiosk/windows_guards.h"

#include "features/kiosk/foreground_win32.h"
#include "features/kiosk/key_guard_win32.h"
#include "features/kiosk/screen_guard_win32.h"

namespace quillarene {

WindowsKeyGuard::WindowsKeyGuard() : hook_(std::make_unique<KeyGuardWin32>()) {}
WindowsKeyGuard::~WindowsKeyGuard() = default;
void WindowsKeyGuard::start() { hook_->start(); }
void WindowsKeyGuard::stop() { hook_->stop(); }

// state_ is built from *desktop_, so desktop_ must stay declared first in the class: members are
// built in declaration order and destroyed in reverse.
WindowsScreenGuard::WindowsScreenGuard(quintptr ownWindow)
    : desktop_(std::make_unique<DesktopCallsWin32>()),
      state_(std::make_unique<ScreenGuardState>(*desktop_, static_cast<WindowHandle>(ownWindow))) {}
WindowsScreenGuard::~WindowsScreenGuard() = default;
void WindowsScreenGuard::configure(bool coverOthers, bool fillOwn, bool topmost) {
    state_->configure(coverOthers, fillOwn, topmost);
}
void WindowsScreenGuard::tick() { state_->tick(); }
void WindowsScreenGuard::disable() { state_->disable(); }

void WindowsForeground::take(quintptr window) {
    takeForegroundWin32(static_cast<std::intptr_t>(window));
}

}  // namespace quillarene
