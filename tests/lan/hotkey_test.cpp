/*
 * These tests pin down three free functions that turn key descriptions into one comparable form.
 * normalizeHotkey() rewrites user text into a canonical string or refuses it, hotkeyMatches()
 * compares a key press with such text, and hotkeyKeyName() turns a HID usage code into the key
 * names the other two use. Each test walks a table and prints the failing input.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include "lan/hotkey.h"

namespace quillarene {
namespace {

TEST(Hotkey, Normalises) {
    // Accepted text comes out in lower case in the order ctrl, shift, alt, key, with "control"
    // folded into "ctrl" and empty parts skipped. At least two different modifiers are needed, and
    // a repeated one is refused even when two others would remain, as in "ctrl+control+alt+a".
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {" Control + ALT + F5 ", "ctrl+alt+f5"},
        {"alt+shift+ctrl+a", "ctrl+shift+alt+a"},
        {"ctrl++alt+1", "ctrl+alt+1"},
        {"shift+alt+f12", "shift+alt+f12"},
        {"ctrl+a", std::nullopt},
        {"ctrl+ctrl+a", std::nullopt},
        {"ctrl+control+a", std::nullopt},
        {"ctrl+control+alt+a", std::nullopt},
        {"win+ctrl+alt+a", std::nullopt},
        {"ctrl+alt+f13", std::nullopt},
        {"ctrl+alt+f0", std::nullopt},
        {"ctrl+alt+ab", std::nullopt},
        {"ctrl+shift+alt+", std::nullopt},
        {"ctrl+alt+", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(normalizeHotkey(QString::fromUtf8(text)), expected) << text;
    EXPECT_EQ(normalizeHotkey(std::nullopt), std::nullopt);
}

// Without a usable hotkey the match falls back to Ctrl+Shift+Alt+A, so "nonsense" behaves like
// nullopt. An extra modifier fails as surely as a missing one.
TEST(Hotkey, MatchesExactlyTheNamedModifiers) {
    struct Case {
        std::optional<QString> hotkey;
        KeyPress press;
        bool expected;
    };
    const Case cases[] = {
        {std::nullopt, {.alt = true, .ctrl = true, .shift = true, .key = "a"}, true},
        {std::nullopt, {.alt = false, .ctrl = true, .shift = true, .key = "a"}, false},
        {"ctrl+alt+f5", {.alt = true, .ctrl = true, .shift = false, .key = "f5"}, true},
        {"ctrl+alt+f5", {.alt = true, .ctrl = true, .shift = true, .key = "f5"}, false},
        {"ctrl+alt+f5", {.alt = true, .ctrl = true, .shift = false, .key = "F5"}, true},
        {"ctrl+alt+f5", {.alt = true, .ctrl = true, .shift = false, .key = "f6"}, false},
        {"nonsense", {.alt = true, .ctrl = true, .shift = true, .key = "a"}, true},
        {"SHIFT+Alt+Z", {.alt = true, .ctrl = false, .shift = true, .key = "z"}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hotkeyMatches(c.hotkey, c.press), c.expected)
            << c.hotkey.value_or("<none>").toStdString() << " " << c.press.key.toStdString();
}

TEST(Hotkey, NamesHidUsages) {
    // The upper 16 bits must hold usage page 7, so 0x00000004 has no name although its low half is
    // that of "a". Letters run from 0x04 to 0x1D, and "0" follows "9". The neighbours 0x03, 0x28
    // and 0x46 check the ends of the ranges.
    const std::pair<quint32, std::optional<QString>> cases[] = {
        {0x00070004, "a"},          {0x0007001D, "z"},          {0x0007001E, "1"},
        {0x00070026, "9"},          {0x00070027, "0"},          {0x00070028, std::nullopt},
        {0x0007003A, "f1"},         {0x00070045, "f12"},        {0x00070046, std::nullopt},
        {0x00070003, std::nullopt}, {0x00000004, std::nullopt},
    };
    for (const auto& [usage, name] : cases)
        EXPECT_EQ(hotkeyKeyName(usage), name) << std::hex << usage;
}

}  // namespace
}  // namespace quillarene
