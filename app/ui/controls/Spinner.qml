import QtQuick
import Quillarene

// The kit's spinner: an arc in the accent over a faint ring of the same colour, turning once a
// second. It turns through a Loop, so it stands still in lite mode and while the PC is idle,
// and a hidden spinner does not turn at all.
Item {
    id: spinner
    property color color: Theme.accent
    property real stroke: 2.4

    implicitWidth: 26
    implicitHeight: 26

    Loop {
        id: turn
        duration: 1000
        enabled: spinner.visible
    }

    // The arc draws 2 inside its box: 1 past the spinner's, so the arc runs along the
    // spinner's edge, where a ring round a picture lies.
    ArcRing {
        anchors.fill: parent
        anchors.margins: -1
        color: spinner.color
        stroke: spinner.stroke
        sweep: 0.3
        trackAlpha: 0.18
        rotation: 360 * turn.value
    }
}
