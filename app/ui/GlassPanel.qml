import QtQuick
import QtQuick.Controls.Basic
import Qt5Compat.GraphicalEffects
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
        RoundClip {
            id: frost
            objectName: "glassBlur"
            anchors.fill: parent
            radius: panel.radius
            visible: panel.blurs
            layer.enabled: visible

            readonly property real reach: Math.ceil(panel.blur * 3)
            BackdropTracker {
                id: tracker
                item: frost
                source: frost.visible ? panel.backdrop : null
                margin: frost.reach
            }
            ShaderEffectSource {
                id: sample
                x: -frost.reach
                y: -frost.reach
                width: frost.width + 2 * frost.reach
                height: frost.height + 2 * frost.reach
                sourceItem: frost.visible ? panel.backdrop : null
                sourceRect: tracker.rect
                live: true
                visible: false
            }
            FastBlur {
                x: sample.x
                y: sample.y
                width: sample.width
                height: sample.height
                source: sample
                radius: Math.min(64, panel.blur * 2.4)
            }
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
