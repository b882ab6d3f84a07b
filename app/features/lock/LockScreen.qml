import QtQuick
import Quillarene

// The lock screen: the living backdrop, the top bar, the sign-in card beside the time blocks
// (one column when narrow), the national-ID overlay, the activity cards and the notice.
// The state lives in the LockForm; this file only lays it out.
Item {
    id: screen
    required property AgentController controller
    required property GameArtLibrary artLibrary

    readonly property LockForm form: lockForm
    readonly property bool wide: layout.wide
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

    LivingBackdrop {
        id: backdrop
        objectName: "lockBackdrop"
        anchors.fill: parent
        library: screen.artLibrary as ArtSlideSource
        interval: 18000
        creditShown: layout.creditShown
    }

    // What goes where in the main area, and what gives way when room runs out.
    LockLayout {
        id: layout
        area: Qt.size(main.width, main.height)
        content: Qt.size(content.width, content.height)
        // Both cells of the row at their weights hold their columns.
        narrowestRow: Math.max(formColumn.width * 21 / 10, timeColumn.width * 21 / 11)
                      + 2 * content.gap + content.line
        form: Qt.rect(formColumn.x, formColumn.y, formColumn.width, formColumn.height)
        compactSaving: cardBody.compactSaving + 2 * (card.fullPadding - card.compactPadding)
        notice: toast.visible ? Qt.rect(toast.x - main.x, toast.y - main.y, toast.width, toast.height)
                              : Qt.rect(0, 0, 0, 0)
        cards: Qt.rect(cards.x - main.x, cards.y - main.y, cards.width, cards.height)
        credit: Qt.rect(backdrop.creditCorner.x - main.x, backdrop.creditCorner.y - main.y,
                        backdrop.creditCorner.width, backdrop.creditCorner.height)
    }

    // Top bar: lockup, device pill and Steam chip at the start, the link pill at the end.
    LockTopBar {
        anchors.top: parent.top
        anchors.topMargin: 22
        anchors.left: parent.left
        anchors.leftMargin: 28
        anchors.right: parent.right
        anchors.rightMargin: 28
        controller: screen.controller
        pace: screen.pace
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

            width: screen.wide ? layout.rowWidth : 460
            height: screen.wide ? Math.max(formColumn.height, timeColumn.height, 380)
                                : timeColumn.height + 28 + formColumn.height
            // Centred, and scaled down as a whole when it does not fit, around what it keeps
            // clear of.
            x: layout.fitted.x + (layout.fitted.width - width) / 2
            y: layout.fitted.y + (layout.fitted.height - height) / 2
            scale: layout.scale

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
                    // Over the light theme's veiled backdrop neither white nor dark text reads
                    // on the bare tint: there the tint lies on the page colour, as the card's
                    // glass does, and the text takes the theme's text colour.
                    readonly property color ink: Theme.isDark ? "white" : Theme.text
                    color: Theme.isDark ? Kit.alpha(Theme.warning, 0.2)
                                        : Qt.tint(Kit.alpha(Theme.background, 0.88), Kit.alpha(Theme.warning, 0.2))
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
                            color: reasonBanner.ink
                        }
                        AppText {
                            id: reason
                            objectName: "lockReasonText"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, 440 - 32 - 28)
                            text: screen.controller ? screen.controller.lockReason : ""
                            size: 13.5
                            weight: 700
                            color: reasonBanner.ink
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
                            layer.enabled: lockForm.tab !== LockForm.PhoneTab && content.scale === 1
                            GlassPanel {
                                id: card
                                readonly property real fullPadding: 26
                                readonly property real compactPadding: 18
                                x: cardLayer.side
                                y: cardLayer.above
                                width: 440
                                radius: 30
                                raised: true
                                dense: true
                                solid: Kit.alpha(Theme.background, 0.88)
                                glow: Theme.glow
                                padding: layout.compact ? compactPadding : fullPadding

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
                                        LockSignInCard {
                                            id: cardBody
                                            x: card.leftPadding
                                            y: card.topPadding
                                            width: card.availableWidth
                                            form: lockForm
                                            compact: layout.compact
                                            controller: screen.controller
                                            pace: screen.pace
                                            caretHost: carets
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
                visible: screen.wide && layout.timeShown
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

            LockTimeColumn {
                id: timeColumn
                readonly property real startX: screen.wide ? content.timeStart + (11 * content.unit - width) / 2
                                                           : (content.width - width) / 2
                x: content.mirrored ? content.width - startX - width : startX
                y: screen.wide ? (content.height - height) / 2 : 0
                form: lockForm
                wide: screen.wide
                // Out of the way where the form needs the room.
                visible: layout.timeShown
                pace: screen.pace
            }
        }
    }

    // Activity cards at the bottom of the start edge.
    LockActivityCards {
        id: cards
        visible: layout.cardsShown
        anchors.left: parent.left
        anchors.leftMargin: 26
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 26
        controller: screen.controller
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
