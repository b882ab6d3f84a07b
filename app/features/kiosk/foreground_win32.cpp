#include "features/kiosk/foreground_win32.h"

#include <windows.h>

namespace quillarene {
namespace {

// How long the holder's thread may take to answer before the take goes on without it.
constexpr UINT kAnswerLimitMs = 100;

// Whether the thread of window runs its messages: Windows' hung flag (no messages for 5 s),
// else an empty message answered within the limit.
bool answers(HWND window) {
    if (IsHungAppWindow(window)) return false;
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kAnswerLimitMs,
                               &result) != 0;
}

// This thread's input joined to another thread's for one scope.
class InputAttachment {
public:
    InputAttachment(DWORD own, DWORD other)
        : own_(own), other_(other), attached_(AttachThreadInput(own, other, TRUE) != FALSE) {}
    ~InputAttachment() { detach(); }
    InputAttachment(const InputAttachment&) = delete;
    InputAttachment& operator=(const InputAttachment&) = delete;
    bool attached() const { return attached_; }
    void detach() {
        if (attached_) AttachThreadInput(own_, other_, FALSE);
        attached_ = false;
    }

private:
    DWORD own_;
    DWORD other_;
    bool attached_;
};

}  // namespace

bool takeForegroundWin32(std::intptr_t handle) {
    const HWND window = reinterpret_cast<HWND>(handle);
    if (window == nullptr || !IsWindow(window)) return false;
    const HWND holder = GetForegroundWindow();
    if (holder == window) return true;
    const DWORD own = GetCurrentThreadId();
    const DWORD holding = holder != nullptr ? GetWindowThreadProcessId(holder, nullptr) : 0;
    if (holding == 0 || holding == own) {
        BringWindowToTop(window);
        SetForegroundWindow(window);
        SetActiveWindow(window);
        SetFocus(window);
        return GetForegroundWindow() == window;
    }
    if (!answers(holder)) {
        // Joined to a thread that does not run its messages, the activation and focus calls
        // would wait on it (and the lock screen with them): only what needs no answer from it.
        BringWindowToTop(window);
        SetForegroundWindow(window);
        return GetForegroundWindow() == window;
    }
    {
        InputAttachment input(own, holding);
        BringWindowToTop(window);
        SetForegroundWindow(window);
        SetActiveWindow(window);
        SetFocus(window);
        if (!input.attached()) return GetForegroundWindow() == window;
    }
    // Some systems (wine) leave the foreground with the input this thread just left; the
    // window is in front now, so it may take it again.
    if (GetForegroundWindow() != window) {
        SetForegroundWindow(window);
        SetFocus(window);
    }
    return GetForegroundWindow() == window;
}

}  // namespace quillarene
