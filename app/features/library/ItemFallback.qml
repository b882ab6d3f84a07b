import QtQuick
import Quillarene

// An item without a picture: its icon file on the accent gradient when it has one, else its
// letter tile.
Item {
    id: fallback
    property string name
    property string iconFile
    property real size: 54
    property real radius: 0
    readonly property real b: Math.max(48, Math.min(140, size * 1.45))

    LetterTile {
        anchors.fill: parent
        visible: fallback.iconFile === ""
        name: fallback.name
        size: fallback.size
        radius: fallback.radius
    }
    GradientBox {
        anchors.fill: parent
        visible: fallback.iconFile !== ""
        radius: fallback.radius
        startColor: Kit.alpha(Theme.accentDeep, 0.45)
        endColor: Kit.alpha(Theme.accent, 0.7)
        Rectangle {
            anchors.centerIn: parent
            width: fallback.b * 1.36
            height: fallback.b * 1.36
            radius: 0.28 * fallback.b
            color: Kit.alpha("black", 0.28)
            Image {
                anchors.centerIn: parent
                width: fallback.b
                height: fallback.b
                sourceSize.width: fallback.b
                asynchronous: true
                cache: false
                source: fallback.iconFile
                fillMode: Image.PreserveAspectFit
            }
        }
    }
}
