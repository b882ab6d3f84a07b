pragma ComponentBehavior: Bound

import QtQuick
import Quillarene

// The music panel's three tabs, the queue's with the count of what comes next; the arrow keys
// move between them.
Row {
    id: tabBar
    property MusicPanelForm form
    property color accent: Theme.accent

    spacing: 6
    Repeater {
        model: [
            { icon: "search", label: MusicViewTexts.tabSearch },
            { icon: "queue_music", label: MusicViewTexts.tabQueue },
            { icon: "keyboard", label: MusicViewTexts.tabKeys }
        ]
        delegate: Pressable {
            id: tab
            required property var modelData
            required property int index
            readonly property bool selected: tabBar.form.tab === index
            objectName: "tab" + index
            width: (tabBar.width - 12) / 3
            height: 40
            group: tabBar
            focusRadius: 14
            onActivated: tabBar.form.chooseTab(tab.index)
            Rectangle {
                anchors.fill: parent
                radius: 14
                color: tab.selected ? Kit.alpha(tabBar.accent, 0.16) : "transparent"
                border.width: tab.selected ? 1 : 0
                border.color: Kit.alpha(tabBar.accent, 0.5)
            }
            Row {
                anchors.centerIn: parent
                spacing: 6
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: tab.modelData.icon
                    size: 17
                    color: tab.selected ? tabBar.accent : Theme.textDim
                }
                AppText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: tab.modelData.label
                    size: 13
                    weight: 700
                    color: tab.selected ? Theme.text : Theme.textDim
                }
                Rectangle {
                    objectName: "queueBadge"
                    visible: tab.index === MusicPanelForm.QueueTab && tabBar.form.upcomingCount > 0
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(20, badgeText.implicitWidth + 10)
                    height: 20
                    radius: 10
                    color: tabBar.accent
                    AppText {
                        id: badgeText
                        anchors.centerIn: parent
                        text: tabBar.form.upcomingText
                        size: 10.5
                        weight: 800
                        color: Theme.onAccent
                    }
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: tabBar.form.chooseTab(tab.index)
            }
        }
    }
}
