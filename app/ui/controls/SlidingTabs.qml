pragma ComponentBehavior: Bound

import QtQuick
import Quillarene

// The three-way switch of the lock screen's sign-in methods. Tab 0 sits at the start edge (the
// right, right to left); a tap, or Enter or Space on a tab that has the keyboard, reports its
// tab, also the selected one, and the owner sets `index`; the arrow keys move between the tabs.
Rectangle {
    id: tabs
    property var labels: []
    property var icons: []
    property int index: 0
    signal changed(int index)

    readonly property bool mirrored: LayoutMirroring.enabled

    implicitWidth: 420
    implicitHeight: 48
    radius: 16
    antialiasing: true
    color: Theme.glass
    border.width: 1
    border.color: Theme.stroke

    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: 4
        readonly property real slot: width / 3

        Item {
            id: indicator
            objectName: "tabIndicator"
            width: inner.slot
            height: inner.height
            x: tabs.mirrored ? inner.width - (tabs.index + 1) * inner.slot : tabs.index * inner.slot
            Behavior on x {
                NumberAnimation { duration: 380; easing.type: Easing.Bezier; easing.bezierCurve: Kit.easeOutBack }
            }
            SoftShadow {
                anchors.fill: parent
                radius: 12
                shadows: [Kit.shadow(Kit.alpha(Theme.accent, 0.35), 0, 5, 16)]
            }
            Rectangle {
                anchors.fill: parent
                radius: 12
                antialiasing: true
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.accentDeep }
                    GradientStop { position: 1; color: Theme.accent }
                }
            }
        }

        Row {
            id: tabRow
            anchors.fill: parent
            Repeater {
                model: 3
                Pressable {
                    id: tab
                    required property int index
                    objectName: "tab" + index
                    readonly property bool selected: index === tabs.index
                    width: inner.slot
                    height: inner.height
                    group: tabRow
                    focusRadius: 12
                    onActivated: tabs.changed(tab.index)
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: tabs.changed(tab.index)
                    }
                    Row {
                        anchors.centerIn: parent
                        spacing: 6
                        scale: Math.min(1, tab.width / Math.max(1, implicitWidth))
                        Glyph {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 17
                            height: 17
                            name: tabs.icons.length > tab.index ? tabs.icons[tab.index] : ""
                            color: tab.selected ? Theme.onAccent : Theme.textDim
                        }
                        AppText {
                            objectName: "tabLabel" + tab.index
                            anchors.verticalCenter: parent.verticalCenter
                            text: tabs.labels.length > tab.index ? tabs.labels[tab.index] : ""
                            size: 13.5
                            weight: tab.selected ? 800 : 600
                            color: tab.selected ? Theme.onAccent : Theme.textDim
                            Behavior on color { ColorAnimation { duration: 250 } }
                        }
                    }
                }
            }
        }
    }
}
