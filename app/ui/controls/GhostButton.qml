import QtQuick
import Quillarene

// The secondary glass button. Without an action it still lights up on hover but does nothing
// and keeps the arrow cursor. Focused from the keyboard it lights as under the pointer.
Pressable {
    id: button
    property string label
    property string icon
    property bool hasAction: true
    signal tap()

    readonly property bool hovered: area.containsMouse
    readonly property bool lit: hovered || activeFocus

    implicitHeight: 44
    implicitWidth: 40 + (icon !== "" ? 28 : 0) + caption.implicitWidth
    armed: hasAction
    onActivated: button.tap()

    Rectangle {
        anchors.fill: parent
        radius: 16
        antialiasing: true
        color: button.lit ? Theme.glassStrong : Theme.glass
        border.width: 1
        border.color: button.lit ? Kit.alpha(Theme.accent, 0.6) : Theme.stroke
        Behavior on color { ColorAnimation { duration: 180 } }
        Behavior on border.color { ColorAnimation { duration: 180 } }
    }
    Row {
        anchors.centerIn: parent
        spacing: button.icon !== "" ? 9 : 0
        Glyph {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.icon !== ""
            width: 19
            height: 19
            name: button.icon
            color: Theme.text
        }
        AppText {
            id: caption
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Math.max(0, button.width - 40 - (button.icon !== "" ? 28 : 0)))
            text: button.label
            size: 14
            weight: 700
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: button.hasAction ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (button.hasAction) button.tap()
    }
}
