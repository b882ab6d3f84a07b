import QtQuick
import Quillarene

// The lock screen's activity cards: a game being copied here, and the agent's own update.
Column {
    id: activity
    property AgentController controller

    objectName: "lockCards"
    spacing: 12
    // Each card at the start edge: a column places its rows at the left, mirrored or not.
    GameTransferCard {
        anchors.left: parent.left
        visible: activity.controller !== null && activity.controller.copyGameName !== ""
                 && activity.controller.copyProgress != null
        gameName: activity.controller ? activity.controller.copyGameName : ""
        sourceName: activity.controller && activity.controller.copySourceName !== ""
                    ? activity.controller.copySourceName : LockText.otherPc
        deviceName: activity.controller ? activity.controller.deviceName : ""
        progress: activity.controller ? activity.controller.copyProgress : undefined
    }
    UpdateProgressCard {
        anchors.left: parent.left
        visible: activity.controller !== null && activity.controller.updateProgress != null
        progress: activity.controller ? activity.controller.updateProgress : undefined
    }
}
