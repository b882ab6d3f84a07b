import QtQuick
import Quillarene

// A small coloured label chip, outlined or solid. A solid pill keeps a transparent border so
// that both kinds of the same text have the same size.
Item {
    id: pill
    property string text
    property color color: Theme.accent
    property string icon
    property bool solid: false
    // On a solid fill, onAccent where it reads there, else the theme's darkest ink (a light
    // state colour such as the dark theme's success green).
    readonly property color ink: pill.solid
                                 ? Kit.readableOn(pill.color, Theme.onAccent,
                                                  Theme.isDark ? Theme.background : Theme.text)
                                 : pill.color

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 8

    Rectangle {
        objectName: "pillBox"
        anchors.fill: parent
        radius: 20
        antialiasing: true
        color: pill.solid ? pill.color : Kit.alpha(pill.color, 0.14)
        border.width: 1
        border.color: Kit.alpha(pill.color, pill.solid ? 0 : 0.35)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: pill.icon !== "" ? 5 : 0
        Glyph {
            anchors.verticalCenter: parent.verticalCenter
            visible: pill.icon !== ""
            width: 14
            height: 14
            name: pill.icon
            color: pill.ink
        }
        AppText {
            anchors.verticalCenter: parent.verticalCenter
            text: pill.text
            size: 12
            weight: 700
            lineFactor: 1.3
            color: pill.ink
        }
    }
}
