import QtQuick
import QtQuick.Controls.Basic
import Quillarene

// A round icon button of the music views with a tooltip; without an action it is disabled.
// From the keyboard it shows the kit's ring and Enter or Space presses it.
Pressable {
    id: button
    property string icon
    property string tip
    property real size: 34
    property bool filled: false
    property color tint: Theme.accent
    property bool active: false
    property bool tappable: true
    // On a fill of the palette's accent the palette's own ink; on another colour (a cover's)
    // the ink of the two that reads on it.
    readonly property color fillInk: Qt.colorEqual(tint, Theme.accent)
                                     ? Theme.onAccent
                                     : Kit.readableOn(tint, Theme.onAccent,
                                                      Theme.isDark ? Theme.background : Theme.text)
    signal tapped()

    width: size
    height: size
    armed: tappable
    focusRadius: width / 2
    onActivated: button.tapped()
    Behavior on width { NumberAnimation { duration: 120 } }
    Behavior on height { NumberAnimation { duration: 120 } }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: button.filled ? Kit.alpha(button.tint, !button.tappable ? 0.35
                                                      : area.containsMouse ? 1 : 0.92)
             : button.active ? Kit.alpha(button.tint, 0.22)
             : Kit.alpha(Theme.text, (area.containsMouse || button.activeFocus) && button.tappable ? 0.16 : 0.08)
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    Icon {
        anchors.centerIn: parent
        name: button.icon
        size: button.size * 0.52
        color: button.filled ? button.fillInk
             : button.active ? button.tint
             : Kit.alpha(Theme.text, button.tappable ? 0.92 : 0.35)
    }
    MouseArea {
        id: area
        objectName: "tapArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: button.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (button.tappable) button.tapped()
    }
    AppToolTip {
        id: tipView
        visible: area.containsMouse && button.tip.length > 0
        text: button.tip
    }
}
