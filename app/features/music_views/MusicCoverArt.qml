import QtQuick
import Quillarene

// A track's cover from the cover cache, or its source's tile while none is known.
Item {
    id: art
    property CoverCache cache
    property string url
    property color sourceColor: Theme.accent
    property bool radio: false
    property real size: 46
    property real radius: 12
    property bool circular: false
    readonly property bool showsPicture: loader.ready && !picture.failed
    readonly property color accent: loader.ready ? loader.accent : sourceColor

    width: size
    height: size

    MusicCoverLoader {
        id: loader
        cache: art.cache
        url: art.url
    }
    GradientBox {
        anchors.fill: parent
        visible: !art.showsPicture
        radius: art.circular ? art.size / 2 : art.radius
        startColor: Kit.alpha(art.sourceColor, 0.95)
        endColor: Kit.alpha(art.sourceColor, 0.35)
        Icon {
            anchors.centerIn: parent
            name: art.radio ? "radio" : "music_note"
            size: art.size * 0.46
            color: Kit.alpha("white", 0.92)
        }
    }
    MusicCoverPicture {
        id: picture
        objectName: "coverPicture"
        anchors.fill: parent
        visible: art.showsPicture
        bytes: loader.bytes
        circular: art.circular
        radius: art.radius
    }
}
