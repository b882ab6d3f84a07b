import QtQuick
import Qt5Compat.GraphicalEffects
import Quillarene

// The blurred picture of `backdrop` behind a glass panel, clipped to the panel's corners. It
// samples only while shown.
RoundClip {
    id: frost
    property Item backdrop: null
    property real blur: 26

    readonly property real reach: Math.ceil(blur * 3)

    layer.enabled: visible

    BackdropTracker {
        id: tracker
        item: frost
        source: frost.visible ? frost.backdrop : null
        margin: frost.reach
    }
    ShaderEffectSource {
        id: sample
        x: -frost.reach
        y: -frost.reach
        width: frost.width + 2 * frost.reach
        height: frost.height + 2 * frost.reach
        sourceItem: frost.visible ? frost.backdrop : null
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
        radius: Math.min(64, frost.blur * 2.4)
    }
}
