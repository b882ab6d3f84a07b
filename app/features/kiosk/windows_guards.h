#pragma once

#include <QtGlobal>
#include <memory>

#include "features/kiosk/kiosk_guards.h"
#include "features/kiosk/window_manager.h"

namespace quillarene {

class KeyGuardWin32;
class DesktopCallsWin32;
class ScreenGuardState;

// The low-level keyboard hook; it runs on a thread of its own (see KeyGuardWin32).
class WindowsKeyGuard final : public KeyGuard {
public:
    WindowsKeyGuard();
    ~WindowsKeyGuard() override;
    void start() override;
    void stop() override;

private:
    std::unique_ptr<KeyGuardWin32> hook_;
};

// Taskbars, the own window and the other monitors' covers over user32.
class WindowsScreenGuard final : public ScreenGuard {
public:
    // ownWindow: the agent window's native handle (QWindow::winId()).
    explicit WindowsScreenGuard(quintptr ownWindow);
    ~WindowsScreenGuard() override;
    void configure(bool coverOthers, bool fillOwn, bool topmost) override;
    void tick() override;
    void disable() override;

private:
    std::unique_ptr<DesktopCallsWin32> desktop_;
    std::unique_ptr<ScreenGuardState> state_;
};

// The foreground taken over user32 (see takeForegroundWin32).
class WindowsForeground final : public WindowForeground {
public:
    void take(quintptr window) override;
};

}  // namespace quillarene
