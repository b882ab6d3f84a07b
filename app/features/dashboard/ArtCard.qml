pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quillarene

// A card over the featured games' art, which moves three games on every 45 s.
Item {
    required property DashboardForm form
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
            AppToolTip {
                id: creditHoverTip
                visible: creditHover.hovered
                delay: 300
                text: card.game.notice ?? ""
                ltr: true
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
