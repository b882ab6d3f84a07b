import QtQuick
import QtQuick.Controls.Basic
import Quillarene

// Makes its content breathe between `min` and full opacity, 1400 ms each way.
Pane {
    id: pulse
    property real min: 0.55

    padding: 0
    background: null
    opacity: min

    SequentialAnimation on opacity {
        loops: Animation.Infinite
        running: true
        NumberAnimation { from: pulse.min; to: 1; duration: 1400; easing.type: Easing.Bezier; easing.bezierCurve: Kit.easeInOut }
        NumberAnimation { from: 1; to: pulse.min; duration: 1400; easing.type: Easing.Bezier; easing.bezierCurve: Kit.easeInOut }
    }
}
