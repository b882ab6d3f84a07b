pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Quillarene

// The settings page's switch: a white thumb on accent when on. It takes the keys from Tab, not
// from a click, and shows the kit's ring while it has them; Space, Enter or Return flip it.
Switch {
    id: toggle
    // The dark theme's white; the light theme's text colour, where white would vanish.
    readonly property color ink: Theme.isDark ? "white" : Theme.text
    padding: 0
    implicitWidth: 48
    implicitHeight: 28
    focusPolicy: Qt.TabFocus
    Keys.onReturnPressed: flip()
    Keys.onEnterPressed: flip()
    function flip() {
        toggle.toggle()
        toggle.toggled()
    }
    FocusRing {
        targetRadius: toggle.height / 2
    }
    // Scrolled into view when it takes the keys.
    PressKeys {
        control: toggle
    }
    indicator: Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: toggle.checked ? Theme.accent : Kit.alpha(toggle.ink, 0.12)
        opacity: toggle.enabled ? 1 : 0.5
        Behavior on color { ColorAnimation { duration: 150 } }
        Rectangle {
            x: toggle.checked ? parent.width - width - 3 : 3
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            radius: 11
            antialiasing: true
            color: toggle.checked || !Theme.isDark ? "white" : Kit.alpha("white", 0.7)
            Behavior on x { NumberAnimation { duration: 150 } }
        }
    }
    contentItem: Item {}
}
