pragma ComponentBehavior: Bound

import QtQuick
import Quillarene

// A game copied onto this PC from another of the cafe (a copyProgress): the title, the
// transfer strip and a status line that cross-fades with each stage but counts in place.
Item {
    id: card
    property string gameName
    property string sourceName
    property string deviceName
    property var progress

    objectName: "transferCard"
    implicitWidth: 380
    implicitHeight: content.implicitHeight + 32
    Behavior on implicitHeight { NumberAnimation { duration: 400 } }

    TransferCardModel {
        id: cardModel
        progress: card.progress
        gameName: card.gameName
    }
    property color tone: Theme[cardModel.tone]
    Behavior on tone { ColorAnimation { duration: 400 } }

    ProgressCardFrame {
        anchors.fill: parent
        tone: card.tone
        glowAlpha: 0.24
        glowBlur: 28
    }

    Column {
        id: content
        x: 16
        y: 16
        width: card.width - 32

        Item {
            width: parent.width
            height: Math.max(21, title.height)
            Icon {
                id: mark
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                name: "swap_horiz"
                size: 21
                color: card.tone
            }
            AppText {
                id: title
                objectName: "transferTitle"
                anchors.left: mark.right
                anchors.leftMargin: 9
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignLeft
                text: cardModel.title
                size: 14
                weight: 900
                lineFactor: 1.3
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        Item { width: 1; height: 10 }
        TransferFlow {
            objectName: "transferFlow"
            width: parent.width
            fromLabel: card.sourceName
            toLabel: card.deviceName
            phase: cardModel.phase
            progress: cardModel.fraction
            percentText: cardModel.percentText
            fontFamily: "Vazirmatn"
        }
        Item { width: 1; height: 8 }
        // Sizes the line's box for the current text, wrapped as the shown one is.
        AppText {
            id: measure
            width: parent.width
            height: 0
            visible: false
            wrapMode: Text.Wrap
            text: cardModel.statusLine
            size: 11.5
            weight: 700
            lineFactor: 1.5
        }
        CrossFade {
            id: status
            objectName: "transferStatus"
            width: parent.width
            height: measure.implicitHeight
            duration: 260
            slide: ({ key: cardModel.fadeKey, text: cardModel.statusLine })
            delegate: Component {
                AppText {
                    property var slide
                    objectName: "transferStatusText"
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: slide.text
                    size: 11.5
                    weight: 700
                    lineFactor: 1.5
                    color: cardModel.final ? card.tone : Theme.textDim
                }
            }
        }
    }
}
