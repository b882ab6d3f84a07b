/*
 * Keeps the Windows keys, Ctrl+Esc and Alt+Esc from reaching other programs, and turns off the
 * accessibility hot keys meanwhile. A dedicated thread owns the keyboard hook and its re-arm
 * timer; start and stop post it a message and block until it has answered. Each key event goes
 * through keyHookProc, which leaves the decision to keyVerdict. The accessibility flags are
 * changed on the caller's thread, not on the hook thread.
 */
#include "features/kiosk/key_guard_win32.h"

#include <windows.h>

#include "features/kiosk/key_rule.h"

namespace quillarene {
namespace {

constexpr UINT kArmMessage = WM_APP + 1;
constexpr UINT kDisarmMessage = WM_APP + 2;

// The hook procedure is a plain callback without an instance pointer, so what it needs is
// process-wide and shared by all guards.
std::atomic<std::intptr_t> currentHook{0};
std::atomic<std::uint64_t> calls{0};
std::atomic<KeyGuardWin32::SampleTap> sampleTap{nullptr};

std::int64_t ticksNow() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

// Two key-state reads and nothing else before the answer: Windows waits for it.
LRESULT CALLBACK keyHookProc(int code, WPARAM message, LPARAM data) {
    // Loaded once, so the test and the later call use the same pointer even if setSampleTap runs
    // in between.
    const KeyGuardWin32::SampleTap tap = sampleTap.load(std::memory_order_relaxed);
    const std::int64_t entered = tap ? ticksNow() : 0;
    calls.fetch_add(1, std::memory_order_relaxed);
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
    // GetAsyncKeyState sets the top bit of a signed 16-bit value while a key is down, hence the
    // test for below zero. Esc (27) with Ctrl held gives swallow; Esc alone gives pass.
    const KeyVerdict verdict =
        keyVerdict(code, key != nullptr, key ? key->vkCode : 0, key ? key->flags : 0,
                   [](std::uint32_t vk) { return GetAsyncKeyState(static_cast<int>(vk)) < 0; });
    // The tap runs inside the callback, so its time counts towards the hook's time limit; it must
    // be quick.
    if (tap && key && code == HC_ACTION)
        tap({key->vkCode, verdict == KeyVerdict::swallow, entered, ticksNow(), key->time,
             GetTickCount64()});
    // A nonzero result ends the event here: neither later hooks nor the focused window get the
    // key.
    if (verdict == KeyVerdict::swallow) return 1;
    return CallNextHookEx(reinterpret_cast<HHOOK>(currentHook.load()), code, message, data);
}

// Clearing this bit leaves the others alone: flags 0x7 become 0x3, so a feature the user has
// switched on stays on.
constexpr DWORD kHotkeyActive = 0x00000004;  // SKF_, FKF_ and TKF_HOTKEYACTIVE alike

}  // namespace

bool SystemParametersWin32::systemParametersInfo(unsigned action, unsigned param, void* pv,
                                                 unsigned flags) {
    return SystemParametersInfoW(action, param, pv, flags) != FALSE;
}

SystemParametersWin32& SystemParametersWin32::system() {
    static SystemParametersWin32 calls;
    return calls;
}

// All three or nothing: a partial set would later be restored with zeros for the missing one.
// Windows checks the size in each structure's first field, so it is filled in before the call.
std::optional<AccessibilityFlagsWin32> AccessibilityHotkeysWin32::read() {
    STICKYKEYS sticky{sizeof(STICKYKEYS), 0};
    FILTERKEYS filter{sizeof(FILTERKEYS), 0, 0, 0, 0, 0};
    TOGGLEKEYS toggle{sizeof(TOGGLEKEYS), 0};
    if (!calls_.systemParametersInfo(SPI_GETSTICKYKEYS, sizeof sticky, &sticky, 0) ||
        !calls_.systemParametersInfo(SPI_GETFILTERKEYS, sizeof filter, &filter, 0) ||
        !calls_.systemParametersInfo(SPI_GETTOGGLEKEYS, sizeof toggle, &toggle, 0))
        return std::nullopt;
    return AccessibilityFlagsWin32{sticky.dwFlags, filter.dwFlags, toggle.dwFlags};
}

// The structures are read again so that only the flags change (Filter Keys' timings stay).
void AccessibilityHotkeysWin32::write(const AccessibilityFlagsWin32& flags) {
    STICKYKEYS sticky{sizeof(STICKYKEYS), 0};
    if (calls_.systemParametersInfo(SPI_GETSTICKYKEYS, sizeof sticky, &sticky, 0)) {
        sticky.dwFlags = flags.stickyKeys;
        calls_.systemParametersInfo(SPI_SETSTICKYKEYS, sizeof sticky, &sticky, 0);
    }
    FILTERKEYS filter{sizeof(FILTERKEYS), 0, 0, 0, 0, 0};
    if (calls_.systemParametersInfo(SPI_GETFILTERKEYS, sizeof filter, &filter, 0)) {
        filter.dwFlags = flags.filterKeys;
        calls_.systemParametersInfo(SPI_SETFILTERKEYS, sizeof filter, &filter, 0);
    }
    TOGGLEKEYS toggle{sizeof(TOGGLEKEYS), 0};
    if (calls_.systemParametersInfo(SPI_GETTOGGLEKEYS, sizeof toggle, &toggle, 0)) {
        toggle.dwFlags = flags.toggleKeys;
        calls_.systemParametersInfo(SPI_SETTOGGLEKEYS, sizeof toggle, &toggle, 0);
    }
}

// The user's flags are kept before anything changes. A repeated call writes from the kept copy,
// not from the current state, so the already cleared flags never replace the originals. If the
// read fails, nothing is changed.
void AccessibilityHotkeysWin32::switchOff() {
    if (!saved_) {
        saved_ = read();
        if (!saved_) return;
    }
    write({saved_->stickyKeys & ~kHotkeyActive, saved_->filterKeys & ~kHotkeyActive,
           saved_->toggleKeys & ~kHotkeyActive});
}

void AccessibilityHotkeysWin32::restore() {
    if (!saved_) return;
    // Copied out first, because reset destroys the value that write still needs.
    const AccessibilityFlagsWin32 own = *saved_;
    saved_.reset();
    write(own);
}

KeyGuardWin32::KeyGuardWin32(unsigned rearmMs, SystemParametersWin32& calls)
    : rearmMs_(rearmMs), accessibility_(calls) {
    // The thread starts in the body, after every member is initialised. The wait ends once run has
    // published its thread id, without which post has no target.
    std::unique_lock lock(mutex_);
    thread_ = std::thread([this] { run(); });
    answered_.wait(lock, [this] { return threadId_.load() != 0; });
}

// stop comes first, while the loop can still answer it; WM_QUIT then ends the loop and the join
// waits for run to return.
KeyGuardWin32::~KeyGuardWin32() {
    stop();
    PostThreadMessageW(threadId_.load(), WM_QUIT, 0, 0);
    if (thread_.joinable()) thread_.join();
}

void KeyGuardWin32::start() {
    accessibility_.switchOff();
    post(kArmMessage);
}

void KeyGuardWin32::stop() {
    post(kDisarmMessage);
    accessibility_.restore();
}

std::uint64_t KeyGuardWin32::hookCalls() { return calls.load(); }

void KeyGuardWin32::setSampleTap(SampleTap tap) { sampleTap.store(tap); }

void KeyGuardWin32::post(unsigned message) {
    std::unique_lock lock(mutex_);
    // The lock covers both the count and the post, so tickets follow the queue's order. With three
    // requests made, this one is ticket 4 and waits until answers_ reaches 4; a later answer may
    // already have passed it, hence >=. A failed post gives its ticket back, or later callers
    // would wait for an answer that never comes.
    const std::uint64_t ticket = ++requests_;
    if (!PostThreadMessageW(threadId_.load(), message, 0, 0)) {
        --requests_;
        return;
    }
    answered_.wait(lock, [this, ticket] { return answers_ >= ticket; });
}

void KeyGuardWin32::run() {
    MSG msg;
    // The thread's message queue exists before anyone may post to it.
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    {
        // Stored under the mutex so that the constructor cannot miss the notification between its
        // check and its wait.
        std::lock_guard lock(mutex_);
        threadId_.store(GetCurrentThreadId());
    }
    answered_.notify_all();
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.hwnd == nullptr && (msg.message == kArmMessage || msg.message == kDisarmMessage)) {
            if (msg.message == kArmMessage)
                arm();
            else
                disarm();
            {
                // Counted even when arm installed nothing, so start returns either way; running()
                // tells whether a hook is in place.
                std::lock_guard lock(mutex_);
                ++answers_;
            }
            answered_.notify_all();
            continue;
        }
        if (msg.hwnd == nullptr && msg.message == WM_TIMER) {
            // KillTimer leaves timer messages already queued, so one may arrive after disarm;
            // without this check it would install the hook again.
            if (hook_.load() != 0) arm();
            continue;
        }
        DispatchMessageW(&msg);
    }
    disarm();
}

// The new hook first, then the old one goes: between the two both see every key.
void KeyGuardWin32::arm() {
    // Windows calls a low-level hook on the thread that installed it, through that thread's
    // message loop, so arm must run here. Thread id 0 covers all threads of the desktop.
    const HHOOK fresh =
        SetWindowsHookExW(WH_KEYBOARD_LL, keyHookProc, GetModuleHandleW(nullptr), 0);
    if (fresh == nullptr) return;  // the hook in place, if any, stays
    const std::intptr_t old = hook_.exchange(reinterpret_cast<std::intptr_t>(fresh));
    currentHook.store(reinterpret_cast<std::intptr_t>(fresh));
    if (old != 0) UnhookWindowsHookEx(reinterpret_cast<HHOOK>(old));
    arms_.fetch_add(1);
    // One timer serves all re-arms. timer_ is touched only on this thread and needs no lock.
    if (timer_ == 0) timer_ = SetTimer(nullptr, 0, rearmMs_, nullptr);
}

void KeyGuardWin32::disarm() {
    if (timer_ != 0) {
        KillTimer(nullptr, timer_);
        timer_ = 0;
    }
    const std::intptr_t old = hook_.exchange(0);
    if (old == 0) return;
    std::intptr_t expected = old;
    // Cleared only if it still holds this guard's hook; another guard may have stored its own
    // since.
    currentHook.compare_exchange_strong(expected, 0);
    UnhookWindowsHookEx(reinterpret_cast<HHOOK>(old));
}

}  // namespace quillarene
