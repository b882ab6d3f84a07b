import QtQuick
import QtQuick.Controls.Basic
import Quillarene

// The position bar: a live mark for radio, else a slider with the position and the length.
Item {
    id: bar
    property AgentMusic music
    property color tint: Theme.accent
    property bool compact: false

    implicitHeight: form.kind === "none" ? 0 : compact ? 14 : 24
    visible: form.kind !== "none"

    MusicProgressForm {
        id: form
        music: bar.music
    }

    Row {
        objectName: "liveMark"
        visible: form.kind === "live"
        // At the start edge, where the lines around it begin.
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Rectangle {
            width: 8
            height: 8
            radius: 4
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.danger
        }
        AppText {
            text: MusicViewTexts.live
            size: 11.5
            weight: 700
            color: Theme.textDim
        }
    }

    Item {
        visible: form.kind === "bar"
        anchors.fill: parent
        AppText {
            id: positionText
            visible: !bar.compact
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            text: form.positionText
            size: 11
            weight: 600
            color: Theme.textDim
        }
        Slider {
            id: slider
            objectName: "positionSlider"
            anchors.left: bar.compact ? parent.left : positionText.right
            anchors.right: bar.compact ? parent.right : lengthText.left
            anchors.leftMargin: bar.compact ? 0 : 8
            anchors.rightMargin: bar.compact ? 0 : 8
            height: parent.height
            from: 0
            to: form.to
            value: form.value
            enabled: form.lengthKnown
            onMoved: form.dragTo(value)
            onPressedChanged: if (!pressed) form.endDrag()
            background: Item {
                x: slider.leftPadding
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: slider.availableWidth
                height: bar.compact ? 3 : 4
                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: Kit.alpha(Theme.text, 0.14)
                }
                Rectangle {
                    width: slider.position * parent.width
                    x: slider.mirrored ? parent.width - width : 0
                    height: parent.height
                    radius: height / 2
                    color: bar.tint
                }
            }
            handle: Rectangle {
                x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: bar.compact ? 0 : 13
                height: width
                radius: width / 2
                color: bar.tint
                FocusRing {
                    target: bar.compact ? null : slider
                    targetRadius: 6.5
                }
            }
            // The compact bar has no handle: the ring goes round the bar.
            FocusRing {
                target: bar.compact ? slider : null
                targetRadius: slider.height / 2
            }
        }
        AppText {
            id: lengthText
            visible: !bar.compact
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            text: form.lengthText
            size: 11
            weight: 600
            color: Theme.textDim
        }
    }
}
