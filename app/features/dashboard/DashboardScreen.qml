pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quillarene

// The home screen's first page: greeting, Steam, news, clock and weather, live figures of the
// PC, hardware and the popular Steam games. Everything it shows comes from its dash.
Item {
    id: screen
    property AgentController controller
    property GameArtLibrary artLibrary
    property DashboardServices services
    // Called with the launch item's id.
    property var launch
    property var openLibrary
    property var openSettings

    objectName: "dashboard"

    DashboardForm {
        id: dash
        objectName: "dashboardForm"
        controller: screen.controller
        services: screen.services
        artLibrary: screen.artLibrary
        shown: screen.visible
        pageWidth: page.width
        onLaunchRequested: itemId => {
            if (screen.launch)
                screen.launch.call(null, itemId);
        }
    }

    readonly property var texts: dash.texts
    readonly property var steam: dash.steam

    WheelHScroll {
        target: strip
    }

    component CardHeader: Row {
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

    // A card over the featured games' art, which moves three games on every 45 s.
    component ArtCard: Item {
        required property DashboardForm form
        readonly property var texts: form.texts
        id: card
        property int offset
        property color tint: Theme.accent
        default property alias content: body.data
        readonly property var game: form.artTick >= 0 ? form.artGame(offset) : ({})

        SoftShadow {
            anchors.fill: parent
            radius: 26
            shadows: [Kit.shadow(Kit.alpha(card.tint, 0.16), 0, 0, 26)]
        }
        RoundClip {
            anchors.fill: parent
            radius: 26
            GradientBox {
                anchors.fill: parent
                startColor: Theme.glassStrong
                endColor: Theme.surface
            }
            // A new game cross-fades in; its picture keeps the old one until it is ready.
            CrossFade {
                objectName: "artImages"
                anchors.fill: parent
                duration: 1400
                slide: card.game
                delegate: Component {
                    CoverImage {
                        property var slide
                        objectName: "artImage"
                        source: slide.image ?? ""
                    }
                }
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.62) }
                    GradientStop { position: 0.55; color: Qt.rgba(0, 0, 0, 0.78) }
                    GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.9) }
                }
            }
            Item {
                id: body
                anchors.fill: parent
                anchors.leftMargin: 18
                anchors.rightMargin: 18
                anchors.topMargin: 16
                anchors.bottomMargin: 8 + credit.height
            }
            Rectangle {
                id: credit
                objectName: "artCredit"
                anchors.bottom: parent.bottom
                width: parent.width
                height: creditText.implicitHeight + 12
                color: Qt.rgba(0, 0, 0, 0.55)
                AppText {
                    id: creditText
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    anchors.topMargin: 5
                    text: card.game.credit ?? ""
                    ltr: true
                    size: 9.5
                    lineFactor: 1.3
                    color: Qt.rgba(1, 1, 1, 0.62)
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    LayoutMirroring.enabled: false
                }
                HoverHandler { id: creditHover }
                ToolTip {
                    id: creditHoverTip
                    visible: creditHover.hovered
                    width: Math.min(implicitWidth, 480)
                    delay: 300
                    text: card.game.notice ?? ""
                    contentItem: AppText {
                        text: creditHoverTip.text
                        ltr: true
                        size: 12
                        color: "white"
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 26
            color: "transparent"
            border.width: 1.2
            border.color: Kit.alpha(card.tint, 0.4)
        }
    }

    component Block: Item {
        required property DashboardForm form
        readonly property var texts: form.texts
        id: block
        property real rowHeight
        property real flex: 1
        property real flexSum: 1
        property int count: 1
        width: form.wide ? Math.floor((form.pageWidth - 16 * (count - 1)) * flex / flexSum) : form.pageWidth
        height: rowHeight
    }

    component Chart: Column {
        id: chart
        property string label
        property string value
        property var series: []
        property color tint
        property real maxY: 0
        property real minTop: 1
        spacing: 6
        Row {
            width: chart.width
            spacing: 7
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: 4
                color: chart.tint
            }
            AppText {
                width: chart.width - 15 - valueText.width - 7
                text: chart.label
                size: 12.5
                weight: 700
                lineFactor: 1.2
                color: Qt.rgba(1, 1, 1, 0.82)
            }
            AppText {
                id: valueText
                text: chart.value
                ltr: true
                size: 16
                weight: 900
                lineFactor: 1.2
                color: chart.tint
                LayoutMirroring.enabled: false
            }
        }
        RoundClip {
            width: chart.width
            height: Math.max(0, chart.height - 6 - valueText.height)
            radius: 10
            Rectangle {
                anchors.fill: parent
                color: Qt.rgba(1, 1, 1, 0.04)
            }
            AreaChartPainter {
                objectName: "chart:" + chart.label
                anchors.fill: parent
                values: chart.series
                color: chart.tint
                fixedTop: chart.maxY
                minTop: chart.minTop
                capacity: 60
            }
        }
    }

    component Gauge: Column {
        required property DashboardForm form
        readonly property var texts: form.texts
        id: gauge
        property string label
        property var stat: ({})
        readonly property color tint: Theme[stat.tone ?? "textDim"]
        readonly property color lossTint: Theme[stat.lossTone ?? "success"]
        spacing: 4
        AppText {
            text: gauge.label
            size: 12.5
            weight: 800
            lineFactor: 1.3
            color: Qt.rgba(1, 1, 1, 0.85)
        }
        Item {
            width: gauge.width
            height: Math.max(0, gauge.height - 8 - 20 - lossPill.height)
            ArcGaugePainter {
                objectName: "gauge:" + gauge.label
                anchors.fill: parent
                value: gauge.stat.value ?? 0
                color: gauge.tint
            }
            Column {
                anchors.centerIn: parent
                anchors.verticalCenterOffset: 6
                AppText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: gauge.stat.number ?? ""
                    ltr: true
                    size: 26
                    weight: 900
                    lineFactor: 1.05
                    color: gauge.tint
                    LayoutMirroring.enabled: false
                }
                AppText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: gauge.texts.ms
                    size: 10.5
                    weight: 600
                    color: Qt.rgba(1, 1, 1, 0.7)
                }
            }
        }
        Rectangle {
            id: lossPill
            anchors.horizontalCenter: parent.horizontalCenter
            width: lossText.implicitWidth + 20
            height: lossText.implicitHeight + 8
            radius: 12
            color: Kit.alpha(gauge.lossTint, 0.18)
            border.width: 1
            border.color: Kit.alpha(gauge.lossTint, 0.5)
            AppText {
                id: lossText
                anchors.centerIn: parent
                text: gauge.stat.lossText ?? ""
                size: 11.5
                weight: 800
                color: gauge.lossTint
            }
        }
    }

    Flickable {
        id: page
        objectName: "dashboardPage"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 30
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: page.width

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
            Flow {
                objectName: "steamRow"
                visible: dash.steamShown
                width: page.width
                spacing: 16
                Block {
                    form: dash
                    rowHeight: 176
                    ArtCard {
                        form: dash
                        id: steamCard
                        objectName: "dashSteamCard"
                        anchors.fill: parent
                        offset: 3
                        tint: Theme[screen.steam.tone ?? "warning"]
                        Column {
                            anchors.fill: parent
                            spacing: 10
                            CardHeader {
                                width: parent.width
                                icon: "sports_esports"
                                title: screen.texts.steamTitle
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
                                        name: screen.steam.icon ?? ""
                                        size: 32
                                        color: steamCard.tint
                                    }
                                }
                                Column {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - 62 - 14 - 10 - 158 - 14
                                    AppText {
                                        objectName: "dashSteamTitle"
                                        horizontalAlignment: Text.AlignLeft
                                        width: parent.width
                                        text: screen.steam.title ?? ""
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
                                        text: screen.steam.subtitle ?? ""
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
                                            model: screen.steam.chips ?? []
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
                                                        color: steamChip.tone
                                                    }
                                                }
                                            }
                                        }
                                    }
                                }
                                Column {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 158
                                    spacing: 6
                                    PrimaryButton {
                                        objectName: "dash-steam-connect"
                                        visible: screen.steam.showConnect ?? false
                                        width: parent.width
                                        height: 36
                                        label: screen.texts.connect
                                        icon: "login"
                                        hasAction: screen.steam.connectEnabled ?? false
                                        onPressed: dash.connectSteam()
                                    }
                                    GhostButton {
                                        objectName: "dash-steam-settings"
                                        visible: screen.steam.showSettings ?? false
                                        width: parent.width
                                        height: 36
                                        label: screen.steam.settingsLabel ?? ""
                                        icon: "shield"
                                        onTap: {
                                            if (screen.openSettings)
                                                screen.openSettings.call(null);
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                Item { width: 1; height: 1 }
            }

            // News and clock.
            Flow {
                width: page.width
                spacing: 16
                Block {
                    form: dash
                    rowHeight: 270
                    flex: 5
                    flexSum: 8
                    count: 2
                    NewsHero {
                        form: dash
                        anchors.fill: parent
                    }
                }
                Block {
                    form: dash
                    rowHeight: 270
                    flex: 3
                    flexSum: 8
                    count: 2
                    ClockWeather {
                        form: dash
                        anchors.fill: parent
                    }
                }
            }
            Item { width: 1; height: 16 }

            // Performance, ping and hardware.
            Flow {
                width: page.width
                spacing: 16
                Block {
                    form: dash
                    rowHeight: 300
                    flex: 5
                    flexSum: 12
                    count: 3
                    ArtCard {
                        form: dash
                        objectName: "dashPerfCard"
                        anchors.fill: parent
                        offset: 0
                        Column {
                            id: perfBody
                            anchors.fill: parent
                            spacing: 8
                            readonly property real blockHeight: (height - 32 - 2 - 16) / 3
                            CardHeader {
                                width: parent.width
                                icon: "speed"
                                title: screen.texts.perfTitle
                            }
                            Item { width: 1; height: 2 }
                            Chart {
                                width: parent.width
                                height: perfBody.blockHeight
                                label: screen.texts.cpu
                                value: dash.cpuText
                                series: dash.cpuHistory
                                tint: Theme.accent
                                maxY: 100
                            }
                            Chart {
                                width: parent.width
                                height: perfBody.blockHeight
                                label: screen.texts.ram
                                value: dash.ramText
                                series: dash.ramHistory
                                tint: Theme.accentDeep
                                maxY: 100
                            }
                            Chart {
                                width: parent.width
                                height: perfBody.blockHeight
                                label: screen.texts.net
                                value: dash.netText
                                series: dash.rxHistory
                                tint: Theme.success
                                minTop: 2
                            }
                        }
                    }
                }
                Block {
                    form: dash
                    rowHeight: 300
                    flex: 3
                    flexSum: 12
                    count: 3
                    ArtCard {
                        form: dash
                        objectName: "dashPingCard"
                        anchors.fill: parent
                        offset: 1
                        tint: Theme.accentDeep
                        Column {
                            anchors.fill: parent
                            spacing: 8
                            CardHeader {
                                width: parent.width
                                icon: "network_check"
                                title: screen.texts.pingTitle
                            }
                            Row {
                                width: parent.width
                                height: parent.height - 40
                                spacing: 10
                                Gauge {
                                    form: dash
                                    width: (parent.width - 10) / 2
                                    height: parent.height
                                    label: screen.texts.gateway
                                    stat: dash.gatewayGauge
                                }
                                Gauge {
                                    form: dash
                                    width: (parent.width - 10) / 2
                                    height: parent.height
                                    label: screen.texts.internet
                                    stat: dash.internetGauge
                                }
                            }
                        }
                    }
                }
                Block {
                    form: dash
                    rowHeight: 300
                    flex: 4
                    flexSum: 12
                    count: 3
                    ArtCard {
                        form: dash
                        objectName: "dashHardwareCard"
                        anchors.fill: parent
                        offset: 2
                        tint: Theme.success
                        Column {
                            anchors.fill: parent
                            spacing: 6
                            clip: true
                            CardHeader {
                                width: parent.width
                                icon: "memory"
                                title: screen.texts.hardwareTitle
                            }
                            Repeater {
                                model: dash.hardwareRows
                                delegate: Row {
                                    id: hwRow
                                    required property var modelData
                                    width: parent.width
                                    spacing: 9
                                    topPadding: 4.5
                                    bottomPadding: 4.5
                                    Icon {
                                        name: hwRow.modelData.icon
                                        size: 17
                                        color: Theme.accentDeep
                                    }
                                    AppText {
                                        width: 78
                                        text: hwRow.modelData.label
                                        size: 12
                                        weight: 600
                                        lineFactor: 1.45
                                        color: Qt.rgba(1, 1, 1, 0.65)
                                    }
                                    AppText {
                                        objectName: "hw:" + hwRow.modelData.label
                                        width: hwRow.width - 17 - 78 - 18
                                        text: hwRow.modelData.value
                                        ltr: hwRow.modelData.ltr
                                        size: 12.5
                                        weight: 800
                                        lineFactor: 1.45
                                        color: "white"
                                        wrapMode: Text.Wrap
                                        maximumLineCount: 2
                                        elide: Text.ElideRight
                                        horizontalAlignment: hwRow.modelData.ltr ? Text.AlignLeft : Text.AlignRight
                                        LayoutMirroring.enabled: false
                                    }
                                }
                            }
                        }
                    }
                }
            }
            Item { width: 1; height: 16 }

            // Popular Steam games.
            Row {
                width: page.width
                spacing: 10
                Icon {
                    name: "local_fire_department"
                    size: 24
                    color: Theme.accent
                }
                AppText {
                    id: topTitle
                    text: screen.texts.topGames
                    size: 18
                    weight: 900
                }
                AppText {
                    anchors.verticalCenter: parent.verticalCenter
                    width: page.width - 44 - topTitle.width - 20
                    text: screen.texts.topGamesNote
                    size: 11.5
                    weight: 600
                    color: Theme.textDim
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            Item { width: 1; height: 12 }
            ListView {
                id: strip
                objectName: "topGames"
                width: page.width
                height: 244
                orientation: ListView.Horizontal
                spacing: 14
                clip: true
                model: dash.topGames
                boundsBehavior: Flickable.StopAtBounds
                delegate: TopGameCard {
                    form: dash
                }
            }
            Item { width: 1; height: 12 }
            Item {
                width: page.width
                height: 44
                Row {
                    id: libraryLink
                    objectName: "dashToLibrary"
                    anchors.centerIn: parent
                    spacing: 8
                    Icon {
                        name: "grid_view"
                        size: 20
                        color: Theme.accent
                    }
                    AppText {
                        text: screen.texts.toLibrary
                        size: 14
                        weight: 800
                        color: Theme.accent
                    }
                }
                MouseArea {
                    anchors.fill: libraryLink
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        if (screen.openLibrary)
                            screen.openLibrary.call(null);
                    }
                }
            }
        }
    }

    component NewsHero: Item {
        required property DashboardForm form
        readonly property var texts: form.texts
        id: hero
        objectName: "newsHero"
        readonly property var slide: form.slide
        readonly property color accent: form.newsAccent

        SoftShadow {
            anchors.fill: parent
            radius: 26
            shadows: [Kit.shadow(Kit.alpha(hero.accent, 0.2), 0, 0, 28)]
        }
        RoundClip {
            anchors.fill: parent
            radius: 26
            // Each slide's background cross-fades in.
            CrossFade {
                objectName: "newsBackground"
                anchors.fill: parent
                duration: 900
                slide: hero.slide
                delegate: Component {
                    Item {
                        id: newsLayer
                        property var slide
                        readonly property color tone: slide.accentColor ?? "transparent"
                        GradientBox {
                            anchors.fill: parent
                            startColor: Qt.tint(Theme.surface, Kit.alpha(newsLayer.tone, 0.55))
                            endColor: Qt.tint(Theme.background, Kit.alpha(newsLayer.tone, 0.18))
                        }
                        Icon {
                            x: -30
                            y: -40
                            name: "newspaper"
                            size: 260
                            color: Qt.rgba(1, 1, 1, 0.06)
                        }
                        CoverImage {
                            id: newsImage
                            objectName: "newsImage"
                            anchors.fill: parent
                            source: newsLayer.slide.imageUrl ?? ""
                            opacity: status === CoverImage.Ready ? 1 : 0
                            Behavior on opacity { NumberAnimation { duration: 600 } }
                        }
                    }
                }
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.15) }
                    GradientStop { position: 0.35; color: "transparent" }
                    GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.88) }
                }
            }
            Row {
                anchors.top: parent.top
                anchors.topMargin: 14
                anchors.left: parent.left
                anchors.leftMargin: 16
                spacing: 10
                Rectangle {
                    width: badge.implicitWidth + 24
                    height: badge.implicitHeight + 10
                    radius: 12
                    color: hero.accent
                    AppText {
                        id: badge
                        objectName: "newsBadge"
                        anchors.centerIn: parent
                        text: hero.slide.badge ?? ""
                        size: 12.5
                        weight: 900
                        lineFactor: 1.2
                        color: "black"
                    }
                }
                AppText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: hero.texts.newsLabel
                    size: 12.5
                    weight: 800
                    color: Qt.rgba(1, 1, 1, 0.85)
                }
            }
            Column {
                id: newsText
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 22
                anchors.bottomMargin: 18
                spacing: 0
                // Each new slide's text fades in while rising from 12 % of its height.
                property real enter: 1
                opacity: enter
                transform: Translate { y: (1 - newsText.rise) * 0.12 * newsText.height }
                property real rise: 1
                ParallelAnimation {
                    id: newsEnter
                    NumberAnimation { target: newsText; property: "enter"; from: 0; to: 1; duration: 650 }
                    NumberAnimation {
                        target: newsText
                        property: "rise"
                        from: 0
                        to: 1
                        duration: 650
                        easing.type: Easing.Bezier
                        easing.bezierCurve: Kit.easeOutCubic
                    }
                }
                Connections {
                    target: hero.form
                    function onNewsIndexChanged() { newsEnter.restart(); }
                }
                AppText {
                    objectName: "newsTitle"
                    width: parent.width
                    text: hero.slide.title ?? ""
                    size: 24
                    weight: 900
                    lineFactor: 1.4
                    color: "white"
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                AppText {
                    objectName: "newsText"
                    visible: text !== ""
                    width: parent.width
                    text: hero.slide.text ?? ""
                    size: 13.5
                    weight: 600
                    lineFactor: 1.65
                    color: Qt.rgba(1, 1, 1, 0.86)
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Item { width: 1; height: 10 }
                Row {
                    objectName: "newsDots"
                    anchors.left: parent.left
                    spacing: 5
                    Repeater {
                        model: hero.form.dotCount
                        delegate: Rectangle {
                            required property int index
                            readonly property bool active: index === hero.form.activeDot
                            width: active ? 24 : 8
                            height: 6
                            radius: 6
                            color: active ? hero.accent : Qt.rgba(1, 1, 1, 0.35)
                            Behavior on width { NumberAnimation { duration: 350 } }
                            Behavior on color { ColorAnimation { duration: 350 } }
                        }
                    }
                }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 26
            color: "transparent"
            border.width: 1.3
            border.color: Kit.alpha(hero.accent, 0.5)
        }
    }

    component ClockWeather: Rectangle {
        required property DashboardForm form
        readonly property var texts: form.texts
        id: box
        objectName: "clockWeather"
        radius: 26
        border.width: 1.2
        border.color: Theme.stroke
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.38) }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.5) }
        }
        Item {
            anchors.fill: parent
            anchors.margins: 14
            Column {
                id: clockColumn
                anchors.centerIn: parent
                width: 400
                spacing: 12
                scale: Math.min(1, parent.width / width, parent.height / Math.max(1, implicitHeight))
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 12
                    AnimatedClock {
                        id: dashClock
                        objectName: "dashClock"
                        anchors.verticalCenter: parent.verticalCenter
                        time: box.form.now
                        size: 92
                    }
                    // The date card shrinks to what the clock leaves of the 400 px.
                    Item {
                        readonly property real fit: Math.min(1, Math.max(0.1, 400 - 12 - dashClock.width) / Math.max(1, dateCard.width))
                        anchors.verticalCenter: parent.verticalCenter
                        width: dateCard.width * fit
                        height: dateCard.height * fit
                        DateCard {
                            id: dateCard
                            objectName: "dashDate"
                            anchors.centerIn: parent
                            time: box.form.now
                            scale: parent.fit
                        }
                    }
                }
                WeatherCard {
                    objectName: "dashWeather"
                    visible: box.form.hasWeather
                    width: 400
                    face: box.form.weather
                }
                AppText {
                    objectName: "dashNoWeather"
                    visible: !box.form.hasWeather
                    width: 400
                    horizontalAlignment: Text.AlignHCenter
                    text: box.texts.noWeather
                    size: 12.5
                    lineFactor: 1.6
                    color: Theme.textDim
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    component TopGameCard: Item {
        required property DashboardForm form
        readonly property var texts: form.texts
        id: game
        required property var modelData
        required property int index
        readonly property bool installed: modelData.installed
        property bool hovered: hover.hovered
        objectName: "dash-game:" + modelData.appId
        width: 330
        height: 244
        scale: installed && hovered ? 1.03 : 1
        Behavior on scale { NumberAnimation { duration: 180 } }

        SoftShadow {
            anchors.fill: parent
            radius: 22
            shadows: [Kit.shadow(Kit.alpha(Theme.accent, game.hovered ? 0.3 : 0.12), 0, 0, 22)]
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
                            text: game.texts.installed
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
                ToolTip {
                    id: noticeHoverTip
                    visible: noticeHover.hovered
                    width: Math.min(implicitWidth, 480)
                    delay: 300
                    text: game.modelData.notice
                    contentItem: AppText {
                        text: noticeHoverTip.text
                        ltr: true
                        size: 12
                        color: "white"
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 22
            color: "transparent"
            border.width: 1.3
            border.color: Kit.alpha(game.installed ? Theme.success : Theme.stroke, game.hovered ? 0.9 : 0.55)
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
