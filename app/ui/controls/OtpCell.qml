import QtQuick
import Quillarene

// One cell of the one-time-code field.
Item {
    id: cell
    property string digit
    property bool active: false
    property bool filled: false

    width: 54
    height: 62
    scale: active && !filled ? 1.06 : 1
    Behavior on scale { NumberAnimation { duration: 220; easing.type: Easing.Bezier; easing.bezierCurve: Kit.easeOutBack } }

    property real glowAlpha: active ? 0.28 : 0
    Behavior on glowAlpha { NumberAnimation { duration: 220 } }
    SoftShadow {
        anchors.fill: parent
        radius: 16
        shadows: [Kit.shadow(Kit.alpha(Theme.accent, cell.glowAlpha), 0, 0, 20, -2)]
    }
    Rectangle {
        objectName: "cellBox"
        anchors.fill: parent
        radius: 16
        antialiasing: true
        color: cell.filled ? Theme.glassStrong : Theme.glass
        border.color: cell.active ? Theme.accent : (cell.filled ? Kit.alpha(Theme.accent, 0.5) : Theme.stroke)
        border.width: cell.active ? 1.8 : 1.2
        Behavior on color { ColorAnimation { duration: 220 } }
        Behavior on border.color { ColorAnimation { duration: 220 } }
    }
    AppText {
        objectName: "cellDigit"
        anchors.centerIn: parent
        text: cell.digit
        size: 26
        weight: 800
        lineFactor: 1.1
        opacity: cell.digit !== "" ? 1 : 0
        scale: opacity
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: Kit.easeOutBack } }
    }
    Rectangle {
        id: caret
        objectName: "cellCaret"
        anchors.centerIn: parent
        readonly property bool shown: cell.active && cell.digit === ""
        visible: shown
        width: 2
        height: 26
        radius: 2
        color: Theme.accent
        // An idle kiosk draws no frames: the caret then stands lit.
        readonly property bool blinking: shown && !IdleGate.idle
        property real blink
        opacity: blinking ? blink : 1
        SequentialAnimation on blink {
            running: caret.blinking
            loops: Animation.Infinite
            NumberAnimation { from: 0; to: 1; duration: 800 }
            NumberAnimation { from: 1; to: 0; duration: 800 }
        }
    }
}
