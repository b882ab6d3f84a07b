import QtQuick
import Quillarene

// A slowly turning ring of light around a panel: a soft band and a sharp line on the panel's
// rounded outline, half outside it, coloured by a sweep of the accents with one white
// highlight; one turn per `period`. The ring never takes pointer input.
Item {
    id: ring
    default property alias content: holder.data
    property real radius: 30
    property int period: 8000
    // The turn, 0..1 (tests may set it).
    property real turn: spin.value
    // A screen over a scene backdrop hands in the backdrop's clock: the ring then turns in
    // the backdrop's frames.
    property SceneClock pace: null
    // How far past the panel the glow reaches.
    readonly property real reach: 48

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Loop {
        id: spin
        duration: ring.period
        pace: ring.pace
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    ShaderEffect {
        objectName: "glowRingLayer"
        anchors.fill: parent
        anchors.margins: -ring.reach
        enabled: false
        property vector4d c0: Qt.vector4d(Theme.accent.r, Theme.accent.g, Theme.accent.b, 1)
        property vector4d c1: Qt.vector4d(Theme.accentDeep.r, Theme.accentDeep.g, Theme.accentDeep.b, 1)
        property vector4d c2: Qt.vector4d(1, 1, 1, 1)
        property vector4d c3: c1
        property vector4d c4: c0
        property vector4d stops: Qt.vector4d(0.2, 0.28, 0.5, 1)
        property size box: Qt.size(width, height)
        property real margin: ring.reach
        property real radius: ring.radius
        property real angle: ring.turn * 2 * Math.PI
        property real bandWidth: 7
        property real bandSigma: 14
        property real bandAlpha: 0.55
        property real lineWidth: 1.8
        property real lineAlpha: 0.95
        fragmentShader: "qrc:/shaders/glow_ring.frag.qsb"
    }
}
