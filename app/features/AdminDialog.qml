import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Quillarene

// The admin dialog over the lock and home screens: a modal card with its title and a close
// button. Escape closes it too; whoever opens it hears `closed` however it ends.
Popup {
    id: dialog
    property string title
    property string closeLabel

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    background: null

    T.Overlay.modal: Rectangle {
        color: Kit.alpha(Theme.background, 0.6)
    }

    contentItem: GlassPanel {
        objectName: "adminPanel"
        raised: true
        dense: true
        solid: Theme.canvas
        implicitWidth: 420
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        contentItem: Column {
            spacing: 20
            AppText {
                objectName: "adminTitle"
                anchors.horizontalCenter: parent.horizontalCenter
                text: dialog.title
                size: 20
                weight: 800
            }
            GhostButton {
                objectName: "adminClose"
                anchors.horizontalCenter: parent.horizontalCenter
                label: dialog.closeLabel
                onTap: dialog.close()
            }
        }
    }
}
