import QtQuick
import Quillarene

// Desktop playback controls over the trailer's picture: play and pause, a seek bar and mute.
// They show while the pointer is over the picture, playback is paused or one of them holds the
// keys; hidden, they stay in the Tab chain, and the keys bring them out. On the seek bar the
// arrows seek.
Item {
    id: controls
    property TrailerPlayer player

    objectName: "trailer-controls"
    anchors.fill: parent

    readonly property bool keyed: playPause.activeFocus || seek.activeFocus || mute.activeFocus
    readonly property bool shown: hover.containsMouse || (player && player.paused) || keyed
    // Seconds an arrow on the seek bar moves.
    readonly property real seekStep: 5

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
        Behavior on opacity { NumberAnimation { duration: 180 } }
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true

        Pressable {
            id: playPause
            objectName: "trailer-pause"
            anchors.left: parent.left
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 34
            height: 34
            focusRadius: 17
            onActivated: controls.player.togglePause()
            Icon {
                anchors.centerIn: parent
                name: controls.player && controls.player.paused ? "play_arrow" : "pause"
                size: 26
                color: "white"
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: controls.player.togglePause()
            }
        }
        // Between the two buttons, and so between them in the Tab chain.
        Pressable {
            id: seek
            objectName: "trailer-seek"
            anchors.left: playPause.right
            anchors.right: mute.left
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            height: 24
            focusRadius: 12
            armed: false
            Keys.onLeftPressed: controls.player.seekBy(-controls.seekStep)
            Keys.onRightPressed: controls.player.seekBy(controls.seekStep)
            Rectangle {
                id: track
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 4
                anchors.rightMargin: 4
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
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: (mouse) => controls.player.seekTo(
                               controls.player.duration * (mouse.x - track.x) / track.width)
            }
        }
        Pressable {
            id: mute
            objectName: "trailer-mute"
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 34
            height: 34
            focusRadius: 17
            onActivated: controls.player.toggleMute()
            Icon {
                anchors.centerIn: parent
                name: controls.player && controls.player.muted ? "volume_off" : "volume_up"
                size: 24
                color: "white"
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: controls.player.toggleMute()
            }
        }
    }
}
