import QtQuick
import Quillarene

// Placeholder until the chip is built: the shown time and the status name.
Item {
    id: chip
    property AgentController controller
    readonly property var remaining: controller ? controller.remainingSeconds : undefined
    readonly property string status: remaining === undefined ? "normal"
                                     : remaining <= 60 ? "critical"
                                     : remaining <= 300 ? "warning" : "normal"

    objectName: "sessionChip"

    AppText {
        objectName: "chipTime"
        anchors.centerIn: parent
        text: Fa.hms(chip.remaining !== undefined ? chip.remaining : 0)
    }
}
