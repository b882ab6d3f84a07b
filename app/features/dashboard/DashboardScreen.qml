pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quillarene

// The home screen's first page: greeting, Steam, news, clock and weather, live figures of the
// PC, hardware and the popular Steam games. Everything it shows comes from its dash.
Item {
    id: screen
    required property AgentController controller
    required property GameArtLibrary artLibrary
    required property DashboardServices services
    // What the page asks of the home: a launch (the launch item's id), the library, the
    // settings.
    signal launchRequested(string itemId)
    signal libraryRequested()
    signal settingsRequested()

    objectName: "dashboard"
    // Room past the page on each side and round the games' strip, for a lifted card's ring.
    readonly property real ringRoom: 8

    DashboardForm {
        id: dash
        objectName: "dashboardForm"
        controller: screen.controller
        services: screen.services
        artLibrary: screen.artLibrary
        shown: screen.visible
        pageWidth: column.width
        onLaunchRequested: itemId => screen.launchRequested(itemId)
    }

    readonly property var steam: dash.steam

    WheelHScroll {
        target: strip
    }

    Flickable {
        id: page
        objectName: "dashboardPage"
        anchors.fill: parent
        anchors.leftMargin: -screen.ringRoom
        anchors.rightMargin: -screen.ringRoom
        contentWidth: width
        contentHeight: column.height + 30
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            x: screen.ringRoom
            width: page.width - 2 * screen.ringRoom

            Column {
                width: parent.width
                AppText {
                    objectName: "dashGreeting"
                    width: parent.width
                    text: dash.greeting
                    size: 26
                    weight: 900
                    lineFactor: 1.25
                }
                AppText {
                    objectName: "dashSubtitle"
                    width: parent.width
                    text: dash.subtitle
                    size: 13.5
                    weight: 600
                    lineFactor: 1.5
                    color: Theme.textDim
                }
            }
            Item { width: 1; height: 14 }

            // Steam.
            DashboardSteamRow {
                width: column.width
                form: dash
                onSettingsRequested: screen.settingsRequested()
            }

            // News and clock.
            DashboardNewsRow {
                width: column.width
                form: dash
            }
            Item { width: 1; height: 16 }

            // Performance, ping and hardware.
            DashboardFiguresRow {
                width: column.width
                form: dash
            }
            Item { width: 1; height: 16 }

            // Popular Steam games.
            Row {
                width: column.width
                spacing: 10
                Icon {
                    name: "local_fire_department"
                    size: 24
                    color: Theme.accent
                }
                AppText {
                    id: topTitle
                    text: DashboardText.topGames
                    size: 18
                    weight: 900
                }
                AppText {
                    anchors.verticalCenter: parent.verticalCenter
                    width: column.width - 44 - topTitle.width - 20
                    text: DashboardText.topGamesNote
                    size: 11.5
                    weight: 600
                    color: Theme.textDim
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            Item { width: 1; height: 12 - screen.ringRoom }
            ListView {
                id: strip
                objectName: "topGames"
                x: -screen.ringRoom
                width: column.width + 2 * screen.ringRoom
                height: 244 + 2 * screen.ringRoom
                leftMargin: screen.ringRoom
                rightMargin: screen.ringRoom
                orientation: ListView.Horizontal
                spacing: 14
                clip: true
                model: dash.topGames
                boundsBehavior: Flickable.StopAtBounds
                // All eleven cards are built, in order, so Tab reaches each one that starts.
                displayMarginBeginning: 4000
                displayMarginEnd: 4000
                delegate: TopGameCard {
                    y: screen.ringRoom
                    form: dash
                    group: strip
                }
            }
            Item { width: 1; height: 12 - screen.ringRoom }
            Item {
                width: column.width
                height: 44
                Pressable {
                    objectName: "dashToLibrary"
                    anchors.centerIn: parent
                    width: libraryLink.width + 20
                    height: 36
                    focusRadius: 12
                    onActivated: screen.libraryRequested()
                    Row {
                        id: libraryLink
                        anchors.centerIn: parent
                        spacing: 8
                        Icon {
                            name: "grid_view"
                            size: 20
                            color: Theme.accent
                        }
                        AppText {
                            text: DashboardText.toLibrary
                            size: 14
                            weight: 800
                            color: Theme.accent
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: screen.libraryRequested()
                    }
                }
            }
        }
    }

    // A card that starts its game takes the keys, lit as under the pointer; Enter starts it.
    component TopGameCard: Pressable {
        required property DashboardForm form
        id: game
        required property var modelData
        required property int index
        readonly property bool installed: modelData.installed
        readonly property bool lit: hover.hovered || activeFocus
        objectName: "dash-game:" + modelData.appId
        width: 330
        height: 244
        activeFocusOnTab: installed
        armed: installed
        focusRadius: 22
        onActivated: game.form.launchGame(game.index)
        scale: installed && lit ? 1.03 : 1
        Behavior on scale { NumberAnimation { duration: 180 } }

        SoftShadow {
            anchors.fill: parent
            radius: 22
            shadows: [Kit.shadow(Kit.alpha(Theme.accent, game.lit ? 0.3 : 0.12), 0, 0, 22)]
        }
        RoundClip {
            anchors.fill: parent
            radius: 22
            Item {
                id: picture
                width: parent.width
                height: parent.height - noticeBar.height
                GradientBox {
                    anchors.fill: parent
                    startColor: Theme.glassStrong
                    endColor: Theme.surface
                }
                CoverImage {
                    anchors.fill: parent
                    source: game.modelData.image
                }
                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.1) }
                        GradientStop { position: 0.4; color: "transparent" }
                        GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.88) }
                    }
                }
                Rectangle {
                    anchors.top: parent.top
                    anchors.topMargin: 10
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    width: rank.implicitWidth + 22
                    height: rank.implicitHeight + 8
                    radius: 12
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Theme.accent }
                        GradientStop { position: 1; color: Theme.accentDeep }
                    }
                    AppText {
                        id: rank
                        anchors.centerIn: parent
                        text: game.modelData.rankText
                        size: 13
                        weight: 900
                        color: Theme.onAccent
                    }
                }
                Rectangle {
                    objectName: "installedPill"
                    visible: game.installed
                    anchors.top: parent.top
                    anchors.topMargin: 10
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    width: installedRow.implicitWidth + 20
                    height: installedRow.implicitHeight + 8
                    radius: 12
                    color: Theme.success
                    Row {
                        id: installedRow
                        anchors.centerIn: parent
                        spacing: 4
                        Icon {
                            name: "play_arrow"
                            size: 15
                            color: "black"
                        }
                        AppText {
                            text: DashboardText.installed
                            size: 11.5
                            weight: 900
                            color: "black"
                        }
                    }
                }
                Column {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 14
                    anchors.bottomMargin: 10
                    LayoutMirroring.enabled: false
                    AppText {
                        width: parent.width
                        text: game.modelData.title
                        ltr: true
                        size: 18
                        weight: 900
                        color: "white"
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    AppText {
                        width: parent.width
                        text: game.modelData.studio
                        ltr: true
                        size: 11.5
                        weight: 600
                        color: Qt.rgba(1, 1, 1, 0.8)
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }
            Rectangle {
                id: noticeBar
                anchors.bottom: parent.bottom
                width: parent.width
                height: noticeText.implicitHeight + 11
                color: Qt.rgba(0, 0, 0, 0.7)
                AppText {
                    id: noticeText
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    anchors.topMargin: 5
                    text: game.modelData.notice
                    ltr: true
                    size: 9.5
                    color: Qt.rgba(1, 1, 1, 0.6)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    horizontalAlignment: Text.AlignLeft
                    LayoutMirroring.enabled: false
                }
                HoverHandler { id: noticeHover }
                AppToolTip {
                    id: noticeHoverTip
                    visible: noticeHover.hovered
                    delay: 300
                    text: game.modelData.notice
                    ltr: true
                }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 22
            color: "transparent"
            border.width: 1.3
            border.color: Kit.alpha(game.installed ? Theme.success : Theme.stroke, game.lit ? 0.9 : 0.55)
        }
        HoverHandler {
            id: hover
            cursorShape: game.installed ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
        TapHandler {
            enabled: game.installed
            onTapped: game.form.launchGame(game.index)
        }
    }
}
