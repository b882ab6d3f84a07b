import QtQuick
import Quillarene

// Placeholder until the panel is built: the lock screen's "with phone" tab.
Item {
    property AgentController controller

    objectName: "phoneLoginPanel"
    implicitWidth: 400
    implicitHeight: 320
}
