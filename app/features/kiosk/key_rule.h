#pragma once

// The keyboard guard's decision, free of Windows and Qt so that it can be checked anywhere.

#include <cstdint>

namespace quillarene {

enum class KeyVerdict { pass, swallow };

inline constexpr int kHookAction = 0;                 // HC_ACTION
inline constexpr std::uint32_t kInjectedFlag = 0x10;  // LLKHF_INJECTED
inline constexpr std::uint32_t kVkControl = 17;
inline constexpr std::uint32_t kVkMenu = 18;
inline constexpr std::uint32_t kVkEscape = 27;
inline constexpr std::uint32_t kVkLeftWin = 91;
inline constexpr std::uint32_t kVkRightWin = 92;

// One keyboard event as the hook sees it; haveEvent is false for a null structure pointer.
// keyDown(vk) reads the live key state and is asked only for events that are looked at.
template <class KeyDown>
KeyVerdict keyVerdict(int code, bool haveEvent, std::uint32_t vkCode, std::uint32_t flags,
                      KeyDown&& keyDown) {
    if (code != kHookAction || !haveEvent) return KeyVerdict::pass;
    // Another program's keys (a remote-control tool, the cafe's own software) go through.
    if (flags & kInjectedFlag) return KeyVerdict::pass;
    const bool ctrl = keyDown(kVkControl);
    const bool alt = keyDown(kVkMenu);
    switch (vkCode) {
        case kVkLeftWin:
        case kVkRightWin:
            return KeyVerdict::swallow;
        case kVkEscape:
            return ctrl || alt ? KeyVerdict::swallow : KeyVerdict::pass;
        default:
            return KeyVerdict::pass;
    }
}

}  // namespace quillarene
