pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Qt5Compat.GraphicalEffects
import Quillarene

// The full music view: now playing with its controls, then search, queue and keys tabs.
Item {
    id: panel
    property AgentMusic music
    // What the glass blurs: the page under the panel.
    property Item backdrop: null
    signal closeRequested()
    readonly property CoverCache cache: music ? music.coverCache : null
    readonly property color accent: nowCover.showsPicture ? nowCover.accent : Theme.accent
    readonly property alias form: form

    objectName: "musicPanel"
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    MusicPanelForm {
        id: form
        objectName: "musicPanelForm"
        music: panel.music
    }
    MusicIslandForm {
        id: now
        music: panel.music
    }

    DialogPanel {
        objectName: "musicPanelGlass"
        anchors.fill: parent
        backdrop: panel.backdrop
    }

    Column {
        id: layout
        anchors.fill: parent
        spacing: 10

        // Header: title row, then now playing or the nothing-playing block.
        Item {
            id: header
            width: parent.width
            height: headerColumn.height + 32
            RoundClip {
                anchors.fill: parent
                radius: 28
                MusicCoverPicture {
                    id: headerPicture
                    anchors.fill: parent
                    visible: false
                    bytes: nowCover.showsPicture ? headerLoader.bytes : ""
                }
                FastBlur {
                    anchors.fill: parent
                    visible: now.hasTrack && nowCover.showsPicture
                    source: headerPicture
                    radius: 52
                    opacity: 0.4
                }
                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        GradientStop { position: 0; color: Kit.alpha(panel.accent, 0.16) }
                        GradientStop { position: 1; color: Kit.alpha(Theme.background, 0.5) }
                    }
                }
            }
            MusicCoverLoader {
                id: headerLoader
                cache: panel.cache
                url: now.coverUrl
            }
            Column {
                id: headerColumn
                x: 20
                y: 16
                width: parent.width - 40
                spacing: 14
                Row {
                    width: parent.width
                    spacing: 10
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "library_music"
                        size: 20
                        color: panel.accent
                    }
                    AppText {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 20 - 34 - 20
                        text: MusicViewTexts.panelTitle
                        size: 16
                        weight: 800
                    }
                    MusicRoundButton {
                        objectName: "panelClose"
                        icon: "close"
                        tip: MusicViewTexts.close
                        size: 34
                        onTapped: panel.closeRequested()
                    }
                }

                // Nothing playing.
                Row {
                    visible: !now.hasTrack
                    width: parent.width
                    spacing: 14
                    Rectangle {
                        width: 72
                        height: 72
                        radius: 18
                        color: Kit.alpha(Theme.text, 0.07)
                        Icon {
                            anchors.centerIn: parent
                            name: "music_off"
                            size: 30
                            color: Theme.textDim
                        }
                    }
                    Column {
                        width: parent.width - 86
                        spacing: 4
                        AppText {
                            width: parent.width
                            text: MusicViewTexts.nothingTitle
                            size: 15
                            weight: 800
                        }
                        AppText {
                            width: parent.width
                            text: MusicViewTexts.nothingBody
                            size: 12.5
                            lineFactor: 1.8
                            wrapMode: Text.WordWrap
                            color: Theme.textDim
                        }
                    }
                }

                // Now playing.
                Column {
                    objectName: "nowPlaying"
                    visible: now.hasTrack
                    width: parent.width
                    spacing: 10
                    Row {
                        width: parent.width
                        spacing: 14
                        MusicCoverArt {
                            id: nowCover
                            cache: panel.cache
                            url: now.coverUrl
                            sourceColor: now.sourceColor
                            radio: now.radio
                            size: 96
                            radius: 22
                        }
                        Column {
                            width: parent.width - 110
                            spacing: 4
                            Row {
                                spacing: 8
                                MusicSourceBadge {
                                    label: now.sourceLabel
                                    tint: now.sourceColor
                                    live: now.live
                                }
                                MusicEqBars {
                                    width: 22
                                    height: 16
                                    playing: now.playing
                                    color: panel.accent
                                    level: now.level
                                }
                            }
                            AppText {
                                width: parent.width
                                text: now.title
                                size: 18
                                weight: 800
                                lineFactor: 1.4
                                wrapMode: Text.WordWrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }
                            AppText {
                                objectName: "nowSubtitle"
                                visible: text.length > 0
                                width: parent.width
                                text: now.trackSubtitle
                                size: 13
                                color: Theme.textDim
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                    }
                    MusicProgress {
                        width: parent.width
                        music: panel.music
                        tint: panel.accent
                    }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        LayoutMirroring.enabled: false
                        LayoutMirroring.childrenInherit: true
                        spacing: 12
                        MusicRoundButton {
                            anchors.verticalCenter: parent.verticalCenter
                            objectName: "panelStop"
                            icon: "stop"
                            tip: MusicViewTexts.stop
                            size: 40
                            onTapped: form.stop()
                        }
                        MusicRoundButton {
                            anchors.verticalCenter: parent.verticalCenter
                            icon: "skip_previous"
                            tip: MusicViewTexts.previous
                            size: 44
                            onTapped: now.previous()
                        }
                        MusicRoundButton {
                            anchors.verticalCenter: parent.verticalCenter
                            objectName: "panelPlayPause"
                            icon: now.playIcon
                            tip: now.playing ? MusicViewTexts.pause : MusicViewTexts.resume
                            size: 56
                            filled: true
                            tint: panel.accent
                            onTapped: now.togglePlayPause()
                        }
                        MusicRoundButton {
                            anchors.verticalCenter: parent.verticalCenter
                            icon: "skip_next"
                            tip: MusicViewTexts.next
                            size: 44
                            onTapped: now.next()
                        }
                    }
                    Row {
                        width: parent.width
                        spacing: 8
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: now.volumeIcon
                            size: 20
                            color: Theme.textDim
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: now.toggleMute()
                            }
                        }
                        Slider {
                            id: volume
                            objectName: "panelVolume"
                            width: parent.width - 20 - 38 - 16
                            height: 24
                            from: 0
                            to: 1
                            value: now.level
                            onMoved: now.setVolume(value)
                            background: Item {
                                x: volume.leftPadding
                                y: volume.topPadding + volume.availableHeight / 2 - height / 2
                                width: volume.availableWidth
                                height: 3
                                Rectangle {
                                    anchors.fill: parent
                                    radius: 1.5
                                    color: Kit.alpha(Theme.text, 0.14)
                                }
                                Rectangle {
                                    width: volume.position * parent.width
                    x: volume.mirrored ? parent.width - width : 0
                                    height: parent.height
                                    radius: 1.5
                                    color: panel.accent
                                }
                            }
                            handle: Rectangle {
                                x: volume.leftPadding + volume.visualPosition * (volume.availableWidth - width)
                                y: volume.topPadding + volume.availableHeight / 2 - height / 2
                                width: 12
                                height: 12
                                radius: 6
                                color: panel.accent
                            }
                        }
                        AppText {
                            objectName: "volumePercent"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 38
                            horizontalAlignment: Text.AlignRight
                            text: form.volumePercent
                            size: 11.5
                            weight: 600
                            color: Theme.textDim
                        }
                    }
                    AppText {
                        visible: now.errorText.length > 0
                        width: parent.width
                        text: now.errorText
                        size: 12
                        color: Theme.danger
                        wrapMode: Text.WordWrap
                    }
                }
            }
        }

        // Tabs.
        Row {
            id: tabs
            x: 16
            width: parent.width - 32
            spacing: 6
            Repeater {
                model: [
                    { icon: "search", label: MusicViewTexts.tabSearch },
                    { icon: "queue_music", label: MusicViewTexts.tabQueue },
                    { icon: "keyboard", label: MusicViewTexts.tabKeys }
                ]
                delegate: Rectangle {
                    id: tab
                    required property var modelData
                    required property int index
                    readonly property bool selected: form.tab === index
                    objectName: "tab" + index
                    width: (tabs.width - 12) / 3
                    height: 40
                    radius: 14
                    color: selected ? Kit.alpha(panel.accent, 0.16) : "transparent"
                    border.width: selected ? 1 : 0
                    border.color: Kit.alpha(panel.accent, 0.5)
                    Row {
                        anchors.centerIn: parent
                        spacing: 6
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: tab.modelData.icon
                            size: 17
                            color: tab.selected ? panel.accent : Theme.textDim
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
                            visible: tab.index === 1 && form.upcomingCount > 0
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.max(20, badgeText.implicitWidth + 10)
                            height: 20
                            radius: 10
                            color: panel.accent
                            AppText {
                                id: badgeText
                                anchors.centerIn: parent
                                text: form.upcomingText
                                size: 10.5
                                weight: 800
                                color: Theme.onAccent
                            }
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: form.chooseTab(tab.index)
                    }
                }
            }
        }

        // The current tab's body.
        Item {
            id: bodyArea
            x: 16
            width: parent.width - 32
            height: Math.max(0, layout.height - header.height - tabs.height - footer.height - 3 * layout.spacing)

            // Search.
            Column {
                objectName: "searchTab"
                visible: form.tab === 0
                anchors.fill: parent
                spacing: 8
                TextField {
                    id: queryField
                    objectName: "queryField"
                    width: parent.width
                    height: 42
                    placeholderText: Kit.directed(MusicViewTexts.queryHint)
                    placeholderTextColor: Theme.textDim
                    font: Kit.font(14, 500)
                    color: Theme.text
                    leftPadding: 40
                    text: form.query
                    onTextEdited: form.query = text
                    background: Rectangle {
                        radius: 16
                        color: Kit.alpha(Theme.text, 0.06)
                        border.width: queryField.activeFocus ? 1 : 0
                        border.color: Kit.alpha(panel.accent, 0.7)
                        Icon {
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            name: "search"
                            size: 20
                            color: Theme.textDim
                        }
                    }
                }
                ListView {
                    objectName: "sourceChips"
                    width: parent.width
                    height: 38
                    orientation: ListView.Horizontal
                    model: form.sourceChips
                    delegate: Chip {
                        required property var modelData
                        label: modelData.label
                        tint: modelData.all ? panel.accent : modelData.color
                        selected: modelData.selected
                        onTapped: form.chooseSource(modelData.source)
                    }
                }
                ListView {
                    objectName: "categoryChips"
                    visible: form.showCategories
                    width: parent.width
                    height: visible ? 38 : 0
                    orientation: ListView.Horizontal
                    model: form.categoryChips
                    delegate: Chip {
                        required property var modelData
                        small: true
                        label: modelData.label
                        tint: panel.accent
                        selected: modelData.selected
                        onTapped: form.chooseCategory(modelData.key)
                    }
                }
                AppText {
                    objectName: "errorLines"
                    visible: text.length > 0
                    width: parent.width
                    text: form.errorLines
                    size: 11.5
                    lineFactor: 1.7
                    color: Theme.danger
                    wrapMode: Text.WordWrap
                }
                Item {
                    id: results
                    width: parent.width
                    height: Math.max(0, bodyArea.height - y)
                    BusyIndicator {
                        objectName: "resultsSpinner"
                        anchors.centerIn: parent
                        width: 26
                        height: 26
                        visible: form.resultsState === "spinner"
                        running: visible
                    }
                    EmptyState {
                        objectName: "resultsEmpty"
                        anchors.centerIn: parent
                        visible: form.resultsState === "noResults" || form.resultsState === "start"
                        icon: form.resultsState === "noResults" ? "search_off" : "explore"
                        title: form.resultsState === "noResults" ? MusicViewTexts.noResultTitle
                                                                  : MusicViewTexts.startTitle
                        body: form.resultsState === "noResults" ? MusicViewTexts.noResultBody
                                                                 : MusicViewTexts.startBody
                    }
                    ListView {
                        objectName: "resultList"
                        anchors.fill: parent
                        visible: form.resultsState === "list"
                        clip: true
                        spacing: 4
                        model: form.resultRows
                        delegate: MusicTrackTile {
                            required property var modelData
                            required property int index
                            width: ListView.view.width
                            cache: panel.cache
                            row: modelData
                            accent: panel.accent
                            canPlay: true
                            canAdd: true
                            onPlay: form.playResult(index)
                            onAdd: form.addResult(index)
                        }
                    }
                    ProgressBar {
                        anchors.top: parent.top
                        width: parent.width
                        height: 2
                        visible: form.loading && form.resultsState === "list"
                        indeterminate: true
                        background: Item {}
                        contentItem: Rectangle { color: panel.accent }
                    }
                }
            }

            // Queue.
            Item {
                objectName: "queueTab"
                visible: form.tab === 1
                anchors.fill: parent
                EmptyState {
                    anchors.centerIn: parent
                    visible: form.queueRows.length === 0
                    icon: "queue_music"
                    title: MusicViewTexts.queueEmptyTitle
                    body: MusicViewTexts.queueEmptyBody
                }
                Column {
                    visible: form.queueRows.length > 0
                    anchors.fill: parent
                    spacing: 8
                    Rectangle {
                        objectName: "shuffleToggle"
                        width: parent.width
                        height: 42
                        radius: 14
                        color: form.shuffle ? Kit.alpha(panel.accent, 0.16) : Kit.alpha(Theme.text, 0.05)
                        border.width: 1
                        border.color: form.shuffle ? Kit.alpha(panel.accent, 0.6) : Theme.stroke
                        Row {
                            anchors.centerIn: parent
                            spacing: 8
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "shuffle"
                                size: 18
                                color: form.shuffle ? panel.accent : Theme.textDim
                            }
                            AppText {
                                anchors.verticalCenter: parent.verticalCenter
                                text: form.shuffle ? MusicViewTexts.shuffleOn : MusicViewTexts.shuffleOff
                                size: 12.5
                                weight: 700
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: form.toggleShuffle()
                        }
                    }
                    ListView {
                        objectName: "queueList"
                        width: parent.width
                        height: Math.max(0, parent.height - 50)
                        clip: true
                        spacing: 4
                        model: form.queueRows
                        delegate: MusicTrackTile {
                            required property var modelData
                            required property int index
                            width: ListView.view.width
                            cache: panel.cache
                            row: modelData
                            accent: panel.accent
                            canPlay: !current
                            canRemove: !current
                            onPlay: form.playQueued(index)
                            onRemove: form.removeQueued(index)
                        }
                    }
                }
            }

            // Keys.
            Column {
                objectName: "keysTab"
                visible: form.tab === 2
                anchors.fill: parent
                spacing: 6
                AppText {
                    width: parent.width
                    text: MusicViewTexts.keysIntro
                    size: 12.5
                    lineFactor: 1.9
                    wrapMode: Text.WordWrap
                    color: Theme.textDim
                }
                Repeater {
                    model: form.keyHelp
                    delegate: Rectangle {
                        required property string modelData
                        width: parent.width
                        height: 40
                        radius: 14
                        color: Kit.alpha(Theme.text, 0.05)
                        border.width: 1
                        border.color: Theme.stroke
                        AppText {
                            anchors.verticalCenter: parent.verticalCenter
                            x: 14
                            width: parent.width - 28
                            text: parent.modelData
                            size: 13
                            weight: 600
                        }
                    }
                }
            }
        }

        Row {
            id: footer
            x: 16
            width: parent.width - 32
            height: 34
            spacing: 6
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "keyboard"
                size: 15
                color: Theme.textDim
            }
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 21
                text: MusicViewTexts.footer
                size: 11
                color: Theme.textDim
                elide: Text.ElideRight
            }
        }
    }

    // The floating confirmation of a play or an add.
    Rectangle {
        objectName: "panelNotice"
        visible: form.noticeText.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 48
        width: noticeText.implicitWidth + 32
        height: 36
        radius: 18
        color: Kit.alpha("black", 0.78)
        AppText {
            id: noticeText
            anchors.centerIn: parent
            text: form.noticeText
            size: 13
            color: "white"
        }
    }

    // A rounded chip with 8 pixels after it on the end side.
    component Chip: Item {
        id: chip
        property string label
        property color tint: Theme.accent
        property bool selected: false
        property bool small: false
        signal tapped()
        width: chipBox.width + 8
        height: 38
        Rectangle {
            id: chipBox
            anchors.verticalCenter: parent.verticalCenter
            width: chipText.implicitWidth + 28
            height: 32
            radius: 20
            color: chip.selected ? Kit.alpha(chip.tint, 0.2) : Kit.alpha(Theme.text, 0.05)
            border.width: 1
            border.color: chip.selected ? Kit.alpha(chip.tint, 0.7) : Theme.stroke
            AppText {
                id: chipText
                anchors.centerIn: parent
                text: chip.label
                size: chip.small ? 12 : 12.5
                weight: 700
                color: chip.selected ? Theme.text : Theme.textDim
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: chip.tapped()
            }
        }
    }

    component EmptyState: Column {
        id: empty
        property string icon
        property string title
        property string body
        width: parent ? parent.width - 40 : 300
        spacing: 6
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: empty.icon
            size: 40
            color: Theme.textDim
        }
        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: empty.title
            size: 14.5
            weight: 800
        }
        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: empty.body
            size: 12.5
            lineFactor: 1.9
            wrapMode: Text.WordWrap
            color: Theme.textDim
        }
    }
}
