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
    // The picture comes from the image provider already cut to the box, with its corners,
    // shade and border, and is drawn as a plain picture (one texel a pixel, no program per
    // pixel, so the cards of a list batch). For boxes that keep their size (cards).
    property bool shaped: false
    // A shaped picture shown at its own size, not scaled: drawn unfiltered.
    property bool exact: false
    // The shown picture's opacity while it fades in.
    property real reveal: 1
    // The picture is fading in over what lies beneath it.
    readonly property bool fading: fade.running
    readonly property bool showing: shown !== null
    // Two slots take turns: the next picture loads into the slot not on show, so the last
    // picture stays until the next arrives and no picture is loaded twice.
    property bool aLeads: true
    property string leading  // the source the leading slot was given
    readonly property Image front: aLeads ? slotA : slotB
    readonly property Image back: aLeads ? slotB : slotA
    readonly property Image shown: front.status === Image.Ready ? front
                                   : (back.status === Image.Ready ? back : null)

    GamePicState {
        id: chain
        artLibrary: pic.artLibrary
        urls: pic.urls
        decodeWidth: pic.decodeWidth
        shaped: pic.shaped
        shape: pic.shaped ? chain.shapeFor(pic.width, pic.height, Screen.devicePixelRatio, pic.radius,
                                           pic.shadeHeight, pic.shadeAlpha, pic.borderWidth,
                                           pic.borderColor, pic.alignTop)
                          : ""
        onSourceChanged: pic.turn()
    }

    Image {
        id: slotA
        anchors.fill: parent
        objectName: pic.aLeads ? "picFront" : ""
        // Shaped pictures are drawn by the ShapedPicture below; the slot only holds its
        // texture, so it stays in the scene with nothing to show.
        visible: pic.shaped
        opacity: 0
        asynchronous: true
        cache: false
        onStatusChanged: pic.settled(slotA)
    }
    Image {
        id: slotB
        anchors.fill: parent
        objectName: pic.aLeads ? "" : "picFront"
        // Shaped pictures are drawn by the ShapedPicture below; the slot only holds its
        // texture, so it stays in the scene with nothing to show.
        visible: pic.shaped
        opacity: 0
        asynchronous: true
        cache: false
        onStatusChanged: pic.settled(slotB)
    }

    ShapedPicture {
        anchors.fill: parent
        visible: pic.shaped && pic.shown !== null
        source: pic.shaped ? pic.shown : null
        opacity: pic.reveal
        smooth: !pic.exact
        radius: Math.min(pic.radius, width / 2, height / 2)
    }

    // A new source goes to the leading slot; when that one shows a picture, the other slot
    // takes the lead first, so the picture on show stays.
    function turn() {
        if (leading === chain.source) return
        // Nothing left to try: no picture of another item stays on show.
        if (chain.source === "") {
            leading = ""
            slotA.source = ""
            slotB.source = ""
            return
        }
        if (front.status === Image.Ready) aLeads = !aLeads
        leading = chain.source
        front.source = leading
    }
    Component.onCompleted: turn()

    function settled(slot: Image) {
        if (slot !== front) return
        if (slot.status === Image.Error) chain.failed(slot.source)
        else if (slot.status === Image.Ready) {
            // The picture that stood in for this one is not drawn any more.
            back.source = ""
            arrived(chain.arrivedAtOnce())
        }
    }

    function arrived(atOnce: bool) {
        fade.stop()
        reveal = atOnce ? 1 : 0
        if (!atOnce) fade.start()
    }

    // Unshaped uses draw the picture through the rounded-picture program; shaped ones never
    // build it.
    Loader {
        anchors.fill: parent
        active: !pic.shaped
        source: active ? "RoundedPicture.qml" : ""
        onLoaded: { item.chain = chain; item.pic = pic }
    }
    NumberAnimation {
        id: fade
        target: pic
        property: "reveal"
        running: false
        from: 0
        to: 1
        duration: 280
    }
}
