#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

namespace quillarene {

// SystemParametersInfoW as the accessibility switch uses it, so tests can record the calls.
class SystemParametersWin32 {
public:
    virtual ~SystemParametersWin32() = default;
    virtual bool systemParametersInfo(unsigned action, unsigned param, void* pv, unsigned flags);
    static SystemParametersWin32& system();
};

// The flags of the three accessibility features whose hot keys open a dialog.
struct AccessibilityFlagsWin32 {
    std::uint32_t stickyKeys = 0;  // STICKYKEYS.dwFlags
    std::uint32_t filterKeys = 0;  // FILTERKEYS.dwFlags
    std::uint32_t toggleKeys = 0;  // TOGGLEKEYS.dwFlags
    bool operator==(const AccessibilityFlagsWin32&) const = default;
};

// Switches the Sticky, Filter and Toggle Keys hot keys off (Shift five times, right Shift
// held, NumLock held: each opens a dialog, a way out of a kiosk) and puts the user's own
// settings back. Changes hold for the running session only (flags 0: no profile write).
class AccessibilityHotkeysWin32 {
public:
    explicit AccessibilityHotkeysWin32(
        SystemParametersWin32& calls = SystemParametersWin32::system())
        : calls_(calls) {}
    // The first call keeps the settings it finds; later calls keep nothing new.
    void switchOff();
    // Restores what switchOff kept, once.
    void restore();
    bool off() const { return saved_.has_value(); }

    std::optional<AccessibilityFlagsWin32> read();
    void write(const AccessibilityFlagsWin32& flags);

private:
    SystemParametersWin32& calls_;
    std::optional<AccessibilityFlagsWin32> saved_;
};

// What the hook saw of one event: for the bench.
struct KeyHookSampleWin32 {
    std::uint32_t vkCode;
    bool swallowed;
    std::int64_t enteredTicks;       // QueryPerformanceCounter at the callback's start
    std::int64_t decidedTicks;       // and at its decision
    std::uint32_t eventTime;         // KBDLLHOOKSTRUCT.time (GetTickCount milliseconds)
    std::uint64_t decidedTickCount;  // GetTickCount64 at the decision
};

// The low-level keyboard hook, on a thread of its own with its own message loop. Windows
// silently drops a low-level hook whose callback misses LowLevelHooksTimeout (at most 1 s
// since Windows 10 1709); on the UI thread any stall of the UI would switch the guard off for
// good. The hook is re-armed on every start and periodically: the new hook is installed
// before the old one is removed, so no key slips through in between.
class KeyGuardWin32 {
public:
    static constexpr unsigned kRearmMs = 10000;

    explicit KeyGuardWin32(unsigned rearmMs = kRearmMs,
                           SystemParametersWin32& calls = SystemParametersWin32::system());
    ~KeyGuardWin32();
    KeyGuardWin32(const KeyGuardWin32&) = delete;
    KeyGuardWin32& operator=(const KeyGuardWin32&) = delete;

    // Installs the hook (or re-arms it); returns once the hook thread has answered.
    void start();
    // Removes the hook and restores the accessibility hot keys; returns once it is gone.
    void stop();
    bool running() const { return hook_.load() != 0; }
    // Hooks installed since construction (re-arms included).
    unsigned armCount() const { return arms_.load(); }

    // Calls of the hook procedure in this process, whatever instance installed it.
    static std::uint64_t hookCalls();
    using SampleTap = void (*)(const KeyHookSampleWin32&);
    // Sees every decision (nullptr: none); set it before start.
    static void setSampleTap(SampleTap tap);

private:
    void run();
    void post(unsigned message);
    void arm();
    void disarm();

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable answered_;
    std::atomic<std::uint32_t> threadId_{0};
    std::atomic<std::intptr_t> hook_{0};
    std::atomic<unsigned> arms_{0};
    std::uint64_t requests_ = 0;
    std::uint64_t answers_ = 0;
    unsigned rearmMs_;
    std::uintptr_t timer_ = 0;
    AccessibilityHotkeysWin32 accessibility_;
};

}  // namespace quillarene
