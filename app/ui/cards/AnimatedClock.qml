pragma ComponentBehavior: Bound

import QtQuick
import Quillarene

// A large 24-hour clock in Persian digits: each changed digit flips in from below, the colon
// dims on odd seconds, a soft glow breathes behind the digits and a thin bar fills over the
// minute. It has no timer: the owner sets `time` every second.
Item {
    id: clock
    property date time: new Date()
    property real size: 150
    // The digits' colour at the top of their gradient and the glow behind them; a screen whose
    // box is not dark hands in its text colour and a light glow.
    property color ink: "white"
    property color glowColor: Theme.accent
    readonly property ClockFace face: face
    readonly property real glow: breath.value
    // The backdrop's clock, when the clock stands over a scene backdrop: the glow breathes in
    // its frames.
    property SceneClock pace: null

    implicitWidth: 3.4 * size
    implicitHeight: glowBox.height + 6 + bar.height

    ClockFace {
        id: face
        time: clock.time
        pace: clock.pace
    }
    Loop {
        id: breath
        duration: 5000
        reverse: true
        pace: clock.pace
    }

    // One digit slot: the incoming digit rises into place from below while the outgoing one
    // rises out of the top, both clipped to the cell.
    // The digits' vertical gradient, white at the top to white mixed 45 % toward the deep
    // accent at the bottom, over each slot's own texture. Every slot is as tall as the row, so
    // the gradient runs as it would over the whole row.
    component DigitMask: ShaderEffect {
        property vector4d deep: Qt.vector4d(Theme.accentDeep.r, Theme.accentDeep.g, Theme.accentDeep.b, 1)
        property real fade: 1
        property vector4d ink: Qt.vector4d(clock.ink.r, clock.ink.g, clock.ink.b, 1)
        fragmentShader: "qrc:/shaders/clock_mask.frag.qsb"
    }

    component Cell: Item {
        id: cell
        required property CrossSwitch slot
        required property real size

        width: 0.62 * size
        height: 1.12 * size
        clip: true
        layer.enabled: true
        layer.smooth: true
        layer.effect: DigitMask {}

        AppText {
            objectName: "digitOut"
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -(1 - cell.slot.outgoing) * 0.5 * height
            visible: cell.slot.switching
            opacity: cell.slot.outgoing
            text: cell.slot.previous
            size: cell.size
            weight: 900
            lineFactor: 1.1
            color: clock.ink
        }
        AppText {
            objectName: "digitIn"
            anchors.centerIn: parent
            anchors.verticalCenterOffset: (1 - cell.slot.incoming) * 0.5 * height
            opacity: cell.slot.incoming
            text: cell.slot.current
            size: cell.size
            weight: 900
            lineFactor: 1.1
            color: clock.ink
        }
    }

    // The glow's box lays out the digits and the bar; the glow itself is round, gone beyond
    // half the box's shorter side, so only the square around that circle is shaded.
    Item {
        id: glowBox
        objectName: "clockGlow"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 3.4 * clock.size
        height: 1.25 * clock.size
        ShaderEffect {
            anchors.centerIn: parent
            width: Math.min(glowBox.width, glowBox.height)
            height: width
            property vector4d tint: Qt.vector4d(clock.glowColor.r, clock.glowColor.g, clock.glowColor.b, 0.26 + 0.12 * clock.glow)
            property size box: Qt.size(width, height)
            fragmentShader: "qrc:/shaders/radial_glow.frag.qsb"
        }
    }

    // Hours and minutes read left to right in any surrounding direction. Each slot keeps its
    // masked digits in a texture of its own, redrawn only when its digit flips; the colon's
    // dimming is the opacity its texture is drawn with. A texture whose content changes asks
    // the window for one more frame of its own, so nothing inside one moves every second.
    Row {
        id: digits
        objectName: "clockDigits"
        anchors.centerIn: glowBox
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true

        Cell {
            objectName: "hourTens"
            slot: face.hourTens
            size: clock.size
        }
        Cell {
            objectName: "hourOnes"
            slot: face.hourOnes
            size: clock.size
        }
        Item {
            id: colon
            objectName: "colon"
            // Dimmed by its shader rather than by its opacity: an opacity that moves makes the
            // renderer rebuild every batch of the window on each frame of the fade.
            readonly property real fade: face.colonOpacity
            width: 0.34 * clock.size
            height: 1.12 * clock.size
            layer.enabled: true
            layer.smooth: true
            layer.effect: DigitMask {
                fade: colon.fade
            }
            AppText {
                anchors.centerIn: parent
                text: ":"
                size: 0.9 * clock.size
                weight: 900
                lineFactor: 1.05
                color: clock.ink
            }
        }
        Cell {
            objectName: "minuteTens"
            slot: face.minuteTens
            size: clock.size
        }
        Cell {
            objectName: "minuteOnes"
            slot: face.minuteOnes
            size: clock.size
        }
    }

    // The minute's progress, filled from the start edge of the surrounding direction.
    ShaderEffect {
        id: bar
        objectName: "secondsBar"
        anchors.horizontalCenter: parent.horizontalCenter
        y: glowBox.height + 6
        width: 3 * clock.size
        height: 4
        property vector4d accent: Qt.vector4d(Theme.accent.r, Theme.accent.g, Theme.accent.b, 1)
        property vector4d deep: Qt.vector4d(Theme.accentDeep.r, Theme.accentDeep.g, Theme.accentDeep.b, 1)
        property size box: Qt.size(width, height)
        property real fill: face.barShown
        property real rtl: clock.LayoutMirroring.enabled ? 1 : 0
        property real radius: 4
        property real sigma: 8 * 0.57735 + 0.5
        property real shadowAlpha: 0.7
        fragmentShader: "qrc:/shaders/seconds_bar.frag.qsb"
    }
}
