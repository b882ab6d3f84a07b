import QtQuick
import Quillarene

// The application shell; for now it shows the PC it runs on.
Item {
    id: shell
    property AgentApp app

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
            text: shell.app ? shell.app.pcName : ""
            color: Qt.rgba(1, 1, 1, 0.72)
            font.pixelSize: 15
        }
    }
}
