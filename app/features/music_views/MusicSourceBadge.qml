import QtQuick
import Quillarene

// The catalogue's name on a pill in its colour, marked live for a radio stream.
Rectangle {
    id: badge
    property string label
    property color tint: Theme.accent
    property bool live: false

    implicitWidth: text.implicitWidth + 12
    implicitHeight: 18
    radius: 8
    color: Kit.alpha(tint, 0.16)
    AppText {
        id: text
        anchors.centerIn: parent
        text: badge.label + (badge.live ? MusicViewTexts.liveMark : "")
        size: 10.5
        weight: 700
        // The sources' colours are too pale on the light theme's panels: its text colour there.
        color: Theme.isDark ? badge.tint : Theme.text
    }
}
