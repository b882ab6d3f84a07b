import QtQuick
import Qt5Compat.GraphicalEffects
import Quillarene

// The lock screen: the living backdrop, the top bar, the sign-in card beside the time blocks
// (one column when narrow), the national-ID overlay, the activity cards and the notice.
// The state lives in the LockForm; this file only lays it out.
Item {
    id: screen
    property AgentController controller
    property GameArtLibrary artLibrary

    readonly property LockForm form: lockForm
    readonly property bool wide: main.width >= 980 && main.height >= 520
    readonly property var texts: lockForm.texts
    // The backdrop's frame clock: the screen's own loops move in its frames, so the screen
    // draws at the scenes' rate and asks for no frames in between.
    readonly property SceneClock pace: backdrop.model.scenes ? backdrop.model.scenes.clock : null

    objectName: "lockScreen"
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    LockForm {
        id: lockForm
        controller: screen.controller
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
                color: pill.color
            }
        }
    }

    // A flat text button in the accent colour.
    component TextButton: Pressable {
        id: link
        property string label
        property string icon
        property bool live: true
        signal tap()
        implicitWidth: linkRow.implicitWidth + 12
        implicitHeight: 34
        opacity: live ? 1 : 0.45
        armed: live
        focusRadius: 10
        onActivated: link.tap()
        Row {
            id: linkRow
            anchors.centerIn: parent
            spacing: 5
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: link.icon !== ""
                name: link.icon
                size: 17
                color: Theme.accent
            }
            AppText {
                objectName: "linkLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: link.label
                size: 13
                weight: 700
                color: Theme.accent
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: link.live ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: if (link.live) link.tap()
        }
    }

    LivingBackdrop {
        id: backdrop
        objectName: "lockBackdrop"
        anchors.fill: parent
        library: screen.artLibrary as ArtSlideSource
        interval: 18000
    }

    // Top bar: lockup, device pill and Steam chip at the start, the link pill at the end.
    Item {
        objectName: "lockTopBar"
        anchors.top: parent.top
        anchors.topMargin: 22
        anchors.left: parent.left
        anchors.leftMargin: 28
        anchors.right: parent.right
        anchors.rightMargin: 28
        height: Math.max(startRow.implicitHeight, linkPill.implicitHeight)

        Row {
            id: startRow
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            CollabLockup {
                anchors.verticalCenter: parent.verticalCenter
                compact: true
                name: screen.controller ? screen.controller.gamenetName : ""
                logoSource: screen.controller ? screen.controller.logoUrl : ""
            }
            IconPill {
                objectName: "device-pill"
                anchors.verticalCenter: parent.verticalCenter
                visible: text !== ""
                text: screen.controller ? screen.controller.deviceLabel : ""
                color: Theme.accentDeep
                icon: "desktop_windows"
            }
            SteamStatusChip {
                anchors.verticalCenter: parent.verticalCenter
                notifier: screen.controller ? screen.controller.steamLink : null
                pace: screen.pace
            }
        }
        IconPill {
            id: linkPill
            objectName: "link-pill"
            readonly property bool online: screen.controller ? screen.controller.online : false
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: online ? screen.texts.linkOnline : screen.texts.linkOffline
            color: online ? Theme.success : Theme.warning
            icon: online ? "wifi" : "wifi_off"
        }
    }

    // The main area: its content centred and scaled down as a whole when it does not fit.
    Item {
        id: main
        objectName: "lockMain"
        anchors.fill: parent
        anchors.leftMargin: 32
        anchors.rightMargin: 32
        anchors.topMargin: 78
        anchors.bottomMargin: 28
        // Under the national-ID form the card takes no keys: Tab stays in the form.
        enabled: !(screen.controller && screen.controller.nationalIdPending)
        // What the content keeps clear of, in this item's coordinates: the activity cards, the
        // notice and the featured game's credit.
        readonly property var keepClear: [
            Qt.rect(cards.x - x, cards.y - y, cards.width, cards.height),
            toast.visible ? Qt.rect(toast.x - x, toast.y - y, toast.width, toast.height)
                          : Qt.rect(0, 0, 0, 0),
            Qt.rect(backdrop.creditCorner.x - x, backdrop.creditCorner.y - y,
                    backdrop.creditCorner.width, backdrop.creditCorner.height)
        ]

        Item {
            id: content
            objectName: "lockContent"
            readonly property real gap: 36
            readonly property real line: 1.5
            // Weights 10 and 11 share what the separator leaves.
            readonly property real unit: (width - 2 * gap - line) / 21
            readonly property real formCell: 10 * unit
            readonly property real timeStart: formCell + 2 * gap + line
            readonly property bool mirrored: LayoutMirroring.enabled

            width: screen.wide ? Math.min(main.width, 1240) : 460
            height: screen.wide ? Math.max(formColumn.height, timeColumn.height, 380)
                                : timeColumn.height + 28 + formColumn.height
            // Centred, and scaled down as a whole when it does not fit, around what it keeps
            // clear of.
            readonly property rect fitted: Kit.clearFit(Qt.size(width, height),
                                                        Qt.rect(0, 0, main.width, main.height),
                                                        main.keepClear, 16)
            x: fitted.x + (fitted.width - width) / 2
            y: fitted.y + (fitted.height - height) / 2
            scale: width > 0 ? fitted.width / width : 1

            // Positions from the start edge, mirrored by hand: x is not mirrored by Qt.
            Column {
                id: formColumn
                objectName: "lockFormColumn"
                readonly property real startX: screen.wide ? (content.formCell - width) / 2 : (content.width - width) / 2
                x: content.mirrored ? content.width - startX - width : startX
                y: screen.wide ? (content.height - height) / 2 : timeColumn.height + 28
                width: 440
                spacing: 16

                Rectangle {
                    id: reasonBanner
                    objectName: "lock-reason"
                    visible: reason.text !== ""
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(440, reasonRow.implicitWidth + 32)
                    height: reasonRow.implicitHeight + 20
                    radius: 16
                    antialiasing: true
                    color: Kit.alpha(Theme.warning, 0.2)
                    border.width: 1
                    border.color: Kit.alpha(Theme.warning, 0.7)
                    Row {
                        id: reasonRow
                        anchors.centerIn: parent
                        spacing: 8
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "info"
                            size: 20
                            color: "white"
                        }
                        AppText {
                            id: reason
                            objectName: "lockReasonText"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, 440 - 32 - 28)
                            text: screen.controller ? screen.controller.lockReason : ""
                            size: 13.5
                            weight: 700
                            color: "white"
                            wrapMode: Text.Wrap
                        }
                    }
                }

                Reveal {
                    delay: 420
                    offset: Qt.point(0, 40)
                    width: parent.width
                    GlowRing {
                        objectName: "lock-card"
                        radius: 30
                        period: 8000
                        pace: screen.pace
                        width: 440
                        height: card.height
                        // The card's size, not the reach of its shadow's texture.
                        implicitWidth: 440
                        implicitHeight: card.height
                        // The whole card, its shadow and glow included, is drawn through one
                        // texture that is redrawn only when it changes (typing, focus, a tab
                        // switch): each frame then blends one picture instead of the shadow, the
                        // card's layers and every field and text again. The texture reaches as far
                        // as the shadow does. The phone tab animates its code without end, and a
                        // texture scaled down with the content would blur its text, so both are
                        // drawn directly.
                        Item {
                            id: cardLayer
                            objectName: "lockCardLayer"
                            // The shadow's reach around the card (a 50 px blur 24 px down, a 40 px
                            // glow): three sigmas and a pixel.
                            readonly property real side: 90
                            readonly property real above: 68
                            readonly property real below: 114
                            x: -side
                            y: -above
                            width: card.width + 2 * side
                            height: card.height + above + below
                            layer.enabled: lockForm.tab !== 2 && content.scale === 1
                            GlassPanel {
                                id: card
                                x: cardLayer.side
                                y: cardLayer.above
                                width: 440
                                radius: 30
                                raised: true
                                dense: true
                                solid: Kit.alpha(Theme.background, 0.88)
                                glow: Theme.glow
                                padding: 26

                                Item {
                                    width: card.availableWidth
                                    height: cardBody.height
                                    implicitWidth: cardBody.width
                                    implicitHeight: cardBody.height
                                    Item {
                                        x: -card.leftPadding
                                        y: -card.topPadding
                                        width: parent.width + card.leftPadding + card.rightPadding
                                        height: parent.height + card.topPadding + card.bottomPadding
                                        Column {
                                            id: cardBody
                                            x: card.leftPadding
                                            y: card.topPadding
                                            width: card.availableWidth
                                            spacing: 16

                                            CollabLockup {
                                                anchors.horizontalCenter: parent.horizontalCenter
                                                name: screen.controller ? screen.controller.gamenetName : ""
                                                logoSource: screen.controller ? screen.controller.logoUrl : ""
                                            }
                                            Column {
                                                width: parent.width
                                                spacing: 4
                                                AppText {
                                                    objectName: "lockTitle"
                                                    width: parent.width
                                                    horizontalAlignment: Text.AlignHCenter
                                                    text: screen.texts.title
                                                    size: 22
                                                    weight: 900
                                                    lineFactor: 1.4
                                                }
                                                AppText {
                                                    width: parent.width
                                                    horizontalAlignment: Text.AlignHCenter
                                                    text: screen.texts.subtitle
                                                    size: 13
                                                    color: Theme.textDim
                                                    wrapMode: Text.Wrap
                                                }
                                            }
                                            SlidingTabs {
                                                objectName: "lock-tabs"
                                                width: parent.width
                                                labels: screen.texts.tabs
                                                icons: ["lock", "sms", "qr"]
                                                index: lockForm.tab
                                                onChanged: index => lockForm.selectTab(index)
                                            }

                                            // The three tabs stay built, so typed text and focus survive a switch.
                                            Item {
                                                id: tabContent
                                                width: parent.width
                                                height: lockForm.tab === 0 ? passwordTab.height
                                                        : lockForm.tab === 1 ? (lockForm.codeSent ? codeStep.height : numberStep.height)
                                                        : phonePanel.height

                                                Column {
                                                    id: passwordTab
                                                    objectName: "lockPasswordTab"
                                                    width: parent.width
                                                    spacing: 14
                                                    visible: lockForm.tab === 0
                                                    onVisibleChanged: if (visible) identifierField.input.forceActiveFocus()
                                                    AppField {
                                                        id: identifierField
                                                        objectName: "lock-identifier"
                                                        pace: screen.pace
                                                        caretHost: carets
                                                        width: parent.width
                                                        label: screen.texts.identifier
                                                        icon: "person"
                                                        ltr: true
                                                        autofocus: true
                                                        submits: false
                                                        text: lockForm.identifier
                                                        onTextChanged: lockForm.identifier = text
                                                    }
                                                    AppField {
                                                        objectName: "lock-password"
                                                        pace: screen.pace
                                                        caretHost: carets
                                                        width: parent.width
                                                        label: screen.texts.password
                                                        icon: "key"
                                                        ltr: true
                                                        obscure: true
                                                        text: lockForm.password
                                                        onTextChanged: lockForm.password = text
                                                        onSubmitted: lockForm.submitPassword()
                                                    }
                                                    PrimaryButton {
                                                        objectName: "lock-login"
                                                        width: parent.width
                                                        height: 54
                                                        label: screen.texts.login
                                                        icon: "login"
                                                        loading: screen.controller ? screen.controller.busy : false
                                                        onPressed: lockForm.submitPassword()
                                                    }
                                                }

                                                Column {
                                                    id: numberStep
                                                    objectName: "lockNumberStep"
                                                    width: parent.width
                                                    spacing: 14
                                                    visible: lockForm.tab === 1 && !lockForm.codeSent
                                                    onVisibleChanged: if (visible) phoneField.input.forceActiveFocus()
                                                    AppField {
                                                        id: phoneField
                                                        objectName: "lock-phone"
                                                        pace: screen.pace
                                                        caretHost: carets
                                                        width: parent.width
                                                        label: screen.texts.phone
                                                        icon: "phone"
                                                        ltr: true
                                                        inputMethodHints: Qt.ImhDialableCharactersOnly
                                                        text: lockForm.phone
                                                        onTextChanged: lockForm.phone = text
                                                        onSubmitted: lockForm.sendOtp()
                                                    }
                                                    PrimaryButton {
                                                        objectName: "lock-send"
                                                        width: parent.width
                                                        height: 54
                                                        label: screen.texts.send
                                                        icon: "send"
                                                        loading: lockForm.sending || (screen.controller ? screen.controller.busy : false)
                                                        onPressed: lockForm.sendOtp()
                                                    }
                                                }

                                                Column {
                                                    id: codeStep
                                                    objectName: "lockCodeStep"
                                                    width: parent.width
                                                    spacing: 14
                                                    visible: lockForm.tab === 1 && lockForm.codeSent
                                                    onVisibleChanged: if (visible) otpField.input.forceActiveFocus()
                                                    Item {
                                                        width: parent.width
                                                        height: Math.max(sentLine.height, editPhone.height)
                                                        AppText {
                                                            id: sentLine
                                                            objectName: "lockSentTo"
                                                            anchors.left: parent.left
                                                            anchors.right: editPhone.left
                                                            anchors.rightMargin: 8
                                                            anchors.verticalCenter: parent.verticalCenter
                                                            horizontalAlignment: Text.AlignLeft
                                                            text: lockForm.sentTo
                                                            size: 13
                                                            color: Theme.textDim
                                                            wrapMode: Text.Wrap
                                                        }
                                                        TextButton {
                                                            id: editPhone
                                                            objectName: "edit-phone"
                                                            anchors.right: parent.right
                                                            anchors.verticalCenter: parent.verticalCenter
                                                            label: screen.texts.editPhone
                                                            icon: "edit"
                                                            live: !(screen.controller && screen.controller.busy)
                                                            onTap: lockForm.editPhone()
                                                        }
                                                    }
                                                    // One field for the whole step: its cells survive a tab switch.
                                                    OtpField {
                                                        id: otpField
                                                        objectName: "lock-otp"
                                                        width: parent.width
                                                        length: 5
                                                        autofocus: false
                                                        onChanged: code => lockForm.code = code
                                                        onCompleted: code => { lockForm.code = code; lockForm.verifyOtp() }
                                                        onSubmitted: lockForm.verifyOtp()
                                                        Connections {
                                                            target: lockForm
                                                            function onCodeCleared() { otpField.model.clear() }
                                                        }
                                                    }
                                                    PrimaryButton {
                                                        objectName: "lock-verify"
                                                        width: parent.width
                                                        height: 54
                                                        label: screen.texts.verify
                                                        icon: "verified"
                                                        loading: screen.controller ? screen.controller.busy : false
                                                        onPressed: lockForm.verifyOtp()
                                                    }
                                                    TextButton {
                                                        objectName: "lock-resend"
                                                        anchors.horizontalCenter: parent.horizontalCenter
                                                        label: lockForm.resendLabel
                                                        live: lockForm.countdown <= 0 && !(screen.controller && screen.controller.busy)
                                                        onTap: lockForm.sendOtp()
                                                    }
                                                }

                                                // Built only while shown: the panel polls the cloud for its code.
                                                Loader {
                                                    id: phonePanel
                                                    objectName: "lockPhoneTab"
                                                    width: parent.width
                                                    active: lockForm.tab === 2
                                                    visible: active
                                                    sourceComponent: Component {
                                                        PhoneLoginPanel {}
                                                    }
                                                    onLoaded: item.controller = screen.controller
                                                }
                                            }

                                            Shake {
                                                objectName: "lockErrorShake"
                                                visible: lockForm.errorText !== ""
                                                width: parent.width
                                                trigger: lockForm.errorKey
                                                AppText {
                                                    objectName: "lock-error"
                                                    width: parent.width
                                                    horizontalAlignment: Text.AlignHCenter
                                                    text: lockForm.errorText
                                                    size: 13.5
                                                    weight: 700
                                                    color: Theme.danger
                                                    wrapMode: Text.Wrap
                                                }
                                            }
                                            AppText {
                                                objectName: "lockHint"
                                                width: parent.width
                                                horizontalAlignment: Text.AlignHCenter
                                                text: lockForm.hint
                                                size: 12
                                                color: Theme.textDim
                                                wrapMode: Text.Wrap
                                            }
                                        }
                                    }
                                }
                            }
                        }
                        // The fields' carets, over the card's texture rather than in it.
                        Item {
                            id: carets
                            objectName: "lockCarets"
                            anchors.fill: parent
                        }
                    }
                }
            }

            Rectangle {
                objectName: "lockSeparator"
                visible: screen.wide
                readonly property real startX: content.formCell + content.gap
                x: content.mirrored ? content.width - startX - width : startX
                y: (content.height - height) / 2
                width: content.line
                height: 380
                gradient: Gradient {
                    GradientStop { position: 0; color: Kit.alpha("white", 0) }
                    GradientStop { position: 0.5; color: Kit.alpha("white", 0.35) }
                    GradientStop { position: 1; color: Kit.alpha("white", 0) }
                }
            }

            Column {
                id: timeColumn
                objectName: "lockTimeColumn"
                readonly property real startX: screen.wide ? content.timeStart + (11 * content.unit - width) / 2
                                                           : (content.width - width) / 2
                x: content.mirrored ? content.width - startX - width : startX
                y: screen.wide ? (content.height - height) / 2 : 0
                width: Math.max(greetingBlock.width, clockBlock.width, dateBlock.width, weatherBlock.width)
                spacing: 18

                // Sized by hand: a Pane that starts hidden keeps an empty content size.
                Reveal {
                    id: greetingBlock
                    visible: screen.wide
                    width: greeting.implicitWidth
                    height: greeting.implicitHeight
                    delay: 100
                    anchors.horizontalCenter: parent.horizontalCenter
                    // The greeting and its shadow are kept in one texture: the shadow's blur
                    // is worked out again only when the greeting changes, not every frame.
                    // The texture reaches past the greeting as far as the shadow does.
                    Item {
                        id: greetingLayer
                        objectName: "greetingLayer"
                        readonly property real reach: 12
                        x: -reach
                        y: -reach
                        width: greeting.implicitWidth + 2 * reach
                        height: greeting.implicitHeight + 2 * reach
                        layer.enabled: true
                        Column {
                            id: greeting
                            objectName: "greeting"
                            x: greetingLayer.reach
                            y: greetingLayer.reach
                            spacing: 2
                            layer.enabled: true
                            layer.effect: DropShadow {
                                radius: 10
                                samples: 21
                                color: Qt.rgba(0, 0, 0, 0.6)
                            }
                            Row {
                                anchors.horizontalCenter: parent.horizontalCenter
                                spacing: 10
                                Icon {
                                    objectName: "greetingIcon"
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: lockForm.greetingIcon
                                    size: 30
                                    color: Theme.accentDeep
                                }
                                AppText {
                                    objectName: "greetingText"
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: lockForm.greeting
                                    size: 28
                                    weight: 900
                                    lineFactor: 1.4
                                    color: "white"
                                }
                            }
                            AppText {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: screen.texts.ready
                                size: 15
                                weight: 600
                                color: Kit.alpha("white", 0.72)
                            }
                        }
                    }
                }
                Reveal {
                    id: clockBlock
                    offset: Qt.point(0, 30)
                    anchors.horizontalCenter: parent.horizontalCenter
                    AnimatedClock {
                        objectName: "lockClock"
                        time: lockForm.now
                        size: screen.wide ? 150 : 112
                        pace: screen.pace
                    }
                }
                Reveal {
                    id: dateBlock
                    delay: screen.wide ? 260 : 220
                    anchors.horizontalCenter: parent.horizontalCenter
                    DateCard {
                        objectName: "lockDate"
                        time: lockForm.now
                        pace: screen.pace
                    }
                }
                Reveal {
                    id: weatherBlock
                    visible: lockForm.hasWeather
                    width: weatherCard.implicitWidth
                    height: weatherCard.implicitHeight
                    delay: screen.wide ? 420 : 360
                    anchors.horizontalCenter: parent.horizontalCenter
                    WeatherCard {
                        id: weatherCard
                        objectName: "weatherCard"
                        width: 400
                        face: lockForm.weather
                        pace: screen.pace
                    }
                }
            }
        }
    }

    // Activity cards at the bottom of the start edge.
    Column {
        id: cards
        objectName: "lockCards"
        anchors.left: parent.left
        anchors.leftMargin: 26
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 26
        spacing: 12
        GameTransferCard {
            visible: screen.controller !== null && screen.controller.copyGameName !== ""
                     && screen.controller.copyProgress !== undefined
            gameName: screen.controller ? screen.controller.copyGameName : ""
            sourceName: screen.controller && screen.controller.copySourceName !== ""
                        ? screen.controller.copySourceName : screen.texts.otherPc
            deviceName: screen.controller ? screen.controller.deviceName : ""
            progress: screen.controller ? screen.controller.copyProgress : undefined
        }
        UpdateProgressCard {
            visible: screen.controller !== null && screen.controller.updateProgress !== undefined
            progress: screen.controller ? screen.controller.updateProgress : undefined
        }
    }

    // The controller's short notice.
    Item {
        id: toast
        objectName: "lock-toast"
        readonly property string text: screen.controller ? screen.controller.toast : ""
        visible: text !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        y: 70
        width: toastText.implicitWidth + 44
        height: toastText.implicitHeight + 22
        SoftShadow {
            anchors.fill: parent
            radius: 18
            shadows: [Kit.shadow(Kit.alpha(Theme.accent, 0.5), 0, 6, 26)]
        }
        Rectangle {
            anchors.fill: parent
            radius: 18
            antialiasing: true
            color: Theme.accent
        }
        AppText {
            id: toastText
            objectName: "lockToastText"
            anchors.centerIn: parent
            text: parent.text
            size: 14.5
            weight: 800
            color: Theme.onAccent
        }
    }

    // Over everything else: the form covers the screen until the number is given.
    Loader {
        objectName: "lockNationalId"
        anchors.fill: parent
        active: screen.controller ? screen.controller.nationalIdPending : false
        sourceComponent: Component {
            NationalIdOverlay {}
        }
        onLoaded: item.controller = screen.controller
    }
}
