pragma ComponentBehavior: Bound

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

    // The ring reaches `reach` past the panel on every side and as far inside; its mesh covers
    // only the band where the light shows, so a software renderer shades none of the panel's
    // middle, the corners or the faint rims. Only the turn changes from frame to frame.
    GlowRingBand {
        objectName: "glowRingLayer"
        anchors.fill: parent
        anchors.margins: -ring.reach
        enabled: false
        radius: ring.radius
        reach: ring.reach
        turn: ring.turn
        colors: [Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 1),
                 Qt.rgba(Theme.accentDeep.r, Theme.accentDeep.g, Theme.accentDeep.b, 1), "white",
                 Qt.rgba(Theme.accentDeep.r, Theme.accentDeep.g, Theme.accentDeep.b, 1),
                 Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 1)]
        stops: Qt.vector4d(0.2, 0.28, 0.5, 1)
        lineWidth: 1.8
        lineAlpha: 0.95
        bandWidth: 7
        bandSigma: 14
        bandAlpha: 0.55
    }
}
