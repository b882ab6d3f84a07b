import QtQuick
import QtQuick.Controls.Basic
import Quillarene

// A frosted glass card: translucent gradient and border over a blur of what lies behind it,
// floating on a drop shadow (and an optional glow) that shows only outside the card.
// `backdrop` is the item to blur; it must lie below the panel, never contain it. A dense or
// solid panel, or one without a backdrop, skips the blur.
Pane {
    id: panel
    property real radius: 24
    property real blur: 26
    property bool raised: false
    property color solid: "transparent"
    property color borderColor: "transparent"
    property color glow: "transparent"
    property bool dense: false
    property Item backdrop: null
    // Laid over the blur: a dialog dims the page under it as its barrier dims the rest.
    property color veil: "transparent"

    readonly property color fill: raised ? Theme.glassStrong : Theme.glass
    readonly property bool blurs: !dense && solid.a === 0 && backdrop !== null

    padding: 24

    background: Item {
        OuterShadow {
            objectName: "glassShadow"
            anchors.fill: parent
            radius: panel.radius
            shadows: Kit.glassShadows(Theme.isDark, Theme.text, panel.glow)
        }
        Rectangle {
            objectName: "glassSolid"
            anchors.fill: parent
            radius: panel.radius
            color: panel.solid
            visible: panel.solid.a > 0
            antialiasing: true
        }
        Frost {
            objectName: "glassBlur"
            anchors.fill: parent
            radius: panel.radius
            visible: panel.blurs
            backdrop: panel.backdrop
            blur: panel.blur
        }
        Rectangle {
            objectName: "glassVeil"
            anchors.fill: parent
            radius: panel.radius
            color: panel.veil
            visible: panel.blurs && panel.veil.a > 0
            antialiasing: true
        }
        GradientBox {
            objectName: "glassBody"
            anchors.fill: parent
            radius: panel.radius
            startColor: panel.fill
            endColor: Kit.glassEnd(panel.fill, panel.dense)
            borderColor: panel.borderColor.a > 0 ? panel.borderColor : Theme.stroke
            borderWidth: 1
        }
    }
}
