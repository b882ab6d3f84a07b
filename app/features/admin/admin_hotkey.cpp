/*
 * Watches key presses as an event filter and asks for the admin dialog when the configured key
 * combination comes. handle turns the event into a HID usage, the usage into a key name, and
 * compares that name and the modifiers with the configuration. dialogOpen_ blocks further requests
 * until dialogClosed clears it, so the dialog must report its closing.
 */
#include "features/admin/admin_hotkey.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include "core/controller/controller.h"
#include "core/runtime/config.h"
#include "lan/hotkey.h"

namespace quillarene {
namespace {

// The page stands in the upper 16 bits and the key's number is added below it: A is 0x70004.
constexpr quint32 kPage7 = 0x70000;

std::optional<quint32> usageOfScanCode(quint32 code) {
    // Set-1 scan codes of the rows of letters, the digit row and the function keys.
    static const char* const rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const quint32 rowStart[] = {0x10, 0x1E, 0x2C};
    // Scan codes follow the keyboard's rows while usages follow the alphabet, so the letter is
    // looked up first. Code 0x1F is one past 0x1E, which gives 's'; that is 18 after 'a', so the
    // usage is 0x70016.
    for (int r = 0; r < 3; ++r) {
        const quint32 length = quint32(qstrlen(rows[r]));
        if (code >= rowStart[r] && code < rowStart[r] + length)
            return kPage7 + 0x04 + quint32(rows[r][code - rowStart[r]] - 'a');
    }
    if (code >= 0x02 && code <= 0x0A) return kPage7 + 0x1E + (code - 0x02);  // 1..9
    if (code == 0x0B) return kPage7 + 0x27;                                  // 0
    if (code >= 0x3B && code <= 0x44) return kPage7 + 0x3A + (code - 0x3B);  // F1..F10
    // After F10 the scan codes jump from 0x44 to 0x57 while the usages run on from 0x43 to 0x44,
    // so F11 and F12 need lines of their own.
    if (code == 0x57) return kPage7 + 0x44;                                  // F11
    if (code == 0x58) return kPage7 + 0x45;                                  // F12
    return std::nullopt;
}

std::optional<quint32> usageOfQtKey(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return kPage7 + 0x04 + quint32(key - Qt::Key_A);
    if (key >= Qt::Key_1 && key <= Qt::Key_9) return kPage7 + 0x1E + quint32(key - Qt::Key_1);
    // Qt numbers 0 before 1, but its usage comes after that of 9.
    if (key == Qt::Key_0) return kPage7 + 0x27;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return kPage7 + 0x3A + quint32(key - Qt::Key_F1);
    return std::nullopt;
}

}  // namespace

std::optional<quint32> physicalKeyUsage(const QKeyEvent& event, const QString& platform) {
    // The physical key, so a Persian keyboard layout still gives the Latin letter's key.
    const quint32 native = event.nativeScanCode();
    // On these two platforms a known scan code decides alone, even when it gives nothing; the Qt
    // key is used only without one. On X11, code 38 becomes 30 (0x1E), the A key.
    if (native != 0) {
        if (platform == QLatin1String("windows")) return usageOfScanCode(native);
        if (platform == QLatin1String("xcb") && native > 8) return usageOfScanCode(native - 8);
    }
    return usageOfQtKey(event.key());
}

// The controller is held by reference and must outlive this object.
AdminHotkey::AdminHotkey(AgentController& controller, QObject* parent)
    : QObject(parent), controller_(controller) {}

void AdminHotkey::dialogClosed() {
    if (!dialogOpen_) return;
    dialogOpen_ = false;
    emit dialogOpenChanged();
}

bool AdminHotkey::handle(const QKeyEvent& event) {
    // Auto-repeat is left out, so a held key asks once.
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat()) return false;
    if (dialogOpen_) return false;
    const AgentView view = controller_.view();
    if (view != AgentView::Locked && view != AgentView::Home) return false;
    const auto usage = physicalKeyUsage(event, QGuiApplication::platformName());
    const auto name = usage ? hotkeyKeyName(*usage) : std::nullopt;
    if (!name) return false;
    const Qt::KeyboardModifiers m = event.modifiers();
    const KeyPress press{m.testFlag(Qt::AltModifier), m.testFlag(Qt::ControlModifier),
                         m.testFlag(Qt::ShiftModifier), *name};
    if (!hotkeyMatches(controller_.config().hotkey, press)) return false;
    // Asked last, only for the matching key; with no function set the dialog may be shown.
    if (canShow_ && !canShow_()) return false;
    // Set before the signals, so a receiver that calls dialogClosed at once finds the flag set and
    // can clear it.
    dialogOpen_ = true;
    emit dialogOpenChanged();
    emit adminDialogRequested();
    return true;
}

bool AdminHotkey::eventFilter(QObject* watched, QEvent* event) {
    // Returning true stops the event here, so the focused item does not get the hot key as input.
    if (event->type() == QEvent::KeyPress && handle(*static_cast<QKeyEvent*>(event))) return true;
    return QObject::eventFilter(watched, event);
}

}  // namespace quillarene
