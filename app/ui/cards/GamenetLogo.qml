import QtQuick
import Quillarene

// The cafe's logo on a rounded tile; without a logo (or one that fails to load) the first letter
// of the cafe's name on an accent gradient.
Item {
    id: logo
    property string name
    property url source
    property real size: 38

    readonly property bool hasImage: picture.status === Image.Ready

    width: size
    height: size

    SoftShadow {
        anchors.fill: parent
        radius: 0.28 * logo.size
        shadows: [Kit.shadow(Kit.alpha(Theme.accentDeep, 0.5), 0, 0, 0.35 * logo.size)]
    }
    RoundClip {
        anchors.fill: parent
        radius: 0.26 * logo.size
        GradientBox {
            objectName: "logoFallback"
            anchors.fill: parent
            visible: !logo.hasImage
            startColor: Theme.accentDeep
            endColor: Theme.accent
            AppText {
                objectName: "logoInitial"
                anchors.centerIn: parent
                text: Brand.initialOf(logo.name)
                size: 0.5 * logo.size
                weight: 900
                lineFactor: 1.0
                color: "white"
            }
        }
        Image {
            id: picture
            objectName: "logoImage"
            anchors.fill: parent
            source: logo.source
            fillMode: Image.PreserveAspectCrop
            sourceSize.width: Math.ceil(logo.size * 2)
            visible: logo.hasImage
            asynchronous: true
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 0.28 * logo.size
        antialiasing: true
        color: "transparent"
        border.width: 1.5
        border.color: Qt.rgba(1, 1, 1, 0.35)
    }
}
