import QtQuick
import QtQuick.Controls.Basic
import Quillarene

// Shakes its content sideways whenever `trigger` changes (not on the first build): three
// swings fading from 10 units to none over 420 ms.
Pane {
    id: shake
    property int trigger: 0
    property real phase: 0
    readonly property real shift: Kit.shake(phase)

    padding: 0
    background: null
    transform: Translate { x: shake.shift }

    onTriggerChanged: anim.restart()
    NumberAnimation {
        id: anim
        target: shake
        property: "phase"
        from: 0
        to: 1
        duration: 420
    }
}
