pragma ComponentBehavior: Bound

import QtQuick
import Quillarene

// The Steam row: the state of Steam on this PC, the way in and the way to the secure save.
Flow {
    id: steamRow
    required property DashboardForm form
    // The settings page is asked for.
    signal settingsRequested()
    readonly property var steam: form.steam
    objectName: "steamRow"
    visible: steamRow.form.steamShown
    spacing: 16
    DashboardBlock {
        form: steamRow.form
        rowHeight: 176
        ArtCard {
            form: steamRow.form
            id: steamCard
            objectName: "dashSteamCard"
            anchors.fill: parent
            offset: 3
            tint: Theme[steamRow.steam.tone ?? "warning"]
            Column {
                anchors.fill: parent
                spacing: 10
                CardHeader {
                    width: parent.width
                    icon: "sports_esports"
                    title: DashboardText.steamTitle
                }
                Row {
                    width: parent.width
                    spacing: 14
                    Rectangle {
                        objectName: "dash-steam-status"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 62
                        height: 62
                        radius: 31
                        color: Kit.alpha(steamCard.tint, 0.18)
                        border.width: 2
                        border.color: Kit.alpha(steamCard.tint, 0.7)
                        Icon {
                            anchors.centerIn: parent
                            name: steamRow.steam.icon ?? ""
                            size: 32
                            color: steamCard.tint
                        }
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 62 - 14 - 10 - actions.width - 14
                        AppText {
                            objectName: "dashSteamTitle"
                            horizontalAlignment: Text.AlignLeft
                            width: parent.width
                            text: steamRow.steam.title ?? ""
                            size: 18
                            weight: 900
                            color: "white"
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        AppText {
                            objectName: "dashSteamSubtitle"
                            horizontalAlignment: Text.AlignLeft
                            width: parent.width
                            text: steamRow.steam.subtitle ?? ""
                            size: 12.5
                            weight: 600
                            lineFactor: 1.5
                            color: Qt.rgba(1, 1, 1, 0.78)
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Item { width: 1; height: 6 }
                        Flow {
                            width: parent.width
                            spacing: 8
                            Repeater {
                                model: steamRow.steam.chips ?? []
                                delegate: Rectangle {
                                    id: steamChip
                                    required property var modelData
                                    readonly property color tone: Theme[modelData.tone]
                                    width: chipRow.implicitWidth + 20
                                    height: chipRow.implicitHeight + 10
                                    radius: 14
                                    color: Kit.alpha(tone, 0.16)
                                    border.width: 1
                                    border.color: Kit.alpha(tone, 0.5)
                                    Row {
                                        id: chipRow
                                        anchors.centerIn: parent
                                        spacing: 5
                                        Icon {
                                            name: steamChip.modelData.icon
                                            size: 14
                                            color: steamChip.tone
                                        }
                                        AppText {
                                            text: steamChip.modelData.text
                                            size: 11.5
                                            weight: 800
                                            // White on the light theme's dark card, as the
                                            // row's own lines; the icon keeps the tone.
                                            color: Theme.isDark ? steamChip.tone : "white"
                                        }
                                    }
                                }
                            }
                        }
                    }
                    // 158 px, or as wide as the widest shown button needs to say all of its text.
                    Column {
                        id: actions
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.ceil(Math.max(158, connect.visible ? connect.implicitWidth : 0, settings.visible ? settings.implicitWidth : 0))
                        spacing: 6
                        PrimaryButton {
                            id: connect
                            objectName: "dash-steam-connect"
                            visible: steamRow.steam.showConnect ?? false
                            width: parent.width
                            height: 36
                            label: DashboardText.connect
                            icon: "login"
                            hasAction: steamRow.steam.connectEnabled ?? false
                            onPressed: steamRow.form.connectSteam()
                        }
                        GhostButton {
                            id: settings
                            objectName: "dash-steam-settings"
                            visible: steamRow.steam.showSettings ?? false
                            width: parent.width
                            height: 36
                            label: steamRow.steam.settingsLabel ?? ""
                            icon: "shield"
                            onTap: steamRow.settingsRequested()
                        }
                    }
                }
            }
        }
    }
    Item { width: 1; height: 1 }
}
