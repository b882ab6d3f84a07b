import QtQuick
import Quillarene

// The keyboard side of every button, tile, chip and tab: it takes the focus in the Tab order
// and shows the kit's focus ring while it has it; Enter, Return or Space press it like a click,
// unless it is not armed (no action, loading); in a group the arrow keys move along the group.
Item {
    id: pressable
    property bool armed: true
    // The row or flow of tiles, chips or tabs this one belongs to; none for a lone control.
    property Item group: null
    // The corner radius the focus ring follows.
    property real focusRadius: 16
    signal activated()

    activeFocusOnTab: true

    Keys.onPressed: event => event.accepted = keys.take(event.key, event.isAutoRepeat)

    PressKeys {
        id: keys
        control: pressable
        group: pressable.group
        armed: pressable.armed
        mirrored: pressable.LayoutMirroring.enabled
        onPressed: pressable.activated()
    }
    FocusRing {
        targetRadius: pressable.focusRadius
    }
}
