import QtQuick
import QtQuick.Controls.Basic
import Quillarene

// Makes its content breathe between `min` and full opacity, 1400 ms each way. Stopped, it
// stands at full opacity and draws no frames.
Pane {
    id: pulse
    property real min: 0.55
    property bool running: true

    padding: 0
    background: null
    opacity: running ? min : 1

    SequentialAnimation on opacity {
        loops: Animation.Infinite
        running: pulse.running
        NumberAnimation { from: pulse.min; to: 1; duration: 1400; easing.type: Easing.Bezier; easing.bezierCurve: Kit.easeInOut }
        NumberAnimation { from: 1; to: pulse.min; duration: 1400; easing.type: Easing.Bezier; easing.bezierCurve: Kit.easeInOut }
    }
}
