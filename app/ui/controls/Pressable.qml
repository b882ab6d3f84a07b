import QtQuick

// The keyboard side of every button: it takes the focus in the Tab order, and Enter, Return
// or Space on it press it like a click, unless it is not armed (no action, loading).
Item {
    id: pressable
    property bool armed: true
    signal activated()

    activeFocusOnTab: true

    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter && event.key !== Qt.Key_Space)
            return;
        event.accepted = true;
        if (!event.isAutoRepeat && pressable.armed)
            pressable.activated();
    }
}
