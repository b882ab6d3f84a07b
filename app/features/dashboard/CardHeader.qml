pragma ComponentBehavior: Bound

import QtQuick
import Quillarene

// A card's header: the icon on its tile and the title.
Row {
    id: header
    property string icon
    property string title
    spacing: 10
    Rectangle {
        width: 32
        height: 32
        radius: 11
        color: Kit.alpha(Theme.accent, 0.2)
        Icon {
            anchors.centerIn: parent
            name: header.icon
            size: 18
            color: Theme.accent
        }
    }
    AppText {
        anchors.verticalCenter: parent.verticalCenter
        width: header.width - 42
        text: header.title
        size: 15.5
        weight: 900
        lineFactor: 1.3
        color: "white"
        elide: Text.ElideRight
    }
}
