import QtQuick
import Quillarene

// What the PC's Steam client is doing, in the top bars: a tinted chip with the state's glyph,
// the title and, when there is one, the detail line.
Item {
    id: chip
    property SteamLinkNotifier notifier
    // A screen over a scene backdrop hands in the backdrop's clock: the glyph then moves in its
    // frames.
    property SceneClock pace: null

    readonly property int linkState: notifier !== null ? notifier.value.state : 0
    readonly property string title: notifier !== null ? notifier.value.title : ""
    readonly property string detail: notifier !== null ? notifier.value.detail : ""
    readonly property color tone: Theme.steamColor(linkState)
    readonly property real maxTextWidth: 260
    // The dark theme's white; the light theme's text colour, where white would vanish on the
    // pale tint.
    readonly property color ink: Theme.isDark ? "white" : Theme.text

    objectName: "steam-chip"
    implicitWidth: box.width
    implicitHeight: box.height

    // Each new value refreshes the glyph, which is when it takes up a change of lite mode.
    Connections {
        target: chip.notifier
        function onChanged() { glyph.refresh() }
    }

    Rectangle {
        id: box
        objectName: "steam-chip-box"
        width: 8 + 30 + 8 + texts.width + 14
        height: Math.max(30, texts.height) + 10
        radius: 22
        antialiasing: true
        color: Kit.alpha(chip.tone, 0.16)
        border.width: 1
        border.color: Kit.alpha(chip.tone, 0.55)
        Behavior on width { NumberAnimation { duration: 400; easing.type: Easing.Bezier; easing.bezierCurve: Kit.easeOutCubic } }
        Behavior on height { NumberAnimation { duration: 400; easing.type: Easing.Bezier; easing.bezierCurve: Kit.easeOutCubic } }
        Behavior on color { ColorAnimation { duration: 400; easing.type: Easing.Bezier; easing.bezierCurve: Kit.easeOutCubic } }
        Behavior on border.color { ColorAnimation { duration: 400; easing.type: Easing.Bezier; easing.bezierCurve: Kit.easeOutCubic } }

        SteamGlyph {
            id: glyph
            objectName: "steam-glyph"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 30
            height: 30
            linkState: chip.linkState
            color: chip.tone
            pace: chip.pace
        }

        Column {
            id: texts
            anchors.left: glyph.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: Math.ceil(Math.min(chip.maxTextWidth, Math.max(titleMetrics.advanceWidth, chip.detail !== "" ? detailMetrics.advanceWidth : 0)))

            TextMetrics {
                id: titleMetrics
                font: Kit.font(13, 800)
                text: chip.title
            }
            TextMetrics {
                id: detailMetrics
                font: Kit.font(11.5, 600)
                text: chip.detail
            }
            CrossFade {
                id: titleFade
                objectName: "steam-title"
                width: texts.width
                height: 13 * Kit.lineHeight
                duration: 300
                slide: ({"key": chip.title, "title": chip.title})
                delegate: AppText {
                    id: titleText
                    property var slide
                    objectName: "steam-title-text"
                    text: titleText.slide ? titleText.slide.title : ""
                    size: 13
                    weight: 800
                    color: Theme.isDark ? "white" : Theme.text
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            AppText {
                id: detailLine
                objectName: "steam-detail"
                visible: chip.detail !== ""
                width: texts.width
                // Laid out left to right (an account name, or a count).
                text: "\u200E" + chip.detail
                size: 11.5
                weight: 600
                color: Kit.alpha(chip.ink, 0.7)
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
