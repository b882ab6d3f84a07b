import QtQuick
import Quillarene

// A launch item's picture card. Hovering lifts it and shows the play layer; a click on the
// play button starts the item, anywhere else opens its details. From the keyboard it lifts
// the same way while it or its play button holds the keys: Enter opens the details, Tab goes
// on to the play button.
Pressable {
    id: card
    // The card's record from the home form; a pooled card slot may stand empty.
    property var entry: null
    readonly property var e: entry ? entry : ({ id: "", name: "", meta: "", store: "",
                                                 rating: -1, adult: false, urls: [],
                                                 iconFile: "" })
    property ArtSlideSource artLibrary: null
    property HomeForm form: null
    readonly property bool hovered: area.containsMouse
    // The keys are on the card or on its play button.
    // The keys are on the card or inside its play layer (a loader is a focus scope).
    readonly property bool keyed: activeFocus || playLayer.activeFocus
    readonly property bool lit: hovered || keyed
    // The play layer's opacity: in and out over 150 ms.
    property real playShown: lit ? 1 : 0
    Behavior on playShown { NumberAnimation { duration: 150 } }

    objectName: entry ? "card:" + e.id : ""
    width: 184
    height: 270
    scale: lit ? 1.05 : 1
    z: lit ? 1 : 0
    focusRadius: 24
    onActivated: if (form) form.openDetails(e.id)
    Behavior on scale { NumberAnimation { duration: 170; easing.type: Easing.Bezier; easing.bezierCurve: [0.215, 0.61, 0.355, 1, 1, 1] } }

    onHoveredChanged: if (form) form.hover(hovered ? e.id : "")

    // The resting shadow; a list may draw it beneath all its cards instead (ownsRestShadow
    // false), so the cards' pictures and texts are not cut apart by the next card's shadow.
    readonly property var restShadows: [Kit.shadow(Kit.alpha("black", 0.4), 0, 8, 16)]
    property bool ownsRestShadow: true
    // The resting shadow is someone else's to draw now: not lifted, not on its way back.
    readonly property bool restShadowOutside: !ownsRestShadow && !lit && scale === 1
    OuterShadow {
        anchors.fill: parent
        visible: !card.restShadowOutside
        radius: 24
        shadows: card.lit ? [Kit.shadow(Kit.alpha(Theme.accent, 0.5), 0, 8, 30)]
                              : card.restShadows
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
    // Over the fallback, and while the picture fades in, the shade and the border are drawn
    // on their own, beneath the picture: the fading picture carries its own, so the blend of
    // the two looks the same throughout.
    readonly property bool plain: !pic.showing || pic.fading
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 2
        height: card.shadeHeight
        visible: card.plain
        radius: 22
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Kit.alpha("black", 0.94) }
        }
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        visible: card.plain
        radius: 22
        border.width: 1
        border.color: card.restBorder
        color: "transparent"
        antialiasing: true
    }
    // The caption's shade: 44 px above the text, 14 px below it.
    readonly property real shadeHeight: caption.implicitHeight + 44 + 14
    readonly property color restBorder: Kit.alpha("white", 0.13)
    GamePic {
        id: pic
        anchors.fill: parent
        anchors.margins: 2
        radius: 22
        artLibrary: card.artLibrary
        urls: card.e.urls
        decodeWidth: 380
        // The caption's shade and the resting border come with the picture.
        shaped: true
        // Unfiltered unless the card is lifted.
        exact: card.scale === 1
        shadeHeight: card.shadeHeight
        shadeAlpha: 0.94
        borderWidth: 1
        borderColor: card.restBorder
    }
    Column {
        id: caption
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 14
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
    Rectangle {
        objectName: "cardStore"
        // The top start corner, so it follows the page's direction.
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 9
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
    // The badges are built only for the items that have them.
    Loader {
        objectName: "cardRating"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        active: card.e.rating >= 0
        sourceComponent: RatingBadge {}
        onLoaded: item.rating = Qt.binding(() => Math.max(0, card.e.rating))
    }
    Loader {
        anchors.right: parent.right
        anchors.rightMargin: 8
        y: 40
        active: card.e.adult
        sourceComponent: Pill {
            solid: true
            color: Theme.danger
            text: HomeText.adult
        }
    }
    // The hovered border, over the picture's own.
    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        visible: card.lit
        radius: 22
        border.width: 2
        border.color: Theme.accent
        color: "transparent"
        antialiasing: true
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: if (card.form) card.form.openDetails(card.e.id)

        // The play layer: built while the card is lit or fading out, so the cards of a long
        // list cost nothing for it. It sits inside the card's area, so the card stays hovered
        // while the pointer is over the button.
        Loader {
            id: playLayer
            anchors.fill: parent
            active: card.playShown > 0 || card.keyed
            source: active ? "CardPlayLayer.qml" : ""
            onLoaded: item.card = card
        }
    }
}
