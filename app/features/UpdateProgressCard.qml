import QtQuick
import Quillarene

// Placeholder until the card is built: the agent's own update (an updateProgress).
Item {
    property var progress

    objectName: "updateCard"
    implicitWidth: 360
    implicitHeight: 100
}
