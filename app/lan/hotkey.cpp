/*
 * Turns hot keys into one fixed spelling, names keyboard keys in that same spelling and compares a
 * key press with the hot key in force. The match relies on both sides using these names, so a key
 * added to one function must be added to the other.
 */
#include "lan/hotkey.h"

#include <QRegularExpression>
#include <QStringList>

#include "base/text_match.h"

namespace quillarene {

std::optional<QString> normalizeHotkey(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    QStringList parts;
    for (const QString& part : text->toLower().split(u'+')) {
        const QString p = part.trimmed();
        // Empty parts are skipped, so "ctrl++alt+a" reads as "ctrl+alt+a".
        if (!p.isEmpty()) parts.append(p);
    }
    if (parts.size() < 3) return std::nullopt;
    static const QRegularExpression kKey = anchoredRegex("[a-z0-9]|f([1-9]|1[0-2])");
    // The key must come last; what remains in parts has to be modifiers.
    const QString key = parts.takeLast();
    if (!fullMatch(kKey, key)) return std::nullopt;
    bool ctrl = false, shift = false, alt = false;
    for (const QString& p : parts) {
        if (p == QLatin1String("ctrl") || p == QLatin1String("control"))
            ctrl = true;
        else if (p == QLatin1String("shift"))
            shift = true;
        else if (p == QLatin1String("alt"))
            alt = true;
        else
            return std::nullopt;
    }
    const int distinct = int(ctrl) + int(shift) + int(alt);
    // A repeat makes the counts differ: "ctrl+control+alt+a" has three words but two distinct
    // modifiers.
    if (distinct < 2 || distinct != parts.size()) return std::nullopt;
    QStringList out;
    if (ctrl) out.append(QStringLiteral("ctrl"));
    if (shift) out.append(QStringLiteral("shift"));
    if (alt) out.append(QStringLiteral("alt"));
    out.append(key);
    return out.join(u'+');
}

std::optional<QString> hotkeyKeyName(quint32 usage) {
    if (usage >= 0x00070004 && usage <= 0x0007001D)
        return QString(QChar(char16_t(u'a' + (usage - 0x00070004))));
    if (usage >= 0x0007001E && usage <= 0x00070026)
        return QString(QChar(char16_t(u'1' + (usage - 0x0007001E))));
    // On the HID page 0 follows 9, so it cannot be counted up from "1".
    if (usage == 0x00070027) return QStringLiteral("0");
    if (usage >= 0x0007003A && usage <= 0x00070045)
        return QStringLiteral("f") + QString::number(usage - 0x0007003A + 1);
    return std::nullopt;
}

bool hotkeyMatches(const std::optional<QString>& hotkey, const KeyPress& press) {
    // The fallback must already be in normal form, as it is split without another check.
    const QString inForce = normalizeHotkey(hotkey).value_or(QLatin1String(kDefaultHotkey));
    const QStringList parts = inForce.split(u'+');
    const auto names = [&](const char* word) { return parts.contains(QLatin1String(word)); };
    return press.key.toLower() == parts.last() && press.ctrl == names("ctrl") &&
           press.shift == names("shift") && press.alt == names("alt");
}

}  // namespace quillarene
