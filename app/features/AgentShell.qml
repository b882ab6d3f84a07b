import QtQuick
import Quillarene

// The application shell. Until the screens arrive it shows the PC and the controller's view.
Item {
    id: shell
    property AgentApp app
    readonly property AgentController controller: app ? app.controller : null

    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    Rectangle {
        anchors.fill: parent
        color: "#07040F"
    }
    Column {
        anchors.centerIn: parent
        spacing: 8
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Quillarene Agent"
            color: "white"
            font.pixelSize: 28
            font.weight: 800
        }
        Text {
            objectName: "pcName"
            anchors.horizontalCenter: parent.horizontalCenter
            text: shell.controller ? shell.controller.deviceName : ""
            color: Qt.rgba(1, 1, 1, 0.72)
            font.pixelSize: 15
        }
        Text {
            objectName: "viewName"
            anchors.horizontalCenter: parent.horizontalCenter
            text: shell.controller ? shell.controller.viewName : ""
            color: Qt.rgba(1, 1, 1, 0.5)
            font.pixelSize: 13
        }
        Text {
            objectName: "lockReason"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, shell.width - 48)
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            text: shell.controller ? shell.controller.lockReason : ""
            color: "#FFB4A8"
            font.pixelSize: 14
        }
    }
}
