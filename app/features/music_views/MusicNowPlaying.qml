import QtQuick
import QtQuick.Controls.Basic
import Quillarene

// The music panel's now-playing block: the cover with the source, title and subtitle, the
// position bar, the transport, the volume row and the player's error. In a short panel it
// folds into one row, a smaller cover and the title beside the transport, over the compact
// position bar; the subtitle goes then, and the volume moves to the end of the position bar,
// as it does whenever its own row has no room.
Column {
    id: block
    property AgentMusic music
    property MusicIslandForm player
    property MusicPanelForm form
    property CoverCache cache
    property color accent: Theme.accent
    property bool folded: false
    property bool showVolume: true
    readonly property bool volumeInRow: !folded && showVolume
    // The cover, whose picture and accent the panel's header takes.
    readonly property alias cover: nowCover

    objectName: "nowPlaying"
    spacing: folded ? 6 : 10
    Item {
        id: topRow
        width: parent.width
        height: Math.max(nowCover.height, textColumn.height)
        MusicCoverArt {
            id: nowCover
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            cache: block.cache
            url: block.player.coverUrl
            sourceColor: block.player.sourceColor
            radio: block.player.radio
            size: block.folded ? 56 : 96
            radius: block.folded ? 14 : 22
        }
        Column {
            id: textColumn
            anchors.left: nowCover.right
            anchors.leftMargin: 14
            anchors.right: block.folded ? transportSlot.left : parent.right
            anchors.rightMargin: block.folded ? 12 : 0
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Row {
                width: parent.width
                spacing: 8
                MusicSourceBadge {
                    label: block.player.sourceLabel
                    tint: block.player.sourceColor
                    live: block.player.live
                }
                MusicEqBars {
                    width: 22
                    height: 16
                    playing: block.player.playing
                    color: block.accent
                    level: block.player.level
                }
            }
            AppText {
                width: parent.width
                text: block.player.title
                size: block.folded ? 15 : 18
                weight: 800
                lineFactor: 1.4
                wrapMode: Text.WordWrap
                maximumLineCount: block.folded ? 1 : 2
                elide: Text.ElideRight
            }
            AppText {
                objectName: "nowSubtitle"
                visible: text.length > 0 && !block.folded
                width: parent.width
                text: block.player.trackSubtitle
                size: 13
                color: Theme.textDim
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        // Folded, the transport stands at the row's end.
        Item {
            id: transportSlot
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: block.folded ? transport.width : 0
            height: block.folded ? transport.height : 0
        }
    }
    // Where the volume row has no room, the volume stands at the end of the position bar.
    Item {
        id: progressRow
        width: parent.width
        height: Math.max(progress.implicitHeight, volumeSlot.visible ? volumeSlot.height : 0)
        MusicProgress {
            id: progress
            anchors.left: parent.left
            anchors.right: volumeSlot.visible ? volumeSlot.left : parent.right
            anchors.rightMargin: volumeSlot.visible ? 12 : 0
            anchors.verticalCenter: parent.verticalCenter
            music: block.music
            tint: block.accent
            compact: block.folded
        }
        Item {
            id: volumeSlot
            visible: !block.volumeInRow
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 20 + 96 + 38 + 16
            height: 24
        }
    }
    Item {
        id: transportRow
        visible: !block.folded
        width: parent.width
        height: transport.height
    }
    // Left to right in every text direction, stop first; the keys take them in reading order,
    // from the right.
    Row {
        id: transport
        parent: block.folded ? transportSlot : transportRow
        anchors.centerIn: parent
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        layoutDirection: Qt.RightToLeft
        spacing: block.folded ? 8 : 12
        MusicRoundButton {
            anchors.verticalCenter: parent.verticalCenter
            objectName: "panelNext"
            icon: "skip_next"
            tip: MusicViewTexts.next
            size: block.folded ? 36 : 44
            onTapped: block.player.next()
        }
        MusicRoundButton {
            anchors.verticalCenter: parent.verticalCenter
            objectName: "panelPlayPause"
            icon: block.player.playIcon
            tip: block.player.playing ? MusicViewTexts.pause : MusicViewTexts.resume
            size: block.folded ? 44 : 56
            filled: true
            tint: block.accent
            onTapped: block.player.togglePlayPause()
        }
        MusicRoundButton {
            anchors.verticalCenter: parent.verticalCenter
            objectName: "panelPrevious"
            icon: "skip_previous"
            tip: MusicViewTexts.previous
            size: block.folded ? 36 : 44
            onTapped: block.player.previous()
        }
        MusicRoundButton {
            anchors.verticalCenter: parent.verticalCenter
            objectName: "panelStop"
            icon: "stop"
            tip: MusicViewTexts.stop
            size: block.folded ? 32 : 40
            onTapped: block.form.stop()
        }
    }
    Item {
        id: volumeRow
        visible: block.volumeInRow
        width: parent.width
        height: volumeControls.height
    }
    Row {
        id: volumeControls
        parent: block.volumeInRow ? volumeRow : volumeSlot
        width: parent.width
        spacing: 8
        Pressable {
            objectName: "panelMute"
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            focusRadius: 10
            onActivated: block.player.toggleMute()
            Icon {
                anchors.fill: parent
                name: block.player.volumeIcon
                size: 20
                color: Theme.textDim
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: block.player.toggleMute()
            }
        }
        Slider {
            id: volume
            objectName: "panelVolume"
            width: volumeControls.width - 20 - 38 - 16
            height: 24
            from: 0
            to: 1
            value: block.player.level
            onMoved: block.player.setVolume(value)
            background: Item {
                x: volume.leftPadding
                y: volume.topPadding + volume.availableHeight / 2 - height / 2
                width: volume.availableWidth
                height: 3
                Rectangle {
                    anchors.fill: parent
                    radius: 1.5
                    color: Kit.alpha(Theme.text, 0.14)
                }
                Rectangle {
                    width: volume.position * parent.width
                    x: volume.mirrored ? parent.width - width : 0
                    height: parent.height
                    radius: 1.5
                    color: block.accent
                }
            }
            handle: Rectangle {
                x: volume.leftPadding + volume.visualPosition * (volume.availableWidth - width)
                y: volume.topPadding + volume.availableHeight / 2 - height / 2
                width: 12
                height: 12
                radius: 6
                color: block.accent
                FocusRing {
                    target: volume
                    targetRadius: 6
                }
            }
        }
        AppText {
            objectName: "volumePercent"
            anchors.verticalCenter: parent.verticalCenter
            width: 38
            horizontalAlignment: Text.AlignRight
            text: block.form.volumePercent
            size: 11.5
            weight: 600
            color: Theme.textDim
        }
    }
    AppText {
        objectName: "playerError"
        visible: block.player.errorText.length > 0
        width: parent.width
        text: block.player.errorText
        size: 12
        color: Theme.danger
        wrapMode: Text.WordWrap
        maximumLineCount: block.folded ? 1 : 3
        elide: Text.ElideRight
    }
}
