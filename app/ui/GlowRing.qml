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

    // The ring's layer reaches `reach` past the panel on every side; the band fades out
    // within `reach` inside the outline too, so the layer is drawn as a frame of four parts
    // around the panel's inside and a software renderer shades none of the pixels it skips.
    // Only the colour turns: the band's profile is worked out once into a texture, the colour
    // per vertex.
    Item {
        id: frame
        objectName: "glowRingLayer"
        anchors.fill: parent
        anchors.margins: -ring.reach
        enabled: false
        // The frame's thickness, and the inside's height (zero on a panel too small for one).
        readonly property real band: Math.min(2 * ring.reach, width / 2, height / 2)
        readonly property real middle: Math.max(0, height - 2 * band)

        // The band's profile across the outline, 0.19 px a texel.
        ShaderEffect {
            id: bandProfile
            objectName: "glowRingBand"
            width: 512
            height: 1
            visible: false
            property real margin: ring.reach
            property real bandWidth: 7
            property real bandSigma: 14
            property real bandAlpha: 0.55
            fragmentShader: "qrc:/shaders/glow_ring_band.frag.qsb"
        }
        ShaderEffectSource {
            id: bandTexture
            width: 512
            height: 1
            visible: false
            sourceItem: bandProfile
            hideSource: true
            smooth: true
        }

        component Part: ShaderEffect {
            id: piece
            property vector4d c0: Qt.vector4d(Theme.accent.r, Theme.accent.g, Theme.accent.b, 1)
            property vector4d c1: Qt.vector4d(Theme.accentDeep.r, Theme.accentDeep.g, Theme.accentDeep.b, 1)
            property vector4d c2: Qt.vector4d(1, 1, 1, 1)
            property vector4d c3: c1
            property vector4d c4: c0
            property vector4d stops: Qt.vector4d(0.2, 0.28, 0.5, 1)
            property size box: Qt.size(frame.width, frame.height)
            property real margin: ring.reach
            property real radius: ring.radius
            property real angle: ring.turn * 2 * Math.PI
            property real lineWidth: 1.8
            property real lineAlpha: 0.95
            property point origin: Qt.point(x, y)
            property size part: Qt.size(width, height)
            property var band: bandTexture
            // A vertex every 8 px: the sweep's colour between them is linear to well under a
            // level of 255.
            readonly property int columns: Math.max(1, Math.ceil(width / 8))
            readonly property int rows: Math.max(1, Math.ceil(height / 8))
            mesh: GridMesh {
                resolution.width: piece.columns
                resolution.height: piece.rows
            }
            vertexShader: "qrc:/shaders/glow_ring.vert.qsb"
            fragmentShader: "qrc:/shaders/glow_ring.frag.qsb"
        }

        Part {
            objectName: "glowRingTop"
            width: frame.width
            height: frame.height - frame.band - frame.middle
        }
        Part {
            objectName: "glowRingBottom"
            y: frame.height - frame.band
            width: frame.width
            height: frame.band
        }
        Part {
            objectName: "glowRingStart"
            y: frame.band
            width: frame.band
            height: frame.middle
            visible: height > 0
        }
        Part {
            objectName: "glowRingEnd"
            x: frame.width - frame.band
            y: frame.band
            width: frame.band
            height: frame.middle
            visible: height > 0
        }
    }
}
