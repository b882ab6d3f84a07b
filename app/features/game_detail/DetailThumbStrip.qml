pragma ComponentBehavior: Bound

import QtQuick
import Quillarene

// The thumbnails of the media slots; a click selects one.
ListView {
    required property GameDetailForm form
    id: strip
    objectName: "detailThumbs"
    visible: strip.form.slotCount > 1
    orientation: ListView.Horizontal
    spacing: 8
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    model: strip.form.thumbs
    WheelHScroll { target: strip }
    delegate: Item {
        id: thumb
        required property var modelData
        objectName: "media:" + modelData.index
        width: 108
        height: 64
        RoundClip {
            anchors.fill: parent
            anchors.margins: 2
            radius: 12
            DetailPic {
                anchors.fill: parent
                urls: thumb.modelData.urls
                decodeWidth: 240
                letterTile: true
            }
            Rectangle {
                anchors.fill: parent
                visible: thumb.modelData.trailer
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
                visible: !thumb.modelData.selected
                color: Qt.rgba(0, 0, 0, 0.18)
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 14
            antialiasing: true
            color: "transparent"
            border.width: 2
            border.color: thumb.modelData.selected ? Theme.accent : "transparent"
            Behavior on border.color { ColorAnimation { duration: 150 } }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: strip.form.select(thumb.modelData.index)
        }
    }
}
