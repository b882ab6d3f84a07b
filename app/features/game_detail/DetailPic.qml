pragma ComponentBehavior: Bound

import QtQuick
import Quillarene

// A picture that tries its addresses in order and ends at its fallback: the item's own tile, its
// icon file or its letter, as the library's cards show it (tileGlyph above 0: the letter's
// size), the unknown-name letter tile (letterTile) or nothing. Ready once it shows a picture or
// its fallback.
Item {
    id: pic
    property var urls: []
    property int decodeWidth: 400
    property int tried: 0
    property real tileGlyph: 0
    property string name
    property string iconFile
    property bool letterTile: false
    readonly property bool failed: tried >= urls.length
    readonly property bool ready: failed || image.status === Image.Ready

    onUrlsChanged: tried = 0
    Image {
        id: image
        anchors.fill: parent
        visible: status === Image.Ready
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        cache: false
        sourceSize.width: pic.decodeWidth
        source: pic.failed ? "" : pic.urls[pic.tried]
        onStatusChanged: if (status === Image.Error) pic.tried++
    }
    ItemFallback {
        anchors.fill: parent
        visible: pic.failed && pic.tileGlyph > 0
        name: pic.name
        iconFile: pic.iconFile
        size: pic.tileGlyph
    }
    DetailLetter {
        anchors.fill: parent
        visible: pic.failed && pic.letterTile
    }

    // A letter tile of an unknown name.
    component DetailLetter: Rectangle {
        color: Kit.alpha(Theme.accent, 0.22)
        AppText {
            anchors.centerIn: parent
            text: DetailText.unknownLetter
            size: 20
            weight: 900
        }
    }
}
