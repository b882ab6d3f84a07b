import QtQuick
import Quillarene

// The credit of a featured game over its picture: title, studio line and legal notice, beside
// a bar in the accent colours. Always left to right. `slide` holds title, studio and notice;
// the "no-credit" slide shows nothing.
Rectangle {
    id: chip
    property var slide: ({})
    readonly property real textWidth: Math.min(560 - 12 - 16 - 3 - 10,
        Math.max(title.implicitWidth, studio.implicitWidth, notice.implicitWidth))

    visible: slide.key !== "no-credit"
    anchors.left: parent ? parent.left : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    width: visible ? 12 + 3 + 10 + textWidth + 16 : 0
    height: visible ? texts.height + 9 + 9 : 0
    radius: 14
    color: Qt.rgba(0, 0, 0, 0.42)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.1)

    Rectangle {
        x: 12
        y: 9
        width: 3
        height: texts.height
        radius: 3
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.accent }
            GradientStop { position: 1; color: Theme.accentDeep }
        }
    }
    Column {
        id: texts
        x: 12 + 3 + 10
        y: 9
        width: chip.textWidth
        AppText {
            id: title
            width: chip.textWidth
            text: chip.slide.title ?? ""
            ltr: true
            textFormat: Text.PlainText
            elide: Text.ElideRight
            size: 13
            weight: 800
            lineFactor: 1.35
            color: "white"
        }
        AppText {
            id: studio
            width: chip.textWidth
            text: chip.slide.studio ?? ""
            ltr: true
            textFormat: Text.PlainText
            elide: Text.ElideRight
            size: 11.5
            weight: 600
            lineFactor: 1.35
            color: Qt.rgba(1, 1, 1, 0.82)
        }
        Item { width: 1; height: 2 }
        AppText {
            id: notice
            width: chip.textWidth
            text: chip.slide.notice ?? ""
            ltr: true
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideRight
            size: 10
            lineFactor: 1.4
            // A little stronger in the light theme, whose pale corner shows through the fill.
            color: Qt.rgba(1, 1, 1, Theme.isDark ? 0.58 : 0.7)
        }
    }
}
