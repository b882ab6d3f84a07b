import QtQuick
import Quillarene

// The dashboard page of the home screen.
Item {
    id: dashboard
    property AgentController controller
    property GameArtLibrary artLibrary
    property var services: null
    // Callbacks of the home screen: launch(itemId), openLibrary(), openSettings().
    property var launch: null
    property var openLibrary: null
    property var openSettings: null

    objectName: "dashboard"
}
