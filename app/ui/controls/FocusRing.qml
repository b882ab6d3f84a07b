import QtQuick
import Quillarene

// The kit's one focus ring: an outline in the text colour just outside its parent while the
// parent holds the keys, so a keyboard user sees where Enter goes. Not the accent: a chosen
// tile or chip is already drawn in the accent, and the keys may stand on another one.
Rectangle {
    id: ring
    property Item target: parent
    // The corner radius of what it rings.
    property real targetRadius: 16
    readonly property real gap: 3

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -gap
    z: 100
    radius: targetRadius + gap
    antialiasing: true
    color: "transparent"
    border.width: 2
    border.color: Kit.alpha(Theme.text, 0.92)
    opacity: target !== null && target.activeFocus ? 1 : 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 120 } }
}
