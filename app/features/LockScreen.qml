import QtQuick
import Quillarene

// Placeholder until the screen is built.
Item {
    id: screen
    property AgentController controller
    property GameArtLibrary artLibrary

    objectName: "lockScreen"
}
