pragma ComponentBehavior: Bound

import QtQuick
import Quillarene

// The thumbnails of the media slots; a click, or Enter on the one that has the keys, selects
// it. The list keeps `ringRoom` round its thumbnails, so the focus ring of one is not cut by
// its clip; the column gives it that room above, below and at the end edge.
ListView {
    required property GameDetailForm form
    readonly property real ringRoom: 6
    id: strip
    objectName: "detailThumbs"
    visible: strip.form.slotCount > 1
    orientation: ListView.Horizontal
    spacing: 8
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    leftMargin: ringRoom
    rightMargin: ringRoom
    // By count, so a change of the selection keeps the thumbnails, and the keys on one.
    model: strip.form.thumbs.length
    WheelHScroll { target: strip }
    delegate: Pressable {
        id: thumb
        required property int index
        readonly property var entry: strip.form.thumbs[index] ?? ({})
        objectName: "media:" + index
        y: strip.ringRoom
        width: 108
        height: 64
        group: strip
        focusRadius: 14
        onActivated: strip.form.select(thumb.index)
        RoundClip {
            anchors.fill: parent
            anchors.margins: 2
            radius: 12
            DetailPic {
                anchors.fill: parent
                urls: thumb.entry.urls
                decodeWidth: 240
                letterTile: true
            }
            Rectangle {
                anchors.fill: parent
                visible: thumb.entry.trailer
                color: Qt.rgba(0, 0, 0, 0.4)
                Icon {
                    anchors.centerIn: parent
                    name: "play_circle_filled"
                    size: 30
                    color: "white"
                }
            }
            Rectangle {
                anchors.fill: parent
                visible: !thumb.entry.selected
                color: Qt.rgba(0, 0, 0, 0.18)
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 14
            antialiasing: true
            color: "transparent"
            border.width: 2
            border.color: thumb.entry.selected ? Theme.accent : "transparent"
            Behavior on border.color { ColorAnimation { duration: 150 } }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: strip.form.select(thumb.index)
        }
    }
}
