import QtQuick
import Quillarene

// Desktop playback controls over the trailer's picture: play and pause, a seek bar and mute.
// They show while the pointer is over the picture or playback is paused.
Item {
    id: controls
    property TrailerPlayer player

    objectName: "trailer-controls"
    anchors.fill: parent

    readonly property bool shown: hover.containsMouse || (player && player.paused)

    MouseArea {
        id: hover
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onClicked: controls.player.togglePause()
    }

    Rectangle {
        objectName: "trailer-controls-bar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 44
        color: Qt.rgba(0, 0, 0, 0.55)
        opacity: controls.shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 180 } }
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true

        Icon {
            id: playPause
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            name: controls.player && controls.player.paused ? "play_arrow" : "pause"
            size: 26
            color: "white"
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: controls.player.togglePause()
            }
        }
        Icon {
            id: mute
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            name: controls.player && controls.player.muted ? "volume_off" : "volume_up"
            size: 24
            color: "white"
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: controls.player.toggleMute()
            }
        }
        Rectangle {
            id: track
            anchors.left: playPause.right
            anchors.right: mute.left
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            height: 4
            radius: 2
            color: Qt.rgba(1, 1, 1, 0.3)
            Rectangle {
                width: controls.player && controls.player.duration > 0
                       ? parent.width * Math.min(1, controls.player.position / controls.player.duration) : 0
                height: parent.height
                radius: 2
                color: Theme.accent
            }
            MouseArea {
                anchors.fill: parent
                anchors.topMargin: -10
                anchors.bottomMargin: -10
                cursorShape: Qt.PointingHandCursor
                onClicked: (mouse) => controls.player.seekTo(controls.player.duration * mouse.x / width)
            }
        }
    }
}
