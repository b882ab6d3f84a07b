import QtQuick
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
    // The palette's accent for the panel's own parts; the now-playing block alone takes its
    // cover's.
    readonly property color accent: Theme.accent
    readonly property color coverAccent: nowPlaying.cover.showsPicture ? nowPlaying.cover.accent
                                                                       : Theme.accent
    readonly property alias form: form

    objectName: "musicPanel"
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    MusicPanelForm {
        id: form
        objectName: "musicPanelForm"
        music: panel.music
        panelHeight: panel.height
    }
    // In a short panel the header folds and the footer goes, so that the results show.
    readonly property bool folded: form.fit === "compact"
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
            height: panel.folded ? (now.hasTrack ? 12 + nowPlaying.height + 10 : 16 + 34 + 16)
                                 : 16 + 34 + 14 + (now.hasTrack ? nowPlaying.height : nothingBlock.height) + 16
            RoundClip {
                anchors.fill: parent
                radius: 28
                MusicCoverPicture {
                    id: headerPicture
                    anchors.fill: parent
                    visible: false
                    bytes: nowPlaying.cover.showsPicture ? headerLoader.bytes : ""
                }
                FastBlur {
                    anchors.fill: parent
                    visible: now.hasTrack && nowPlaying.cover.showsPicture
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
            // The title row: the icon and the title at the start, the close button at the end.
            // Folded beside a playing track, only the close button stays, at the track's row.
            Item {
                id: titleRow
                x: 20
                y: panel.folded && now.hasTrack ? 12 + (56 - height) / 2 : 16
                width: parent.width - 40
                height: 34
                Icon {
                    id: titleIcon
                    visible: !(panel.folded && now.hasTrack)
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    name: "library_music"
                    size: 20
                    color: panel.accent
                }
                AppText {
                    visible: titleIcon.visible
                    anchors.left: titleIcon.right
                    anchors.leftMargin: 10
                    anchors.right: closeButton.left
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: MusicViewTexts.panelTitle
                    size: 16
                    weight: 800
                }
                MusicRoundButton {
                    id: closeButton
                    objectName: "panelClose"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "close"
                    tip: MusicViewTexts.close
                    size: 34
                    onTapped: panel.closeRequested()
                }
            }

            // Nothing playing; in a short panel it gives way to the results.
            Row {
                id: nothingBlock
                visible: !now.hasTrack && !panel.folded
                x: 20
                y: 16 + 34 + 14
                width: parent.width - 40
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

            MusicNowPlaying {
                id: nowPlaying
                visible: now.hasTrack
                anchors.left: parent.left
                anchors.leftMargin: 20
                y: panel.folded ? 12 : 16 + 34 + 14
                width: parent.width - 40 - (panel.folded ? closeButton.width + 12 : 0)
                music: panel.music
                player: now
                form: panel.form
                cache: panel.cache
                accent: panel.coverAccent
                folded: panel.folded
                showVolume: panel.form.fit === "full" || panel.form.fit === "noFooter"
            }
        }

        // Tabs.
        MusicPanelTabs {
            id: tabs
            x: 16
            width: parent.width - 32
            form: panel.form
            accent: panel.accent
        }

        // The current tab's body.
        Item {
            id: bodyArea
            x: 16
            width: parent.width - 32
            objectName: "musicPanelBody"
            height: Math.max(0, layout.height - header.height - tabs.height - 2 * layout.spacing
                                - (footer.visible ? footer.height + layout.spacing : 12))

            // Search.
            MusicSearchTab {
                visible: panel.form.tab === MusicPanelForm.SearchTab
                anchors.fill: parent
                form: panel.form
                accent: panel.accent
                cache: panel.cache
            }

            // Queue.
            MusicQueueTab {
                visible: panel.form.tab === MusicPanelForm.QueueTab
                anchors.fill: parent
                form: panel.form
                accent: panel.accent
                cache: panel.cache
            }

            // Keys.
            MusicKeysTab {
                visible: panel.form.tab === MusicPanelForm.KeysTab
                anchors.fill: parent
                form: panel.form
            }
        }

        Row {
            id: footer
            visible: panel.form.fit === "full"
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
}
