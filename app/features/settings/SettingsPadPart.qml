pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Quillarene

// One part of the click pad, lit while its button is held.
Rectangle {
    id: part
    // The dark theme's white; the light theme's text colour, where white would vanish.
    readonly property color ink: Theme.isDark ? "white" : Theme.text
    property string label
    property bool lit: false
    color: lit ? Kit.alpha(Theme.accent, 0.85) : Kit.alpha(part.ink, 0.05)
    Behavior on color { ColorAnimation { duration: 90 } }
    AppText {
        anchors.centerIn: parent
        width: parent.width - 8
        horizontalAlignment: Text.AlignHCenter
        text: part.label
        size: 13
        weight: 800
        color: part.lit ? Theme.onAccent : Theme.textDim
        wrapMode: Text.Wrap
    }
}
