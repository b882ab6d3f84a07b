pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Quillarene

// The compact now-playing strip: a spinning disc with the cover, the title, an equaliser, the
// position and the transport, volume and panel buttons. Empty while nothing is current.
Item {
    id: island
    property AgentMusic music
    property bool compact: false
    // The panel button sets the music service's panel flag, which the in-session window shows;
    // a host that shows the panel itself (the home screen's dialog) clears this and takes
    // panelRequested instead, so the flag is never left set behind it.
    property bool panelByFlag: true
    signal panelRequested()
    property real boxWidth: compact ? 348 : 540
    readonly property bool hovered: hover.hovered
    readonly property real disc: compact ? 46 : 54
    readonly property color accent: cover.accent
    // The body's width, padding and decoration move to a new state over 500 ms.
    readonly property int morphMs: 500
    property real shownWidth: boxWidth
    property real pad: compact ? 10 : 14
    property real vpad: compact ? 8 : 12
    Behavior on shownWidth { NumberAnimation { duration: island.morphMs } }
    Behavior on pad { NumberAnimation { duration: island.morphMs } }
    Behavior on vpad { NumberAnimation { duration: island.morphMs } }

    objectName: "musicIsland"
    implicitWidth: form.hasTrack ? shownWidth : 0
    implicitHeight: form.hasTrack ? body.height : 0
    width: implicitWidth
    height: implicitHeight

    MusicIslandForm {
        id: form
        music: island.music
    }

    // The drop-in of a new track.
    property real entry: 1
    NumberAnimation {
        id: drop
        target: island
        property: "entry"
        from: 0
        to: 1
        duration: 420
        easing.type: Easing.Bezier
        easing.bezierCurve: Kit.easeOutBack
    }
    property string shownKey: form.trackKey
    onShownKeyChanged: if (shownKey.length > 0 && !AgentPerf.lite) drop.restart()

    Item {
        id: body
        objectName: "musicIslandBody"
        visible: form.hasTrack
        width: island.shownWidth
        height: column.height + 2 * island.vpad
        opacity: Math.min(Math.max(island.entry, 0), 1)
        transform: Translate { y: (1 - island.entry) * -26 }

        property color gradientStart: Kit.alpha(island.accent, 0.34)
        property color gradientEnd: Kit.alpha(Theme.surface, 0.96)
        property color borderTone: Kit.alpha(island.accent, island.hovered ? 0.9 : 0.55)
        property color shadowTone: Kit.alpha(island.accent, form.playing ? 0.38 : 0.16)
        property real shadowBlur: form.playing ? 26 : 12
        Behavior on gradientStart { ColorAnimation { duration: island.morphMs } }
        Behavior on gradientEnd { ColorAnimation { duration: island.morphMs } }
        Behavior on borderTone { ColorAnimation { duration: island.morphMs } }
        Behavior on shadowTone { ColorAnimation { duration: island.morphMs } }
        Behavior on shadowBlur { NumberAnimation { duration: island.morphMs } }

        OuterShadow {
            anchors.fill: parent
            radius: 26
            shadows: [Kit.shadow(body.shadowTone, 0, 0, body.shadowBlur, -2)]
        }
        GradientBox {
            anchors.fill: parent
            radius: 26
            startColor: body.gradientStart
            endColor: body.gradientEnd
            borderColor: body.borderTone
            borderWidth: 1.3
        }
        HoverHandler {
            id: hover
        }

        Column {
            id: column
            x: island.pad
            y: island.vpad
            width: parent.width - 2 * island.pad
            spacing: 2

            Row {
                id: firstRow
                width: parent.width
                spacing: 12
                height: island.disc + 6

                // The disc: ring, turning cover, centre hole, and a spinner while loading.
                Item {
                    id: discBox
                    width: island.disc + 6
                    height: width
                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        color: "transparent"
                        border.width: 2
                        // While the spinner turns on it, the ring steps back so the arc shows.
                        border.color: Kit.alpha(island.accent, form.loading ? 0.3 : 0.85)
                    }
                    MusicCoverArt {
                        id: cover
                        objectName: "islandCover"
                        anchors.centerIn: parent
                        cache: island.music ? island.music.coverCache : null
                        url: form.coverUrl
                        sourceColor: form.sourceColor
                        radio: form.radio
                        size: island.disc
                        circular: true
                        RotationAnimation on rotation {
                            id: spin
                            from: cover.rotation
                            to: cover.rotation + 360
                            duration: 14000
                            loops: Animation.Infinite
                            running: form.playing && !AgentPerf.lite
                        }
                    }
                    Rectangle {
                        anchors.centerIn: parent
                        width: island.disc * 0.2
                        height: width
                        radius: width / 2
                        color: Kit.alpha(Theme.background, 0.9)
                        border.width: 1
                        border.color: Kit.alpha(island.accent, 0.7)
                    }
                    Spinner {
                        objectName: "islandSpinner"
                        anchors.fill: parent
                        visible: form.loading
                        color: island.accent
                    }
                }

                Column {
                    width: firstRow.width - discBox.width - eq.width - buttons.width - 3 * 12
                    anchors.verticalCenter: parent.verticalCenter
                    AppText {
                        width: parent.width
                        text: form.title
                        size: island.compact ? 13 : 14.5
                        weight: 800
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    AppText {
                        objectName: "islandSubtitle"
                        width: parent.width
                        text: form.subtitle
                        size: 11.5
                        color: Theme.textDim
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }

                MusicEqBars {
                    id: eq
                    anchors.verticalCenter: parent.verticalCenter
                    width: island.compact ? 24 : 30
                    height: island.compact ? 22 : 26
                    playing: form.playing
                    color: island.accent
                    level: form.level
                }

                // Left to right in every text direction, previous first; the keys take them
                // in reading order, from the right.
                Row {
                    id: buttons
                    LayoutMirroring.enabled: false
                    LayoutMirroring.childrenInherit: true
                    layoutDirection: Qt.RightToLeft
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    MusicRoundButton {
                        objectName: "islandOpenPanel"
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "library_music"
                        tip: MusicViewTexts.islandPanel
                        size: island.compact ? 28 : 32
                        onTapped: island.panelByFlag ? form.openPanel() : island.panelRequested()
                    }
                    MusicRoundButton {
                        objectName: "islandMute"
                        anchors.verticalCenter: parent.verticalCenter
                        icon: form.volumeIcon
                        tip: MusicViewTexts.islandVolume
                        size: island.compact ? 28 : 32
                        active: form.muted
                        tint: island.accent
                        onTapped: form.toggleMute()
                    }
                    Item {
                        id: volumeReveal
                        objectName: "islandVolumeSlider"
                        anchors.verticalCenter: parent.verticalCenter
                        // Open under the pointer, and while the slider holds the keys.
                        width: !island.compact && (island.hovered || volume.activeFocus) ? 96 : 0
                        height: 24
                        clip: true
                        Behavior on width {
                            NumberAnimation {
                                duration: 220
                                easing.type: Easing.Bezier
                                easing.bezierCurve: Kit.easeOut
                            }
                        }
                        Slider {
                            id: volume
                            objectName: "islandVolume"
                            // The compact island never opens it.
                            visible: !island.compact
                            width: 96
                            height: parent.height
                            from: 0
                            to: 1
                            value: form.level
                            onMoved: form.setVolume(value)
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
                                    color: island.accent
                                }
                            }
                            handle: Rectangle {
                                x: volume.leftPadding + volume.visualPosition * (volume.availableWidth - width)
                                y: volume.topPadding + volume.availableHeight / 2 - height / 2
                                width: 12
                                height: 12
                                radius: 6
                                color: island.accent
                                FocusRing {
                                    target: volume
                                    targetRadius: 6
                                }
                            }
                        }
                    }
                    Item {
                        width: 2
                        height: 1
                    }
                    MusicRoundButton {
                        objectName: "islandNext"
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "skip_next"
                        tip: MusicViewTexts.islandNext
                        size: island.compact ? 30 : 34
                        onTapped: form.next()
                    }
                    MusicRoundButton {
                        objectName: "islandPlayPause"
                        anchors.verticalCenter: parent.verticalCenter
                        icon: form.playIcon
                        tip: form.playTip
                        size: island.compact ? 40 : 44
                        filled: true
                        tint: island.accent
                        tappable: !form.loading
                        onTapped: form.togglePlayPause()
                    }
                    MusicRoundButton {
                        objectName: "islandPrevious"
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "skip_previous"
                        tip: MusicViewTexts.islandPrevious
                        size: island.compact ? 30 : 34
                        onTapped: form.previous()
                    }
                }
            }

            MusicProgress {
                width: parent.width
                height: 14
                music: island.music
                tint: island.accent
                compact: true
            }

            AppText {
                objectName: "islandError"
                visible: form.showError
                width: parent.width
                text: form.errorText
                size: 11
                // Where the cover's colour leaves the danger colour faint, the text colour.
                color: Kit.readableOn(Qt.tint(Theme.surface, body.gradientStart), Theme.danger,
                                      Theme.text)
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
