import QtQuick
import Quillarene

// The outdoor weather the hub pushed: the animated glyph, the temperature and condition, the
// details line and the one-liner, tinted amber by day and light blue by night. `face` is
// WeatherFace::of(info, time); the card draws whatever it is given.
Item {
    id: card
    property weatherFace face
    readonly property color tint: face.tint
    readonly property real boxWidth: Math.min(width, 400)
    // The card's fill is dark in either theme: its texts keep the dark theme's light colours,
    // where the light theme's dark text would vanish.
    readonly property color ink: Theme.isDark ? Theme.text : "white"
    readonly property color inkDim: Theme.isDark ? Theme.textDim : Kit.alpha("white", 0.72)
    // The backdrop's clock, when the card stands over a scene backdrop: the glyph moves in its
    // frames.
    property SceneClock pace: null

    implicitWidth: 400
    implicitHeight: content.implicitHeight + 24

    // The phase runs 0..40 s and starts again; it rests at 0 in lite mode.
    Loop {
        id: spin
        duration: 40000
        pace: card.pace
    }

    Item {
        id: box
        objectName: "weatherBox"
        anchors.left: parent.left
        width: card.boxWidth
        height: parent.height

        SoftShadow {
            anchors.fill: parent
            radius: 26
            shadows: [Kit.shadow(Kit.alpha(card.tint, 0.18), 0, 0, 24)]
        }
        GradientBox {
            objectName: "weatherFill"
            anchors.fill: parent
            radius: 26
            // Black at 0.32 mixed 12 % toward the tint, channel by channel.
            startColor: Qt.rgba(card.tint.r * 0.12, card.tint.g * 0.12, card.tint.b * 0.12,
                                0.32 + 0.68 * 0.12)
            endColor: Qt.rgba(0, 0, 0, 0.42)
            borderColor: Kit.alpha(card.tint, 0.4)
            borderWidth: 1.2
        }

        // The padding is 16 left and 18 right whatever the reading direction.
        Column {
            id: content
            x: 16
            y: 12
            width: box.width - 34
            spacing: 6

            Row {
                id: top
                width: parent.width
                spacing: 10

                Item {
                    objectName: "weatherGlyphBox"
                    width: 72
                    height: 72
                    WeatherGlyph {
                        objectName: "weatherGlyph"
                        anchors.fill: parent
                        anchors.margins: -bleed
                        bleed: 16
                        kind: card.face.kind
                        isDay: card.face.isDay
                        phase: spin.value * 40
                    }
                }
                Column {
                    id: texts
                    width: top.width - 82

                    // The temperature row shrinks as a whole when it is wider than the column.
                    Item {
                        id: fit
                        readonly property real factor: Math.min(1, width / Math.max(1, line.implicitWidth))
                        width: parent.width
                        height: Math.max(temperature.height, condition.y + condition.height) * factor

                        Row {
                            id: line
                            objectName: "weatherTemperatureRow"
                            anchors.left: parent.left
                            spacing: 8
                            scale: fit.factor
                            transformOrigin: LayoutMirroring.enabled ? Item.TopRight : Item.TopLeft

                            AppText {
                                id: temperature
                                objectName: "weatherTemperature"
                                // A leading LRM keeps a minus sign on the left of the digits.
                                text: "\u200e" + card.face.temperature
                                textFormat: Text.PlainText
                                size: 36
                                weight: 900
                                lineFactor: 1.05
                                color: card.ink
                            }
                            AppText {
                                id: condition
                                objectName: "weatherCondition"
                                y: temperature.baselineOffset - baselineOffset
                                text: card.face.condition
                                textFormat: Text.PlainText
                                size: 16
                                weight: 800
                                lineFactor: 1.3
                                color: card.ink
                                wrapMode: Text.NoWrap
                                maximumLineCount: 1
                            }
                        }
                    }
                    AppText {
                        objectName: "weatherDetails"
                        visible: card.face.details !== ""
                        width: parent.width
                        text: card.face.details
                        textFormat: Text.PlainText
                        size: 12
                        weight: 600
                        lineFactor: 1.4
                        color: card.inkDim
                        horizontalAlignment: Text.AlignLeft
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                }
            }
            AppText {
                objectName: "weatherTagline"
                width: parent.width
                text: card.face.tagline
                textFormat: Text.PlainText
                size: 13.5
                weight: 700
                lineFactor: 1.7
                color: "#FDE68A"
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
        }
    }
}
