import QtQuick
import Quillarene

// The bar shown while the PC is in admin mode, with the way back to the lock.
Item {
    id: chip
    required property AgentController controller

    objectName: "adminChip"
    implicitWidth: 340
    implicitHeight: 70

    AdminChipForm {
        id: form
        controller: chip.controller
    }

    Rectangle {
        id: bar
        objectName: "adminChipBar"
        anchors.fill: parent
        anchors.margins: 6
        radius: 22
        antialiasing: true
        color: Theme.surface
        border.width: 1.4
        border.color: Theme.warning
    }

    Icon {
        id: badge
        anchors.left: bar.left
        anchors.leftMargin: 14
        anchors.verticalCenter: bar.verticalCenter
        name: "admin_panel_settings"
        size: 24
        color: Theme.warning
    }
    AppText {
        objectName: "adminChipTitle"
        anchors.left: badge.right
        anchors.leftMargin: 8
        anchors.right: back.left
        anchors.rightMargin: 8
        anchors.verticalCenter: bar.verticalCenter
        horizontalAlignment: Text.AlignLeft
        text: AdminText.chipTitle
        size: 14
        weight: 800
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    PrimaryButton {
        id: back
        objectName: "admin-return"
        anchors.right: bar.right
        anchors.rightMargin: 8
        anchors.verticalCenter: bar.verticalCenter
        width: 168
        height: 38
        label: AdminText.chipReturn
        onPressed: form.back()
    }
}
