import QtQuick
import Quillarene

// The lock screen's top bar: lockup, device pill and Steam chip at the start, the link pill at
// the end.
Item {
    id: bar
    property AgentController controller
    property SceneClock pace

    objectName: "lockTopBar"
    height: Math.max(startRow.implicitHeight, linkPill.implicitHeight)

    Row {
        id: startRow
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        CollabLockup {
            anchors.verticalCenter: parent.verticalCenter
            compact: true
            name: bar.controller ? bar.controller.gamenetName : ""
            logoSource: bar.controller ? bar.controller.logoUrl : ""
        }
        IconPill {
            objectName: "device-pill"
            anchors.verticalCenter: parent.verticalCenter
            visible: text !== ""
            text: bar.controller ? bar.controller.deviceLabel : ""
            color: Theme.accentDeep
            icon: "desktop_windows"
        }
        SteamStatusChip {
            anchors.verticalCenter: parent.verticalCenter
            notifier: bar.controller ? bar.controller.steamLink : null
            pace: bar.pace
        }
    }
    IconPill {
        id: linkPill
        objectName: "link-pill"
        readonly property bool online: bar.controller ? bar.controller.online : false
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: online ? LockText.linkOnline : LockText.linkOffline
        color: online ? Theme.success : Theme.warning
        icon: online ? "wifi" : "wifi_off"
    }

    // A pill with an icon of the icon font.
    component IconPill: Item {
        id: pill
        property string text
        property color color: Theme.accent
        property string icon
        implicitWidth: pillRow.implicitWidth + 20
        implicitHeight: pillRow.implicitHeight + 8
        Rectangle {
            anchors.fill: parent
            radius: 20
            antialiasing: true
            color: Kit.alpha(pill.color, 0.14)
            border.width: 1
            border.color: Kit.alpha(pill.color, 0.35)
        }
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 5
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: pill.icon
                size: 15
                color: pill.color
            }
            AppText {
                objectName: "pillText"
                anchors.verticalCenter: parent.verticalCenter
                text: pill.text
                size: 12
                weight: 700
                lineFactor: 1.3
                // The light theme's paler backdrop takes the state colours' letters away: its
                // text colour there, the icon keeping the state's colour.
                color: Theme.isDark ? pill.color : Theme.text
            }
        }
    }
}
