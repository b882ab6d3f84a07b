pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Quillarene

// The settings page's Steam card: the status, the connect or sign-out button, the secure save
// and the notes.
SettingsCard {
    id: card
    property SettingsForm form
    // The dark theme's white; the light theme's text colour, where white would vanish.
    readonly property color ink: Theme.isDark ? "white" : Theme.text

    icon: "sports_esports"
    title: SettingsText.steamTitle
    subtitle: SettingsText.steamSubtitle

    Rectangle {
        objectName: "steam-status"
        readonly property color tone: card.form.steam.tone === "success" ? Theme.success
                                      : card.form.steam.tone === "warning" ? Theme.warning
                                      : Theme.textDim
        width: parent.width
        height: statusText.implicitHeight + 24
        radius: 16
        color: Kit.alpha(tone, 0.12)
        border.width: 1
        border.color: Kit.alpha(tone, 0.45)
        Icon {
            id: statusIcon
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            name: card.form.steam.statusIcon
            size: 22
            color: parent.tone
        }
        AppText {
            id: statusText
            objectName: "steamStatusText"
            anchors.left: statusIcon.right
            anchors.leftMargin: 10
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            text: card.form.steam.statusText
            size: 14
            weight: 800
            lineFactor: 1.4
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
        }
    }
    Item {
        width: parent.width
        height: card.form.steam.showButton ? 60 : 0
        visible: card.form.steam.showButton
        PrimaryButton {
            objectName: "steam-connect"
            y: 12
            width: parent.width
            height: 48
            visible: !card.form.steam.signedIn
            label: card.form.steam.buttonText
            icon: "login"
            hasAction: card.form.steam.buttonEnabled
            onPressed: card.form.connectSteam()
        }
        GhostButton {
            objectName: "steam-disconnect"
            y: 12
            width: parent.width
            height: 48
            visible: card.form.steam.signedIn
            label: card.form.steam.buttonText
            icon: "logout"
            hasAction: card.form.steam.buttonEnabled
            onTap: card.form.disconnectSteam()
        }
    }
    Item {
        objectName: "steamSave"
        width: parent.width
        visible: card.form.steam.showSave
        height: visible ? 14 + saveBox.height + 8 + forget.height : 0
        Rectangle {
            id: saveBox
            y: 14
            width: parent.width
            height: Math.max(saveColumn.implicitHeight, 28) + 16
            radius: 16
            color: Kit.alpha(card.ink, 0.05)
            border.width: 1
            border.color: Theme.stroke
            // Padded 14 on the left, 8 elsewhere, whatever the page's direction.
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: false
            Item {
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 8
                anchors.topMargin: 8
                anchors.bottomMargin: 8
                LayoutMirroring.enabled: true
                LayoutMirroring.childrenInherit: true
                Icon {
                    id: lockIcon
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    name: card.form.steam.lockIcon
                    size: 20
                    color: card.form.steam.remember ? Theme.accent : Theme.textDim
                }
                Column {
                    id: saveColumn
                    anchors.left: lockIcon.right
                    anchors.leftMargin: 10
                    anchors.right: rememberSwitch.left
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    AppText {
                        width: parent.width
                        text: SettingsText.saveTitle
                        size: 13.5
                        weight: 800
                        lineFactor: 1.4
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                    }
                    AppText {
                        objectName: "steamSaveText"
                        width: parent.width
                        text: card.form.steam.saveText
                        size: 12
                        lineFactor: 1.6
                        color: Theme.textDim
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                    }
                }
                SettingsSwitch {
                    id: rememberSwitch
                    objectName: "steam-remember"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    checked: card.form.steam.remember
                    onToggled: card.form.setSteamRemember(checked)
                }
            }
        }
        Pressable {
            id: forget
            objectName: "steam-forget"
            anchors.left: parent.left
            y: saveBox.y + saveBox.height + 8
            width: forgetRow.width
            height: 32
            focusRadius: 10
            onActivated: card.form.forgetSteamEverywhere()
            Row {
                id: forgetRow
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "delete_forever"
                    size: 18
                    color: Theme.danger
                }
                AppText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: SettingsText.forget
                    size: 12.5
                    weight: 700
                    color: Theme.danger
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: card.form.forgetSteamEverywhere()
            }
        }
    }
    AppText {
        objectName: "steamError"
        width: parent.width
        visible: text !== ""
        topPadding: 10
        text: card.form.steam.errorText
        size: 12.5
        weight: 700
        color: Theme.danger
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
    }
    AppText {
        objectName: "steamNotice"
        width: parent.width
        visible: text !== ""
        topPadding: 10
        text: card.form.steam.noticeText
        size: 12.5
        weight: 700
        color: Theme.success
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
    }
    Item {
        width: parent.width
        height: 12 + Math.max(noteText.implicitHeight, 17)
        Icon {
            id: shield
            y: 12 + 2
            anchors.left: parent.left
            name: "shield"
            size: 17
            color: Theme.textDim
        }
        AppText {
            id: noteText
            objectName: "steamNote"
            y: 12
            anchors.left: shield.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            text: card.form.steam.note
            size: 12
            lineFactor: 1.7
            color: Theme.textDim
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
        }
    }
}
