import QtQuick
import Quillarene

// The agent's own update as the outside updater reports it (an updateProgress): header with
// the percentage while downloading, a bar that runs while the stage has no measure, the status.
Item {
    id: card
    property var progress

    objectName: "updateCard"
    implicitWidth: 360
    implicitHeight: content.implicitHeight + 32

    UpdateCardModel {
        id: cardModel
        progress: card.progress
    }
    readonly property color tone: Theme[cardModel.tone]

    ProgressCardFrame {
        anchors.fill: parent
        tone: card.tone
        glowAlpha: 0.22
        glowBlur: 26
    }

    Column {
        id: content
        x: 16
        y: 16
        width: card.width - 32

        Item {
            width: parent.width
            height: Math.max(22, title.height)
            Icon {
                id: mark
                objectName: "updateIcon"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                name: cardModel.icon
                size: 22
                color: card.tone
            }
            AppText {
                id: title
                objectName: "updateTitle"
                anchors.left: mark.right
                anchors.leftMargin: 10
                anchors.right: percent.visible ? percent.left : parent.right
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignLeft
                text: CardText.updateTitle
                size: 14.5
                weight: 900
                lineFactor: 1.3
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            AppText {
                id: percent
                objectName: "updatePercent"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: cardModel.showsPercent
                text: cardModel.percentText
                size: 15
                weight: 900
                color: card.tone
            }
        }
        Item { width: 1; height: 8 }
        Item {
            id: bar
            objectName: "updateBar"
            readonly property bool indeterminate: cardModel.indeterminate
            readonly property real value: cardModel.barValue
            width: parent.width
            height: 7
            clip: true
            Rectangle {
                anchors.fill: parent
                radius: 6
                color: Theme.stroke
            }
            Rectangle {
                objectName: "updateBarValue"
                visible: !bar.indeterminate && bar.value > 0
                anchors.left: parent.left
                width: parent.width * bar.value
                height: parent.height
                radius: 6
                color: card.tone
                Behavior on width { NumberAnimation { duration: 300 } }
            }
            // A segment that sweeps the track while the stage gives no percentage.
            Loop {
                id: sweep
                duration: 1600
                // Hidden, it rests: a running loop keeps the window drawing.
                enabled: bar.indeterminate && bar.visible
            }
            Rectangle {
                objectName: "updateBarRunner"
                visible: bar.indeterminate
                x: (1.4 * sweep.value - 0.4) * parent.width
                width: parent.width * 0.4
                height: parent.height
                radius: 6
                color: card.tone
            }
        }
        Item { width: 1; height: 8 }
        AppText {
            objectName: "updateStatus"
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            text: cardModel.statusText
            size: 12
            weight: 600
            lineFactor: 1.6
            color: Theme.textDim
        }
    }
}
