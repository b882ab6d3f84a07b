pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Quillarene

// The music panel as a modal dialog over the home screen: 24 from every window edge, at most
// 600 x 760, closed by its own close button or a click on the barrier. It closes itself as
// soon as the view is no longer home, so it never stays over the lock screen.
Popup {
    id: dialog
    property AgentMusic music
    property AgentController controller
    // What the panel's glass blurs: the page under the dialog.
    property Item backdrop: null
    readonly property bool home: controller ? controller.view === AgentView.Home : false

    objectName: "musicPanelDialog"
    parent: T.Overlay.overlay
    modal: true
    // The keys go with the dialog, so Tab walks the panel and not the page under it.
    focus: true
    dim: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    width: Math.min(600, (parent ? parent.width : 0) - 48)
    height: Math.min(760, (parent ? parent.height : 0) - 48)
    x: ((parent ? parent.width : 0) - width) / 2
    y: ((parent ? parent.height : 0) - height) / 2
    padding: 0
    background: Item {}
    T.Overlay.modal: Rectangle { color: Kit.alpha("black", 0.54) }
    onHomeChanged: if (!home) close()

    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        Loader {
            id: panelLoader
            anchors.fill: parent
            active: dialog.visible
            source: "MusicPanel.qml"
            onLoaded: {
                item.music = dialog.music
                item.backdrop = Qt.binding(() => dialog.backdrop)
            }
        }
        Connections {
            target: panelLoader.item
            ignoreUnknownSignals: true
            function onCloseRequested() { dialog.close() }
        }
    }
}
