import QtQuick
import QtQuick.Controls.Basic
import Quillarene

// Fades and slides its content in once, from `offset` to its place, after `delay` ms.
Pane {
    id: reveal
    property int delay: 0
    property int duration: 650
    property point offset: Qt.point(0, 24)
    property var curve: Kit.easeOutCubic
    property real progress: 0
    readonly property bool started: anim.running || progress > 0

    padding: 0
    background: null
    opacity: progress
    transform: Translate {
        x: reveal.offset.x * (1 - reveal.progress)
        y: reveal.offset.y * (1 - reveal.progress)
    }

    Component.onCompleted: if (delay <= 0) anim.start()
    Timer {
        interval: reveal.delay
        running: reveal.delay > 0
        onTriggered: anim.start()
    }
    NumberAnimation {
        id: anim
        target: reveal
        property: "progress"
        from: 0
        to: 1
        duration: reveal.duration
        easing.type: Easing.Bezier
        easing.bezierCurve: reveal.curve
    }
}
