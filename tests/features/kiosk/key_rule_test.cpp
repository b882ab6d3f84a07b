// The keyboard guard's decision for one event, as a table.
#include <gtest/gtest.h>

#include <set>

#include "features/kiosk/key_rule.h"

namespace quillarene {
namespace {

TEST(KeyRule, SwallowsTheWindowsKeysAndCtrlOrAltWithEscapeOnly) {
    constexpr std::uint32_t kTab = 9, kF4 = 115, kR = 'R', kD = 'D', kShift = 16;
    constexpr std::uint32_t kMediaPlay = 0xB3, kVolumeUp = 0xAF, kVolumeMute = 0xAD;
    struct Case {
        const char* name;
        // Only code 0 is judged: the rows with 1 and -1 carry a left Win press and still pass.
        int code;
        bool haveEvent;
        std::uint32_t vk, flags;
        // The keys that count as down when the rule asks; the key of the event itself is in vk.
        std::set<std::uint32_t> held;
        KeyVerdict verdict;
    };
    using enum KeyVerdict;
    // The letter rows hold the Win key down and still expect pass, because the rule stops the Win
    // press itself and not the letter after it. One injected row adds 0x01 to the flag, so the
    // injected bit must be tested by mask and not by equality.
    const Case cases[] = {
        {"left Win", 0, true, kVkLeftWin, 0, {}, swallow},
        {"right Win", 0, true, kVkRightWin, 0, {}, swallow},
        {"Win with Ctrl and Alt held", 0, true, kVkLeftWin, 0, {kVkControl, kVkMenu}, swallow},
        {"R of Win+R after the Win key", 0, true, kR, 0, {kVkLeftWin}, pass},
        {"D of Win+D after the Win key", 0, true, kD, 0, {kVkLeftWin}, pass},
        {"Ctrl+Esc", 0, true, kVkEscape, 0, {kVkControl}, swallow},
        {"Alt+Esc", 0, true, kVkEscape, 0, {kVkMenu}, swallow},
        {"Ctrl+Shift+Esc", 0, true, kVkEscape, 0, {kVkControl, kShift}, swallow},
        {"Esc alone", 0, true, kVkEscape, 0, {}, pass},
        {"Shift+Esc", 0, true, kVkEscape, 0, {kShift}, pass},
        {"Alt+Tab", 0, true, kTab, 0, {kVkMenu}, pass},
        {"Alt+F4", 0, true, kF4, 0, {kVkMenu}, pass},
        {"media play", 0, true, kMediaPlay, 0, {}, pass},
        {"volume up", 0, true, kVolumeUp, 0, {}, pass},
        {"volume mute with Ctrl", 0, true, kVolumeMute, 0, {kVkControl}, pass},
        {"injected Win", 0, true, kVkLeftWin, kInjectedFlag, {}, pass},
        {"injected Ctrl+Esc", 0, true, kVkEscape, kInjectedFlag | 0x01, {kVkControl}, pass},
        {"extended right Win", 0, true, kVkRightWin, 0x01, {}, swallow},
        {"not an action", 1, true, kVkLeftWin, 0, {}, pass},
        {"a negative code", -1, true, kVkLeftWin, 0, {}, pass},
        {"no structure", 0, false, kVkLeftWin, 0, {}, pass},
    };
    for (const Case& c : cases) {
        int reads = 0;
        // Stands in for the keyboard's live state, so the rule can be run without real keys, and
        // counts how often it is asked.
        const KeyVerdict v = keyVerdict(c.code, c.haveEvent, c.vk, c.flags, [&](std::uint32_t vk) {
            ++reads;
            return c.held.count(vk) > 0;
        });
        EXPECT_EQ(v, c.verdict) << c.name;
        // Events that are not looked at cost no key-state read; the others two.
        const bool examined = c.code == 0 && c.haveEvent && !(c.flags & kInjectedFlag);
        // The count is exact even where the answer cannot matter: a lone left Win also costs two
        // reads, so a rule that returned before asking about both keys would fail here.
        EXPECT_EQ(reads, examined ? 2 : 0) << c.name;
    }
}

}  // namespace
}  // namespace quillarene
