import QtQuick
import Quillarene

// One tab of the home screen's tab bar: icon, label and an optional badge.
Pressable {
    id: tab
    property string icon
    property string label
    property string badge
    property bool selected: false
    signal tap()

    implicitWidth: row.implicitWidth + 36
    implicitHeight: 44
    focusRadius: 18
    onActivated: tab.tap()

    OuterShadow {
        anchors.fill: parent
        radius: 18
        visible: tab.selected
        shadows: [Kit.shadow(Kit.alpha(Theme.accent, 0.4), 0, 0, 18)]
    }
    GradientBox {
        anchors.fill: parent
        radius: 18
        opacity: tab.selected ? 1 : 0
        startColor: Theme.accent
        endColor: Theme.accentDeep
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }
    Rectangle {
        anchors.fill: parent
        radius: 18
        antialiasing: true
        opacity: tab.selected ? 0 : 1
        color: Kit.alpha("black", 0.3)
        border.width: 1
        border.color: Theme.stroke
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: tab.icon
            size: 19
            // The light theme's dim slot vanishes on the tab's dark fill: its text colour there.
            color: tab.selected ? Theme.onAccent : (Theme.isDark ? Theme.textDim : Theme.text)
        }
        AppText {
            anchors.verticalCenter: parent.verticalCenter
            text: tab.label
            size: 14
            weight: 900
            color: tab.selected ? Theme.onAccent : Theme.text
        }
        Rectangle {
            objectName: "tabBadge"
            anchors.verticalCenter: parent.verticalCenter
            visible: tab.badge !== ""
            width: badgeText.implicitWidth + 14
            height: 22
            radius: 10
            color: Kit.alpha(tab.selected ? Theme.onAccent : Theme.accent, 0.2)
            AppText {
                id: badgeText
                anchors.centerIn: parent
                text: tab.badge
                size: 11.5
                weight: 900
                // The light theme's accent is lost on the unselected tab's dark fill.
                color: tab.selected ? Theme.onAccent : (Theme.isDark ? Theme.accent : Theme.text)
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: tab.tap()
    }
}
