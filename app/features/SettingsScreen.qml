import QtQuick
import Quillarene

// The settings page of the home screen.
Item {
    id: settings
    property AgentController controller

    objectName: "settings"
}
