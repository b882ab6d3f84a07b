pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Quillarene

// The settings tab: sound, mouse and the customer's Steam sign-in. Every value comes from the
// form, every change goes back to it.
Item {
    id: screen
    property AgentController controller
    readonly property bool wide: width >= form.wideWidth
    // The white of the dark theme's tracks and tints; the light theme draws them in its text
    // colour, where white would vanish on the white cards.
    readonly property color ink: Theme.isDark ? "white" : Theme.text

    objectName: "settingsScreen"

    SettingsForm {
        id: form
        objectName: "settingsForm"
        controller: screen.controller
    }
    // Opening the tab reads the PC again; leaving it forgets the pad's presses.
    onVisibleChanged: visible ? form.opened() : form.resetPad()

    // A glass card with an icon tile, a title, a subtitle, an optional button and its rows.
    component Card: GlassPanel {
        id: card
        property string icon
        property string title
        property string subtitle
        property alias trailing: trailingSlot.data
        default property alias rows: rowsColumn.data

        radius: 26
        blur: 26
        dense: true
        leftPadding: 24
        rightPadding: 24
        topPadding: 22
        bottomPadding: 22

        Column {
            width: parent.width
            spacing: 14
            Item {
                width: parent.width
                height: Math.max(46, heading.implicitHeight, trailingSlot.childrenRect.height)
                Item {
                    id: tile
                    width: 46
                    height: 46
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    SoftShadow {
                        anchors.fill: parent
                        radius: 16
                        shadows: [Kit.shadow(Kit.alpha(Theme.accent, 0.4), 0, 0, 16)]
                    }
                    Shape {
                        anchors.fill: parent
                        antialiasing: true
                        ShapePath {
                            strokeWidth: -1
                            fillGradient: LinearGradient {
                                x1: 46; y1: 0; x2: 0; y2: 46
                                GradientStop { position: 0; color: Theme.accent }
                                GradientStop { position: 1; color: Theme.accentDeep }
                            }
                            startX: 16; startY: 0
                            PathLine { x: 30; y: 0 }
                            PathArc { x: 46; y: 16; radiusX: 16; radiusY: 16 }
                            PathLine { x: 46; y: 30 }
                            PathArc { x: 30; y: 46; radiusX: 16; radiusY: 16 }
                            PathLine { x: 16; y: 46 }
                            PathArc { x: 0; y: 30; radiusX: 16; radiusY: 16 }
                            PathLine { x: 0; y: 16 }
                            PathArc { x: 16; y: 0; radiusX: 16; radiusY: 16 }
                        }
                    }
                    Icon {
                        anchors.centerIn: parent
                        name: card.icon
                        size: 26
                        color: Theme.onAccent
                    }
                }
                Column {
                    id: heading
                    anchors.left: tile.right
                    anchors.leftMargin: 14
                    anchors.right: trailingSlot.left
                    anchors.rightMargin: trailingSlot.width > 0 ? 10 : 0
                    anchors.verticalCenter: parent.verticalCenter
                    AppText {
                        width: parent.width
                        text: card.title
                        size: 20
                        weight: 900
                        lineFactor: 1.3
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                    }
                    AppText {
                        width: parent.width
                        text: card.subtitle
                        size: 12.5
                        lineFactor: 1.5
                        color: Theme.textDim
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                    }
                }
                Item {
                    id: trailingSlot
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: childrenRect.width
                    height: childrenRect.height
                }
            }
            Column {
                id: rowsColumn
                width: parent.width
            }
        }
    }

    // A divider with room above and below.
    component Sep: Item {
        width: parent ? parent.width : 0
        height: 21
        Rectangle {
            y: 10
            width: parent.width
            height: 1
            color: Theme.stroke
        }
    }

    // A slider row: icon, title and value over a left-to-right slider.
    component Slide: Item {
        id: slide
        property var row: ({})
        readonly property bool present: row.present === true

        objectName: row.key ?? ""
        width: parent ? parent.width : 0
        implicitHeight: slideColumn.implicitHeight + 12

        Column {
            id: slideColumn
            y: 6
            width: parent.width
            spacing: 4
            Item {
                width: parent.width
                height: Math.max(24, slideTitle.implicitHeight)
                Icon {
                    id: slideIcon
                    objectName: "icon"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    name: slide.row.icon ?? ""
                    size: 20
                    color: slide.present ? Theme.accent : Theme.textDim
                }
                AppText {
                    id: slideTitle
                    anchors.left: slideIcon.right
                    anchors.leftMargin: 10
                    anchors.right: slideValue.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: slide.row.title ?? ""
                    size: 14
                    weight: 800
                    elide: Text.ElideRight
                }
                AppText {
                    id: slideValue
                    objectName: "value"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: slide.row.valueText ?? ""
                    size: 13.5
                    weight: 800
                    color: slide.present ? Theme.text : Theme.textDim
                }
            }
            Slider {
                id: slider
                objectName: "slider"
                // The track runs left to right on the right-to-left page.
                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true
                width: parent.width
                height: 32
                from: slide.row.from ?? 0
                to: slide.row.to ?? 1
                stepSize: slide.row.step ?? 0
                snapMode: stepSize > 0 ? Slider.SnapAlways : Slider.NoSnap
                value: slide.row.position ?? 0
                enabled: slide.present
                padding: 11
                onMoved: form.slide(slide.row.key, value)

                background: Item {
                    x: slider.leftPadding
                    y: (slider.height - 8) / 2
                    width: slider.availableWidth
                    height: 8
                    Rectangle {
                        anchors.fill: parent
                        radius: 4
                        color: slider.enabled ? Kit.alpha(screen.ink, 0.14) : Kit.alpha(screen.ink, 0.08)
                    }
                    Rectangle {
                        width: slider.visualPosition * parent.width
                        height: parent.height
                        radius: 4
                        color: slider.enabled ? Theme.accent : Kit.alpha(screen.ink, 0.1)
                    }
                }
                handle: Item {
                    x: slider.leftPadding + slider.visualPosition * slider.availableWidth - 11
                    y: (slider.height - 22) / 2
                    width: 22
                    height: 22
                    Rectangle {
                        anchors.centerIn: parent
                        width: 40
                        height: 40
                        radius: 20
                        color: Kit.alpha(Theme.accent, 0.2)
                        visible: slider.pressed
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 11
                        antialiasing: true
                        color: slider.enabled ? "white" : Kit.alpha(screen.ink, 0.3)
                        border.width: Theme.isDark ? 0 : 1
                        border.color: Theme.stroke
                    }
                }
            }
        }
    }

    // A switch drawn the page's way: a white thumb on accent when on.
    component Toggle: Switch {
        id: toggle
        padding: 0
        implicitWidth: 48
        implicitHeight: 28
        indicator: Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: toggle.checked ? Theme.accent : Kit.alpha(screen.ink, 0.12)
            opacity: toggle.enabled ? 1 : 0.5
            Behavior on color { ColorAnimation { duration: 150 } }
            Rectangle {
                x: toggle.checked ? parent.width - width - 3 : 3
                anchors.verticalCenter: parent.verticalCenter
                width: 22
                height: 22
                radius: 11
                antialiasing: true
                color: toggle.checked || !Theme.isDark ? "white" : Kit.alpha("white", 0.7)
                Behavior on x { NumberAnimation { duration: 150 } }
            }
        }
        contentItem: Item {}
    }

    // A switch row: title and subtitle, then the switch.
    component ToggleRow: Item {
        id: toggleRow
        property var row: ({})
        readonly property bool present: row.present === true

        width: parent ? parent.width : 0
        implicitHeight: Math.max(toggleText.implicitHeight, 28) + 12
        Column {
            id: toggleText
            anchors.left: parent.left
            anchors.right: toggleSwitch.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            AppText {
                width: parent.width
                text: toggleRow.row.title ?? ""
                size: 14
                weight: 800
                color: toggleRow.present ? Theme.text : Theme.textDim
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
            }
            AppText {
                width: parent.width
                text: toggleRow.row.subtitle ?? ""
                size: 12
                lineFactor: 1.5
                color: Theme.textDim
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
            }
        }
        Toggle {
            id: toggleSwitch
            objectName: toggleRow.row.key ?? ""
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            checked: toggleRow.row.on === true
            enabled: toggleRow.present
            onToggled: form.toggle(toggleRow.row.key, checked)
        }
    }

    // One part of the click pad, lit while its button is held.
    component PadPart: Rectangle {
        id: part
        property string label
        property bool lit: false
        color: lit ? Kit.alpha(Theme.accent, 0.85) : Kit.alpha(screen.ink, 0.05)
        Behavior on color { ColorAnimation { duration: 90 } }
        AppText {
            anchors.centerIn: parent
            width: parent.width - 8
            horizontalAlignment: Text.AlignHCenter
            text: part.label
            size: 13
            weight: 800
            color: part.lit ? Theme.onAccent : Theme.textDim
            wrapMode: Text.Wrap
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.height + 28
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Item {
            id: body
            objectName: "settingsBody"
            width: scroller.width
            height: screen.wide ? Math.max(soundCard.y + soundCard.height, mouseCard.height)
                                : mouseCard.y + mouseCard.height
            readonly property real columnWidth: screen.wide ? (width - 20) / 2 : width

            Card {
                id: steamCard
                objectName: "steamCard"
                anchors.left: parent.left
                anchors.top: parent.top
                width: body.columnWidth
                icon: "sports_esports"
                title: form.texts.steamTitle
                subtitle: form.texts.steamSubtitle

                Rectangle {
                    objectName: "steam-status"
                    readonly property color tone: form.steam.tone === "success" ? Theme.success
                                                  : form.steam.tone === "warning" ? Theme.warning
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
                        name: form.steam.statusIcon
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
                        text: form.steam.statusText
                        size: 14
                        weight: 800
                        lineFactor: 1.4
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                    }
                }
                Item {
                    width: parent.width
                    height: form.steam.showButton ? 60 : 0
                    visible: form.steam.showButton
                    PrimaryButton {
                        objectName: "steam-connect"
                        y: 12
                        width: parent.width
                        height: 48
                        visible: !form.steam.signedIn
                        label: form.steam.buttonText
                        icon: "login"
                        hasAction: form.steam.buttonEnabled
                        onPressed: form.connectSteam()
                    }
                    GhostButton {
                        objectName: "steam-disconnect"
                        y: 12
                        width: parent.width
                        height: 48
                        visible: form.steam.signedIn
                        label: form.steam.buttonText
                        icon: "logout"
                        hasAction: form.steam.buttonEnabled
                        onTap: form.disconnectSteam()
                    }
                }
                Item {
                    objectName: "steamSave"
                    width: parent.width
                    visible: form.steam.showSave
                    height: visible ? 14 + saveBox.height + 8 + forget.height : 0
                    Rectangle {
                        id: saveBox
                        y: 14
                        width: parent.width
                        height: Math.max(saveColumn.implicitHeight, 28) + 16
                        radius: 16
                        color: Kit.alpha(screen.ink, 0.05)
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
                                name: form.steam.lockIcon
                                size: 20
                                color: form.steam.remember ? Theme.accent : Theme.textDim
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
                                    text: form.texts.saveTitle
                                    size: 13.5
                                    weight: 800
                                    lineFactor: 1.4
                                    wrapMode: Text.Wrap
                                    horizontalAlignment: Text.AlignLeft
                                }
                                AppText {
                                    objectName: "steamSaveText"
                                    width: parent.width
                                    text: form.steam.saveText
                                    size: 12
                                    lineFactor: 1.6
                                    color: Theme.textDim
                                    wrapMode: Text.Wrap
                                    horizontalAlignment: Text.AlignLeft
                                }
                            }
                            Toggle {
                                id: rememberSwitch
                                objectName: "steam-remember"
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                checked: form.steam.remember
                                onToggled: form.setSteamRemember(checked)
                            }
                        }
                    }
                    Item {
                        id: forget
                        objectName: "steam-forget"
                        anchors.left: parent.left
                        y: saveBox.y + saveBox.height + 8
                        width: forgetRow.width
                        height: 32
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
                                text: form.texts.forget
                                size: 12.5
                                weight: 700
                                color: Theme.danger
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: form.forgetSteamEverywhere()
                        }
                    }
                }
                AppText {
                    objectName: "steamError"
                    width: parent.width
                    visible: text !== ""
                    topPadding: 10
                    text: form.steam.errorText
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
                    text: form.steam.noticeText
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
                        text: form.steam.note
                        size: 12
                        lineFactor: 1.7
                        color: Theme.textDim
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                    }
                }
            }

            Card {
                id: soundCard
                objectName: "soundCard"
                anchors.left: parent.left
                anchors.top: steamCard.bottom
                anchors.topMargin: screen.wide ? 20 : 18
                width: body.columnWidth
                icon: "volume_up"
                title: form.texts.soundTitle
                subtitle: form.texts.soundSubtitle

                Slide { row: form.volume }
                ToggleRow { row: form.mute }
                Sep {}
                Slide { row: form.mic }
                ToggleRow { row: form.micMute }
            }

            Card {
                id: mouseCard
                objectName: "mouseCard"
                anchors.right: parent.right
                anchors.top: screen.wide ? parent.top : soundCard.bottom
                anchors.topMargin: screen.wide ? 0 : 18
                width: body.columnWidth
                icon: "mouse"
                title: form.texts.mouseTitle
                subtitle: form.texts.mouseSubtitle
                trailing: GhostButton {
                    objectName: "mouse-reset"
                    height: 40
                    label: form.texts.mouseReset
                    icon: "restart_alt"
                    onTap: form.resetMouse()
                }

                Slide { row: form.speed }
                Slide { row: form.doubleClick }
                Sep {}
                ToggleRow { row: form.accel }
                ToggleRow { row: form.swap }
                Item { width: 1; height: 6 }
                Rectangle {
                    objectName: "click-pad"
                    width: parent.width
                    height: 72
                    radius: 16
                    color: "transparent"
                    RoundClip {
                        anchors.fill: parent
                        radius: 16
                        // Left, middle and right whatever the page's direction.
                        Row {
                            LayoutMirroring.enabled: false
                            LayoutMirroring.childrenInherit: true
                            anchors.fill: parent
                            readonly property real part: (width - 2) / 3
                            PadPart {
                                objectName: "padLeft"
                                width: parent.part
                                height: parent.height
                                label: form.texts.padLeft
                                lit: (form.padButtons & Qt.LeftButton) !== 0
                            }
                            Rectangle { width: 1; height: parent.height; color: Theme.stroke }
                            PadPart {
                                objectName: "padMiddle"
                                width: parent.part
                                height: parent.height
                                label: form.padMiddle
                            }
                            Rectangle { width: 1; height: parent.height; color: Theme.stroke }
                            PadPart {
                                objectName: "padRight"
                                width: parent.part
                                height: parent.height
                                label: form.texts.padRight
                                lit: (form.padButtons & Qt.RightButton) !== 0
                            }
                        }
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 16
                        color: "transparent"
                        border.width: 1
                        border.color: Theme.stroke
                        antialiasing: true
                    }
                    MouseArea {
                        id: padArea
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                        onPressedButtonsChanged: form.padPressed(padArea.pressedButtons)
                        onCanceled: form.padCancelled()
                        onDoubleClicked: form.padDoubleTapped()
                    }
                }
            }
        }
    }
}
