pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Quillarene

// A switch row: title and subtitle, then the switch.
Item {
    id: toggleRow
    property SettingsForm form
    property var row: ({})
    readonly property bool present: row.present === true

    width: parent ? parent.width : 0
    implicitHeight: Math.max(toggleText.implicitHeight, 28) + 12
    Column {
        id: toggleText
        anchors.left: parent.left
        anchors.right: toggleSwitch.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        AppText {
            width: parent.width
            text: toggleRow.row.title ?? ""
            size: 14
            weight: 800
            color: toggleRow.present ? Theme.text : Theme.textDim
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
        }
        AppText {
            width: parent.width
            text: toggleRow.row.subtitle ?? ""
            size: 12
            lineFactor: 1.5
            color: Theme.textDim
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
        }
    }
    SettingsSwitch {
        id: toggleSwitch
        objectName: toggleRow.row.key ?? ""
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        checked: toggleRow.row.on === true
        enabled: toggleRow.present
        onToggled: toggleRow.form.toggle(toggleRow.row.key, checked)
    }
}
