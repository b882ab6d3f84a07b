pragma ComponentBehavior: Bound

import QtQuick
import Quillarene

// The news slider: each slide's background cross-fades in, its text rises in.
Item {
    required property DashboardForm form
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
                text: DashboardText.newsLabel
                size: 12.5
                weight: 800
                // The light theme's slide is pale where the label stands: its text colour there.
                color: Kit.alpha(Theme.isDark ? "white" : Theme.text, 0.85)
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
