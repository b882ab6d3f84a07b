import QtQuick
import Quillarene

// The application shell: one screen per controller view. Until the screens arrive each view
// shows the PC, the view's name and the lock reason; compact views fill their small box. The
// admin dialog opens over it when the shell asks (the admin hot key).
Item {
    id: shell
    property AgentApp app
    readonly property AgentController controller: app ? app.controller : null
    readonly property bool compact: app ? app.contentBox.width > 0 : false

    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Item {
        id: content
        objectName: "viewContent"
        width: shell.compact ? shell.app.contentBox.width : shell.width
        height: shell.compact ? shell.app.contentBox.height : shell.height
        anchors.horizontalCenter: parent.horizontalCenter
        y: shell.compact && !shell.app.centreCompact ? 0 : (shell.height - height) / 2

        Column {
            anchors.centerIn: parent
            spacing: shell.compact ? 2 : 8
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: !shell.compact
                text: "Quillarene Agent"
                color: Theme.text
                font.pixelSize: 28
                font.weight: 800
            }
            Text {
                objectName: "pcName"
                anchors.horizontalCenter: parent.horizontalCenter
                text: shell.controller ? shell.controller.deviceName : ""
                color: Theme.textDim
                font.pixelSize: 15
            }
            Text {
                objectName: "viewName"
                anchors.horizontalCenter: parent.horizontalCenter
                text: shell.controller ? shell.controller.viewName : ""
                color: Theme.textDim
                font.pixelSize: 13
            }
            Text {
                objectName: "lockReason"
                visible: !shell.compact
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, shell.width - 48)
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                text: shell.controller ? shell.controller.lockReason : ""
                color: Theme.danger
                font.pixelSize: 14
            }
        }
    }

    BuildStamp {
        visible: !shell.compact
    }

    AdminDialog {
        id: adminDialog
        objectName: "adminDialog"
        title: shell.app ? shell.app.adminDialogTitle : ""
        closeLabel: shell.app ? shell.app.adminDialogClose : ""
        onClosed: if (shell.app && shell.app.adminHotkey) shell.app.adminHotkey.dialogClosed()
    }

    Connections {
        target: shell.app
        function onShowAdminDialog() { adminDialog.open() }
    }
}
