import QtQuick
import Quillarene

// Placeholder until the launcher is built: the PC's name and the view.
Item {
    id: screen
    property AgentController controller
    property GameArtLibrary artLibrary

    objectName: "homeScreen"

    Column {
        anchors.centerIn: parent
        spacing: 8
        AppText {
            objectName: "pcName"
            anchors.horizontalCenter: parent.horizontalCenter
            text: screen.controller ? screen.controller.deviceName : ""
            color: Theme.textDim
            size: 15
        }
        AppText {
            objectName: "viewName"
            anchors.horizontalCenter: parent.horizontalCenter
            text: screen.controller ? screen.controller.viewName : ""
            color: Theme.textDim
            size: 13
        }
    }
}
