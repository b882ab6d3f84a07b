import QtQuick
import Quillarene

// The frame of the lock screen's status cards: a glow in the tone, a fill from the canvas
// tinted toward the tone (top right) to the plain canvas (bottom left) and a border in the tone.
Item {
    id: frame
    property color tone: Theme.accent
    property real glowAlpha: 0.22
    property real glowBlur: 26
    readonly property color canvas: Theme.canvas

    SoftShadow {
        objectName: "cardGlow"
        anchors.fill: parent
        radius: 22
        shadows: [Kit.shadow(Kit.alpha(frame.tone, frame.glowAlpha), 0, 0, frame.glowBlur)]
    }
    GradientBox {
        objectName: "cardFill"
        anchors.fill: parent
        radius: 22
        startColor: Qt.rgba(frame.canvas.r + 0.16 * (frame.tone.r - frame.canvas.r),
                            frame.canvas.g + 0.16 * (frame.tone.g - frame.canvas.g),
                            frame.canvas.b + 0.16 * (frame.tone.b - frame.canvas.b),
                            frame.canvas.a + 0.16 * (frame.tone.a - frame.canvas.a))
        endColor: frame.canvas
        borderColor: Kit.alpha(frame.tone, 0.55)
        borderWidth: 1.3
    }
}
