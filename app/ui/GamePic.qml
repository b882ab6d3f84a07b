import QtQuick
import Quillarene

// A picture tried through a chain of addresses, decoded at the use's width, cropped to cover
// its box with round corners. While a new picture loads the previous one stays; while none
// can be shown (`showing` false) the user's fallback beneath it shows through.
Item {
    id: pic
    property ArtSlideSource artLibrary: null
    property var urls: []
    property int decodeWidth: 380
    property bool alignTop: false
    property real radius: 0
    // A caption shade at the foot and a border ring, drawn with the picture (a card's).
    property real shadeHeight: 0
    property real shadeAlpha: 0
    property real borderWidth: 0
    property color borderColor: "transparent"
    // The picture is fading in over what lies beneath it.
    readonly property bool fading: fade.running
    readonly property bool showing: shown !== null
    readonly property Image shown: front.status === Image.Ready ? front
                                   : (back.status === Image.Ready ? back : null)

    GamePicState {
        id: chain
        artLibrary: pic.artLibrary
        urls: pic.urls
        decodeWidth: pic.decodeWidth
    }

    Image {
        id: front
        objectName: "picFront"
        visible: false
        asynchronous: true
        cache: false
        source: chain.source
        onStatusChanged: {
            if (status === Image.Error) chain.failed(source)
            else if (status === Image.Ready) pic.arrived(chain.arrivedAtOnce())
        }
    }
    // The last picture that was shown, kept while the next loads.
    Image {
        id: back
        visible: false
        asynchronous: true
        cache: false
    }

    function arrived(atOnce: bool) {
        fade.stop()
        picture.opacity = atOnce ? 1 : 0
        if (!atOnce) fade.start()
        back.source = front.source
    }

    ShaderEffect {
        id: picture
        objectName: "picture"
        anchors.fill: parent
        visible: pic.shown !== null
        property variant source: pic.shown !== null ? pic.shown : front
        property vector4d crop: pic.shown !== null
                                ? chain.coverCrop(pic.shown.implicitWidth, pic.shown.implicitHeight,
                                                  width, height, pic.alignTop)
                                : Qt.vector4d(0, 0, 1, 1)
        property size box: Qt.size(width, height)
        property real radius: Math.min(pic.radius, width / 2, height / 2)
        property real shadeHeight: pic.shadeHeight
        property real shadeAlpha: pic.shadeAlpha
        property real borderWidth: pic.borderWidth
        property vector4d borderTint: Qt.vector4d(pic.borderColor.r * pic.borderColor.a,
                                                  pic.borderColor.g * pic.borderColor.a,
                                                  pic.borderColor.b * pic.borderColor.a,
                                                  pic.borderColor.a)
        fragmentShader: "qrc:/shaders/rounded_picture.frag.qsb"
        NumberAnimation on opacity {
            id: fade
            running: false
            from: 0
            to: 1
            duration: 280
        }
    }
}
