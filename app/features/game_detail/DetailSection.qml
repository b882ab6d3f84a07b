pragma ComponentBehavior: Bound

import QtQuick
import Quillarene

// A section's heading: the accent bar, the icon and the title.
Row {
    id: section
    property string icon
    property string title
    spacing: 0
    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: 4
        height: 20
        radius: 4
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.accent }
            GradientStop { position: 1; color: Theme.accentDeep }
        }
    }
    Item { width: 10; height: 1 }
    Icon {
        anchors.verticalCenter: parent.verticalCenter
        name: section.icon
        size: 19
        color: Theme.accent
    }
    Item { width: 8; height: 1 }
    AppText {
        anchors.verticalCenter: parent.verticalCenter
        text: section.title
        size: 16.5
        weight: 900
    }
}
