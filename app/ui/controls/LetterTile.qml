import QtQuick
import Quillarene

// A game's first letter on the accent gradient, for a game without a picture.
GradientBox {
    id: tile
    property string name
    property real size: 54

    startColor: Kit.alpha(Theme.accentDeep, 0.7)
    endColor: Kit.alpha(Theme.accent, 0.9)

    AppText {
        objectName: "tileLetter"
        anchors.centerIn: parent
        text: Fa.firstLetter(tile.name)
        size: tile.size
        weight: 900
        lineFactor: 1
        color: Kit.alpha("white", 0.9)
    }
}
