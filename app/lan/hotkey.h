#pragma once

#include <QString>
#include <optional>

namespace quillarene {

// The admin hot key when the hub sets none, or sets one that is not valid.
inline constexpr char kDefaultHotkey[] = "ctrl+shift+alt+a";

// Normal form of a hot key ("ctrl+shift+alt" order, lower case, then the key a-z, 0-9 or
// f1-f12); nothing when absent or not valid (fewer than two modifiers, repeats, unknown words).
std::optional<QString> normalizeHotkey(const std::optional<QString>& text);

// The name of a keyboard key from its USB HID usage (page 7 in the upper half), or nothing.
std::optional<QString> hotkeyKeyName(quint32 usage);

// One key press: which modifiers are held and the pressed key's name.
struct KeyPress {
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
    QString key;
};

// True when the press is the configured hot key; every modifier must be held exactly when the
// hot key names it.
bool hotkeyMatches(const std::optional<QString>& hotkey, const KeyPress& press);

}  // namespace quillarene
