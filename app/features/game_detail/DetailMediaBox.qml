pragma ComponentBehavior: Bound

import QtQuick
import Quillarene

// The media box: the picture of the selected slot, or the trailer in its place.
Item {
    required property GameDetailForm form
    property ArtSlideSource artLibrary
    // The width of the column the box stands in.
    property real columnWidth
    id: mediaBox
    objectName: "detailMedia"
    readonly property real boxHeight: Math.max(0, Math.min(mediaBox.columnWidth * 9 / 16, mediaBox.form.compact ? 300 : 380))

    SoftShadow {
        anchors.fill: parent
        radius: 22
        shadows: [Kit.shadow(Qt.rgba(0, 0, 0, 0.5), 0, 10, 26)]
    }
    RoundClip {
        anchors.fill: parent
        radius: 21
        Rectangle { anchors.fill: parent; color: "black" }
        // Each slot's picture cross-fades in once it is decoded; the one before stays whole
        // until then.
        CrossFade {
            objectName: "detailPictures"
            anchors.fill: parent
            opacity: mediaBox.form.showTrailer ? 0 : 1
            Behavior on opacity { NumberAnimation { duration: 260 } }
            duration: 260
            waitForReady: true
            slide: mediaBox.form.mediaSlide
            delegate: Component {
                DetailPic {
                    property var slide
                    objectName: "detailPicture"
                    urls: slide.urls
                    decodeWidth: 1200
                    tileGlyph: 120
                    name: mediaBox.form.itemName
                    iconFile: mediaBox.form.itemIcon
                }
            }
        }
        // The trailer's place; a picture slot stops the trailer.
        Item {
            id: trailerSlot
            objectName: "trailerSlot"
            property string source: mediaBox.form.trailerSource
            anchors.fill: parent
            visible: opacity > 0
            opacity: mediaBox.form.showTrailer ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 260 } }
            TrailerView {
                anchors.fill: parent
                artLibrary: mediaBox.artLibrary
                trailer: mediaBox.form.shownTrailer
                fallbackPosters: mediaBox.form.trailerFallbackPosters
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 22
        antialiasing: true
        color: "transparent"
        border.color: Kit.alpha(Theme.accent, 0.35)
        border.width: 1
    }
}
