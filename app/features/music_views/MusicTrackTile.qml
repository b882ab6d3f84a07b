pragma ComponentBehavior: Bound

import QtQuick
import Quillarene

// One track row: number, cover, title over badge and details, and the row's actions.
Rectangle {
    id: tile
    property CoverCache cache
    property var row: ({})
    property bool canPlay: false
    property bool canAdd: false
    property bool canRemove: false
    property color accent: Theme.accent
    signal play()
    signal add()
    signal remove()

    readonly property bool current: row.current === true
    height: 62
    radius: 16
    color: current ? Kit.alpha(accent, 0.14) : Kit.alpha(Theme.text, 0.04)
    border.width: current ? 1 : 0
    border.color: Kit.alpha(accent, 0.5)

    Row {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 10
        AppText {
            id: number
            visible: (tile.row.number || "").length > 0
            width: 22
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignHCenter
            text: tile.row.number || ""
            size: 12
            weight: 700
            color: Theme.textDim
        }
        MusicCoverArt {
            anchors.verticalCenter: parent.verticalCenter
            cache: tile.cache
            url: tile.row.coverUrl || ""
            sourceColor: tile.row.sourceColor || Theme.accent
            radio: tile.row.radio === true
            size: 46
            radius: 12
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            // From the fixed parts only: in a right-to-left row x follows the width.
            width: content.width - (number.visible ? number.width + content.spacing : 0) - 46
                   - content.spacing - actions.width - content.spacing
                   - (tile.current ? 22 + content.spacing : 0)
            spacing: 4
            AppText {
                width: parent.width
                text: tile.row.title || ""
                size: 13.5
                weight: 700
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Row {
                spacing: 6
                width: parent.width
                MusicSourceBadge {
                    id: badge
                    label: tile.row.sourceLabel || ""
                    tint: tile.row.sourceColor || Theme.accent
                }
                AppText {
                    width: parent.width - badge.width - 6
                    text: tile.row.line || ""
                    size: 11.5
                    color: Theme.textDim
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }
        Row {
            id: actions
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            MusicRoundButton {
                visible: tile.canAdd
                objectName: "addButton"
                icon: "playlist_add"
                tip: MusicViewTexts.addTip
                size: 34
                onTapped: tile.add()
            }
            MusicRoundButton {
                visible: tile.canPlay
                objectName: "playButton"
                icon: "play_arrow"
                tip: MusicViewTexts.playTip
                size: 34
                filled: true
                tint: tile.accent
                onTapped: tile.play()
            }
            MusicRoundButton {
                visible: tile.canRemove
                objectName: "removeButton"
                icon: "close"
                tip: MusicViewTexts.removeTip
                size: 34
                onTapped: tile.remove()
            }
        }
        Icon {
            visible: tile.current
            anchors.verticalCenter: parent.verticalCenter
            name: "equalizer"
            size: 22
            color: tile.accent
        }
    }
}
