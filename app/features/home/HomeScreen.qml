import QtQuick
import Quillarene

// The launcher while a session runs: the top bar with the Steam chip, the session pill and
// the session's actions, the music island, the tabs, the Steam prompt, the page and the
// hub's message. Its state lives in the form, made anew each time the home view opens.
Item {
    id: screen
    required property AgentController controller
    required property GameArtLibrary artLibrary
    required property DashboardServices services
    required property AgentMusic music
    readonly property HomeForm form: homeForm

    objectName: "homeScreen"

    HomeForm {
        id: homeForm
        controller: screen.controller
        artLibrary: screen.artLibrary
        onErrorToast: (text) => Toast.show(screen, text)
        onDetailsRequested: (id) => { detail.itemId = id; detail.open() }
    }

    readonly property color tone: homeForm.tone === "danger" ? Theme.danger
                                  : (homeForm.tone === "warning" ? Theme.warning : Theme.accent)

    ArtBackdrop {
        anchors.fill: parent
        library: screen.artLibrary as ArtSlideSource
        dim: 0.74
        interval: 14000
    }

    Column {
        id: column
        anchors.fill: parent
        anchors.leftMargin: 40
        anchors.rightMargin: 40
        anchors.topMargin: 24
        // Nothing of the home lies under the build stamp.
        anchors.bottomMargin: Brand.stampReach
        spacing: 0

        // The top bar: the lockup at the start, the actions at the end, shrunk as a whole
        // when they do not fit.
        Item {
            id: topBar
            width: parent.width
            height: 48
            CollabLockup {
                id: lockup
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                compact: true
                name: screen.controller ? screen.controller.gamenetName : ""
                logoSource: screen.controller ? screen.controller.logoUrl : ""
            }
            Item {
                id: actionsBox
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, topBar.width - lockup.width - 16)
                height: actions.implicitHeight
                Row {
                    id: actions
                    objectName: "homeActions"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    // The row sits at the end, which is the left edge here.
                    transformOrigin: Item.Left
                    scale: implicitWidth > actionsBox.width ? actionsBox.width / implicitWidth : 1
                    SteamStatusChip {
                        anchors.verticalCenter: parent.verticalCenter
                        notifier: screen.controller ? screen.controller.steamLink : null
                    }
                    Item { width: 4; height: 1 }
                    GlassPanel {
                        id: pill
                        objectName: "sessionPill"
                        anchors.verticalCenter: parent.verticalCenter
                        dense: true
                        radius: 22
                        padding: 0
                        borderColor: Kit.alpha(screen.tone, 0.7)
                        implicitWidth: pillRow.implicitWidth + 36
                        implicitHeight: 48
                        Row {
                            id: pillRow
                            anchors.centerIn: parent
                            spacing: 0
                            Icon { anchors.verticalCenter: parent.verticalCenter; name: "person"; size: 20; color: Theme.textDim }
                            Item { width: 8; height: 1 }
                            AppText {
                                objectName: "pillName"
                                anchors.verticalCenter: parent.verticalCenter
                                text: homeForm.customer
                                size: 14
                                weight: 800
                            }
                            Item { width: 18; height: 1 }
                            Icon {
                                objectName: "pillTimeIcon"
                                anchors.verticalCenter: parent.verticalCenter
                                name: homeForm.timeIcon
                                size: 22
                                color: screen.tone
                            }
                            Item { width: 8; height: 1 }
                            Pulse {
                                id: timePulse
                                objectName: "pillPulse"
                                anchors.verticalCenter: parent.verticalCenter
                                padding: 0
                                running: homeForm.urgent
                                AppText {
                                    objectName: "pillTime"
                                    text: homeForm.timeText
                                    ltr: true
                                    size: 20
                                    weight: 900
                                    lineFactor: 1.2
                                    LayoutMirroring.enabled: false
                                    horizontalAlignment: Text.AlignLeft
                                }
                            }
                            Item { width: 18; height: 1; visible: homeForm.balanceText !== "" }
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: homeForm.balanceText !== ""
                                name: "account_balance_wallet"
                                size: 20
                                color: Theme.accentDeep
                            }
                            Item { width: 8; height: 1; visible: homeForm.balanceText !== "" }
                            AppText {
                                objectName: "pillBalance"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: homeForm.balanceText !== ""
                                text: homeForm.balanceText
                                size: 14
                                weight: 800
                            }
                        }
                    }
                    Item { width: 4; height: 1 }
                    GhostButton {
                        objectName: "musicButton"
                        anchors.verticalCenter: parent.verticalCenter
                        label: HomeText.music
                        icon: "music_note"
                        onTap: if (screen.music) musicPanel.open()
                    }
                    GhostButton {
                        objectName: "topupButton"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: homeForm.showTopup
                        label: homeForm.topupLabel
                        icon: "add_card"
                        onTap: topup.open()
                    }
                    GhostButton {
                        objectName: "windowsButton"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: homeForm.showWindows
                        label: HomeText.windows
                        icon: "desktop_windows"
                        onTap: homeForm.enterWindows()
                    }
                    GhostButton {
                        id: exitButton
                        objectName: "exitButton"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: homeForm.showExit && !homeForm.exitConfirm
                        label: HomeText.exit
                        icon: "power_settings_new"
                        onTap: homeForm.askExit()
                        // From the keyboard the question takes the keys, on its safe answer.
                        onActivated: exitNo.forceActiveFocus(Qt.TabFocusReason)
                    }
                    Row {
                        objectName: "exitConfirm"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: homeForm.showExit && homeForm.exitConfirm
                        spacing: 0
                        AppText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: HomeText.exitQuestion
                            size: 13
                            weight: 700
                        }
                        Item { width: 8; height: 1 }
                        PrimaryButton {
                            objectName: "exitYes"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 78
                            height: 42
                            label: HomeText.yes
                            onPressed: homeForm.answerExit(true)
                        }
                        Item { width: 6; height: 1 }
                        GhostButton {
                            id: exitNo
                            objectName: "exitNo"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 78
                            height: 42
                            label: HomeText.no
                            onTap: homeForm.answerExit(false)
                            onActivated: exitButton.forceActiveFocus(Qt.TabFocusReason)
                        }
                    }
                }
            }
        }

        // The music island goes here.
        Item {
            objectName: "musicIslandSlot"
            anchors.horizontalCenter: parent.horizontalCenter
            width: childrenRect.width
            height: childrenRect.height
            MusicIsland {
                music: screen.music
                panelByFlag: false
                onPanelRequested: musicPanel.open()
            }
        }
        Item { width: 1; height: 10 }
        Item { width: 1; height: 12 }

        Row {
            id: tabs
            objectName: "homeTabs"
            // At the start edge: a column places its rows at the left, mirrored or not.
            anchors.left: parent.left
            spacing: 10
            HomeTab {
                objectName: "tab:dashboard"
                group: tabs
                icon: "dashboard"
                label: HomeText.tabDashboard
                selected: homeForm.page === HomePage.Dashboard
                onTap: homeForm.page = HomePage.Dashboard
            }
            HomeTab {
                objectName: "tab:library"
                group: tabs
                icon: "sports_esports"
                label: HomeText.tabLibrary
                badge: homeForm.libraryBadge
                selected: homeForm.page === HomePage.Library
                onTap: homeForm.page = HomePage.Library
            }
            HomeTab {
                objectName: "tab:settings"
                group: tabs
                icon: "tune"
                label: HomeText.tabSettings
                selected: homeForm.page === HomePage.Settings
                onTap: homeForm.page = HomePage.Settings
            }
        }
        Item { width: 1; height: 12 }

        GlassPanel {
            id: steamPrompt
            objectName: "steam-prompt"
            width: parent.width
            visible: homeForm.steamPromptShown
            dense: true
            radius: 20
            padding: 14
            borderColor: Kit.alpha(Theme.warning, 0.6)
            Row {
                width: parent.width
                spacing: 12
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "sports_esports"
                    size: 24
                    color: Theme.warning
                }
                AppText {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 24 - 190 - 90 - 12 * 2 - 8 - 12
                    text: HomeText.steamPrompt
                    size: 13.5
                    weight: 700
                    lineFactor: 1.5
                    wrapMode: Text.Wrap
                }
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    PrimaryButton {
                        objectName: "steam-prompt-connect"
                        width: 190
                        height: 42
                        label: HomeText.steamConnect
                        icon: "login"
                        hasAction: !homeForm.steamBusy
                        onPressed: homeForm.connectSteam()
                    }
                    GhostButton {
                        objectName: "steam-prompt-later"
                        width: 90
                        height: 42
                        label: HomeText.steamLater
                        onTap: homeForm.dismissSteamPrompt()
                    }
                }
            }
        }
        Item { width: 1; height: 12; visible: steamPrompt.visible }

        // The page area takes what is left above the message strip.
        Item {
            id: pageArea
            objectName: "pageArea"
            width: parent.width
            height: column.height - y - (strip.visible ? strip.height + 14 : 0)
            HomePageLoader {
                id: pageLoader
                objectName: "pageLoader"
                anchors.fill: parent
                controller: screen.controller
                artLibrary: screen.artLibrary
                services: screen.services
                form: homeForm
                sourceComponent: homeForm.page === HomePage.Dashboard ? dashboardPage
                                 : (homeForm.page === HomePage.Settings ? settingsPage
                                    : (homeForm.hasItems ? libraryPage : libraryEmpty))
            }
        }

        Rectangle {
            id: strip
            objectName: "hubMessage"
            width: parent.width
            visible: screen.controller !== null && screen.controller.toast !== ""
            height: stripText.implicitHeight + 20
            radius: 18
            color: Theme.accent
            AppText {
                id: stripText
                anchors.centerIn: parent
                width: parent.width - 40
                horizontalAlignment: Text.AlignHCenter
                text: screen.controller ? screen.controller.toast : ""
                size: 14
                weight: 800
                color: Theme.onAccent
                wrapMode: Text.Wrap
            }
        }
    }

    // The pages, bound to the screen's collaborators and answering the home's callbacks.
    Component {
        id: dashboardPage
        DashboardScreen {
            readonly property HomePageLoader host: parent as HomePageLoader
            controller: host ? host.controller : null
            artLibrary: host ? host.artLibrary : null
            services: host ? host.services : null
            onLaunchRequested: (itemId) => { if (host) host.form.launch(itemId) }
            onLibraryRequested: if (host) host.form.page = HomePage.Library
            onSettingsRequested: if (host) host.form.page = HomePage.Settings
        }
    }
    Component {
        id: settingsPage
        SettingsScreen {
            readonly property HomePageLoader host: parent as HomePageLoader
            controller: host ? host.controller : null
        }
    }
    Component {
        id: libraryPage
        LibraryPage {
            readonly property HomePageLoader host: parent as HomePageLoader
            form: host ? host.form : null
            artLibrary: host ? host.artLibrary as ArtSlideSource : null
        }
    }
    Component {
        id: libraryEmpty
        LibraryEmpty {
            readonly property HomePageLoader host: parent as HomePageLoader
            form: host ? host.form : null
        }
    }

    TopupDialog {
        id: topup
        objectName: "homeTopup"
        controller: screen.controller
        backdrop: screen
    }

    GameDetailPage {
        id: detail
        controller: screen.controller
        artLibrary: screen.artLibrary as ArtSlideSource
        gameInfo: screen.controller ? screen.controller.gameInfo : null
        onLaunchRequested: (id) => homeForm.launch(id)
    }

    MusicPanelDialog {
        id: musicPanel
        music: screen.music
        controller: screen.controller
        backdrop: screen
    }
}
