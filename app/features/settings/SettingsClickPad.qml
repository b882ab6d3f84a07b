pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Quillarene

// The click pad: the left and right buttons light while held, the middle counts double clicks.
Rectangle {
    id: pad
    property SettingsForm form
    objectName: "click-pad"
    height: 72
    radius: 16
    color: "transparent"
    RoundClip {
        anchors.fill: parent
        radius: 16
        // Left, middle and right whatever the page's direction.
        Row {
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            anchors.fill: parent
            readonly property real part: (width - 2) / 3
            SettingsPadPart {
                objectName: "padLeft"
                width: parent.part
                height: parent.height
                label: SettingsText.padLeft
                lit: (pad.form.padButtons & Qt.LeftButton) !== 0
            }
            Rectangle { width: 1; height: parent.height; color: Theme.stroke }
            SettingsPadPart {
                objectName: "padMiddle"
                width: parent.part
                height: parent.height
                label: pad.form.padMiddle
            }
            Rectangle { width: 1; height: parent.height; color: Theme.stroke }
            SettingsPadPart {
                objectName: "padRight"
                width: parent.part
                height: parent.height
                label: SettingsText.padRight
                lit: (pad.form.padButtons & Qt.RightButton) !== 0
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: "transparent"
        border.width: 1
        border.color: Theme.stroke
        antialiasing: true
    }
    MouseArea {
        id: padArea
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressedButtonsChanged: pad.form.padPressed(padArea.pressedButtons)
        onCanceled: pad.form.padCancelled()
        onDoubleClicked: pad.form.padDoubleTapped()
    }
}
