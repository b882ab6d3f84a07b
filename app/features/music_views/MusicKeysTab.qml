pragma ComponentBehavior: Bound

import QtQuick
import Quillarene

// The music panel's keys tab: what each music key does, one box a line.
Column {
    id: keys
    property MusicPanelForm form

    objectName: "keysTab"
    spacing: 6
    AppText {
        width: parent.width
        text: MusicViewTexts.keysIntro
        size: 12.5
        lineFactor: 1.9
        wrapMode: Text.WordWrap
        color: Theme.textDim
    }
    Repeater {
        model: MusicViewTexts.keyHelp
        delegate: Rectangle {
            required property string modelData
            width: parent.width
            height: 40
            radius: 14
            color: Kit.alpha(Theme.text, 0.05)
            border.width: 1
            border.color: Theme.stroke
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                x: 14
                width: parent.width - 28
                text: parent.modelData
                size: 13
                weight: 600
            }
        }
    }
}
