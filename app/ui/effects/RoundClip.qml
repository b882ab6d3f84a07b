pragma ComponentBehavior: Bound

import QtQuick
import Qt5Compat.GraphicalEffects

// Clips its children to a rounded rectangle (anti-aliased).
Item {
    id: rounded
    property real radius: 0

    layer.enabled: true
    layer.smooth: true
    layer.effect: OpacityMask {
        maskSource: Rectangle {
            width: rounded.width
            height: rounded.height
            radius: rounded.radius
            antialiasing: true
        }
    }
}
