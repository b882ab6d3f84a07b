pragma ComponentBehavior: Bound

import QtQuick
import Quillarene

// A picture that tries its addresses in order and ends at its fallback: the item's tile
// (tileGlyph above 0), the unknown-name letter tile (letterTile) or nothing.
Item {
    id: pic
    property var urls: []
    property int decodeWidth: 400
    property int tried: 0
    property real tileGlyph: 0
    property bool letterTile: false
    readonly property bool failed: tried >= urls.length

    onUrlsChanged: tried = 0
    Image {
        anchors.fill: parent
        visible: status === Image.Ready
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        cache: false
        sourceSize.width: pic.decodeWidth
        source: pic.failed ? "" : pic.urls[pic.tried]
        onStatusChanged: if (status === Image.Error) pic.tried++
    }
    DetailTile {
        anchors.fill: parent
        visible: pic.failed && pic.tileGlyph > 0
        glyphSize: pic.tileGlyph
    }
    DetailLetter {
        anchors.fill: parent
        visible: pic.failed && pic.letterTile
    }

    // The item's own tile: a gradient with the game glyph.
    component DetailTile: Rectangle {
        property real glyphSize: 80
        gradient: Gradient {
            GradientStop { position: 0; color: Kit.alpha(Theme.accent, 0.55) }
            GradientStop { position: 1; color: Kit.alpha(Theme.accentDeep, 0.85) }
        }
        Icon {
            anchors.centerIn: parent
            name: "sports_esports"
            size: Math.min(parent.glyphSize, parent.width * 0.6)
            color: Kit.alpha("white", 0.85)
        }
    }

    // A letter tile of an unknown name.
    component DetailLetter: Rectangle {
        color: Kit.alpha(Theme.accent, 0.22)
        AppText {
            anchors.centerIn: parent
            text: "؟"
            size: 20
            weight: 900
        }
    }
}
