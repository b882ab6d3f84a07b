import QtQuick
import Quillarene

// Placeholder until the overlay is built: the national-ID form over the lock screen.
Item {
    property AgentController controller

    objectName: "nationalIdOverlay"
}
