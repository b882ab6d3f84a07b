import QtQuick
import Quillarene

// The small build line in the bottom-left corner of the stack that holds it.
AppText {
    property color baseColor: Theme.text

    objectName: "build-stamp"
    LayoutMirroring.enabled: false
    anchors.left: parent ? parent.left : undefined
    anchors.leftMargin: 14
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: 8
    text: Brand.buildStamp
    size: 11
    lineFactor: 1.2
    color: Kit.alpha(baseColor, 0.55)
    enabled: false
}
