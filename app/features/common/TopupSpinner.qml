import QtQuick
import QtQuick.Shapes
import Quillarene

// The top-up dialog's circular progress: a three-quarter ring turning once a second. It turns
// through a Loop, so it stands still in lite mode and while the PC is idle.
Item {
    id: spinner
    property real size: 38
    property color color: Theme.accent
    property real stroke: Math.max(2, size / 10)

    width: size
    height: size

    Loop {
        id: turn
        duration: 1000
        enabled: spinner.visible  // a hidden status view does not turn
    }

    Shape {
        anchors.fill: parent
        rotation: turn.value * 360
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: spinner.color
            strokeWidth: spinner.stroke
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: spinner.size / 2
                centerY: spinner.size / 2
                radiusX: (spinner.size - spinner.stroke) / 2
                radiusY: (spinner.size - spinner.stroke) / 2
                startAngle: -90
                sweepAngle: 270
            }
        }
    }
}
