import QtQuick
import Quillarene

// The in-session window's content: the session chip, with the compact music island below it
// while a track is current, or the music panel in its place while the panel is open.
Item {
    id: view
    required property AgentController controller
    required property AgentMusic music
    readonly property bool panelOpen: music ? music.panelOpen : false
    readonly property bool musicActive: music ? music.active : false

    objectName: "activeView"

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        visible: !view.panelOpen
        SessionChip {
            width: 360
            height: 110
            anchors.horizontalCenter: parent.horizontalCenter
            controller: view.controller
        }
        MusicIsland {
            visible: view.musicActive
            anchors.horizontalCenter: parent.horizontalCenter
            music: view.music
            compact: true
            boxWidth: 428
        }
    }
    // Made anew each time the panel opens, so it opens on its first listing.
    Loader {
        id: panelLoader
        objectName: "panelLoader"
        anchors.fill: parent
        active: view.panelOpen
        source: "MusicPanel.qml"
        onLoaded: item.music = view.music
    }
    Connections {
        target: panelLoader.item
        ignoreUnknownSignals: true
        function onCloseRequested() { view.music.panelOpen = false }
    }
}
