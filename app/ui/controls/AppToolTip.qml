import QtQuick
import QtQuick.Controls.Basic
import Quillarene

// The kit's one tooltip: white text on a near-black rounded box, in every theme. The style's
// own box is pale, and the kit's texts are light, so a plain ToolTip cannot be read.
ToolTip {
    id: tip
    // An address, a notice or another Latin text that runs left to right as a whole.
    property bool ltr: false
    // Longer texts wrap at this width.
    property real maxWidth: 480

    delay: 500
    width: Math.min(implicitWidth, maxWidth)
    contentItem: AppText {
        objectName: "toolTipText"
        // A popup does not inherit its opener's mirroring; Persian wraps from the right.
        LayoutMirroring.enabled: !tip.ltr
        text: tip.text
        ltr: tip.ltr
        size: 12
        color: "white"
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        objectName: "toolTipBox"
        radius: 8
        color: Kit.alpha("black", 0.85)
    }
}
