import QtQuick
import Quillarene

// Placeholder until the chip is built.
Item {
    property AgentController controller

    objectName: "adminChip"
}
