import QtQuick
import Quillarene

// A launch item's picture card. Hovering lifts it and shows the play layer; a click on the
// play button starts the item, anywhere else opens its details.
Item {
    id: card
    // The card's record from the home form; a pooled card slot may stand empty.
    property var entry: null
    readonly property var e: entry ? entry : ({ id: "", name: "", meta: "", store: "",
                                                 rating: -1, adult: false, urls: [],
                                                 iconFile: "" })
    property ArtSlideSource artLibrary: null
    property HomeForm form: null
    readonly property bool hovered: area.containsMouse
    // The play layer's opacity: in and out over 150 ms.
    property real playShown: hovered ? 1 : 0
    Behavior on playShown { NumberAnimation { duration: 150 } }

    objectName: entry ? "card:" + e.id : ""
    width: 184
    height: 270
    scale: hovered ? 1.05 : 1
    z: hovered ? 1 : 0
    Behavior on scale { NumberAnimation { duration: 170; easing.type: Easing.Bezier; easing.bezierCurve: [0.215, 0.61, 0.355, 1, 1, 1] } }

    onHoveredChanged: if (form) form.hover(hovered ? e.id : "")

    OuterShadow {
        anchors.fill: parent
        radius: 24
        shadows: card.hovered ? [Kit.shadow(Kit.alpha(Theme.accent, 0.5), 0, 8, 30)]
                              : [Kit.shadow(Kit.alpha("black", 0.4), 0, 8, 16)]
    }
    ItemFallback {
        anchors.fill: parent
        anchors.margins: 2
        visible: !pic.showing
        name: card.e.name
        iconFile: card.e.iconFile
        size: 54
        radius: 22
    }
    GamePic {
        id: pic
        anchors.fill: parent
        anchors.margins: 2
        radius: 22
        artLibrary: card.artLibrary
        urls: card.e.urls
        decodeWidth: 380
        // The caption's shade and the border come with the picture.
        shadeHeight: shade.height
        shadeAlpha: 0.94
        borderWidth: frame.border.width
        borderColor: frame.border.color
    }
    // Over the fallback, and while the picture fades in, the shade and the border are
    // drawn on their own.
    readonly property bool plain: !pic.showing || pic.fading
    Rectangle {
        id: shade
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 2
        height: caption.implicitHeight + 44 + 14
        radius: 22
        gradient: card.plain ? captionShade : null
        Gradient {
            id: captionShade
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Kit.alpha("black", 0.94) }
        }
        color: "transparent"
        Column {
            id: caption
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 12
            spacing: 2
            AppText {
                objectName: "cardName"
                horizontalAlignment: Text.AlignLeft  // the start, once mirrored
                width: parent.width
                text: card.e.name
                size: 14
                weight: 900
                lineFactor: 1.35
                color: "white"
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            AppText {
                width: parent.width
                visible: card.e.meta !== ""
                text: card.e.meta
                horizontalAlignment: Text.AlignLeft  // the start, once mirrored
                size: 11.5
                weight: 600
                color: Kit.alpha("white", 0.72)
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
    Rectangle {
        x: 9
        y: 9
        width: storeText.implicitWidth + 16
        height: 24
        radius: 12
        color: Kit.alpha("black", 0.62)
        border.width: 1
        border.color: Kit.alpha("white", 0.22)
        AppText {
            id: storeText
            anchors.centerIn: parent
            text: card.e.store
            size: 10.5
            weight: 800
            color: "white"
        }
    }
    RatingBadge {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        visible: card.e.rating >= 0
        rating: Math.max(0, card.e.rating)
    }
    Pill {
        anchors.right: parent.right
        anchors.rightMargin: 8
        y: 40
        visible: card.e.adult
        solid: true
        color: Theme.danger
        text: "+۱۸"
    }
    Rectangle {
        id: frame
        anchors.fill: parent
        anchors.margins: 2
        visible: card.plain
        radius: 22
        border.width: card.hovered ? 2 : 1
        border.color: card.hovered ? Theme.accent : Kit.alpha("white", 0.13)
        color: "transparent"
        antialiasing: true
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: if (card.form) card.form.openDetails(card.e.id)

        // The play layer: built while the card is hovered or fading out, so the cards of a
        // long list cost nothing for it. It sits inside the card's area, so the card stays
        // hovered while the pointer is over the button.
        Loader {
            id: playLayer
            anchors.fill: parent
            active: card.playShown > 0
            source: active ? "CardPlayLayer.qml" : ""
            onLoaded: item.card = card
        }
    }
}
