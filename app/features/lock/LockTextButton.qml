import QtQuick
import Quillarene

// A flat text button in the accent colour.
Pressable {
    id: link
    property string label
    property string icon
    property bool live: true
    signal tap()
    implicitWidth: linkRow.implicitWidth + 12
    implicitHeight: 34
    opacity: live ? 1 : 0.45
    armed: live
    focusRadius: 10
    onActivated: link.tap()
    Row {
        id: linkRow
        anchors.centerIn: parent
        spacing: 5
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: link.icon !== ""
            name: link.icon
            size: 17
            color: Theme.accent
        }
        AppText {
            objectName: "linkLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: link.label
            size: 13
            weight: 700
            color: Theme.accent
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: link.live ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (link.live) link.tap()
    }
}
