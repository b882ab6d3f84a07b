#pragma once

namespace quillarene {

// The low-level keyboard guard as the window-mode driver switches it.
class KeyGuard {
public:
    virtual ~KeyGuard() = default;
    // Idempotent; a second start re-arms the hook.
    virtual void start() = 0;
    virtual void stop() = 0;
};

// The taskbars, the own window's fill and the covers of other monitors.
class ScreenGuard {
public:
    virtual ~ScreenGuard() = default;
    // Switches the guard on with these switches and runs one pass at once.
    virtual void configure(bool coverOthers, bool fillOwn, bool topmost) = 0;
    // One pass; nothing while the guard is off.
    virtual void tick() = 0;
    // Off: covers destroyed, taskbars shown again.
    virtual void disable() = 0;
};

}  // namespace quillarene
