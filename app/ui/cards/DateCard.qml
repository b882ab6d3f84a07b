import QtQuick
import Quillarene

// Today in the Jalali calendar: the day on an accent tile, the weekday, the month and year,
// and the Gregorian date, on a card whose border is a slowly turning gradient. The card slides
// in once, when it is first shown; the owner passes the current time as it goes on.
Item {
    id: card
    property date time: new Date()
    readonly property DateFace face: face
    // The border's turn, 0..1 (tests may set it).
    property real turn: spin.value
    // The backdrop's clock, when the card stands over a scene backdrop: the border turns in
    // its frames.
    property SceneClock pace: null
    // The entrance, each under its own curve.
    property real fade: 0
    property real lift: 0
    // The lines' colour: white on the dark theme's card; the light theme's text colour on the
    // light theme's pale card, where white would vanish.
    readonly property color ink: Theme.isDark ? "white" : Theme.text

    implicitWidth: ring.width
    implicitHeight: ring.height
    opacity: fade
    transform: [
        Scale {
            origin.x: card.width / 2
            origin.y: card.height / 2
            xScale: 0.94 + 0.06 * card.lift
            yScale: 0.94 + 0.06 * card.lift
        },
        Translate {
            y: (1 - card.lift) * 18
        }
    ]

    DateFace {
        id: face
        time: card.time
    }
    Loop {
        id: spin
        duration: 7000
        pace: card.pace
    }
    ParallelAnimation {
        objectName: "dateEntrance"
        running: true
        NumberAnimation {
            target: card
            property: "fade"
            from: 0
            to: 1
            duration: 900
            easing.type: Easing.Bezier
            easing.bezierCurve: Kit.easeOut
        }
        NumberAnimation {
            target: card
            property: "lift"
            from: 0
            to: 1
            duration: 900
            easing.type: Easing.Bezier
            easing.bezierCurve: Kit.easeOutBack
        }
    }

    SoftShadow {
        anchors.fill: ring
        radius: 28
        shadows: [Kit.shadow(Kit.alpha(Theme.accent, 0.28), 0, 0, 26), Kit.shadow(Kit.alpha("black", 0.3), 0, 0, 20)]
    }
    ShaderEffect {
        id: ring
        objectName: "dateBorder"
        width: body.width + 3.2
        height: body.height + 3.2
        property vector4d c0: Qt.vector4d(1, 1, 1, 0.12)
        property vector4d c1: Qt.vector4d(Theme.accentDeep.r, Theme.accentDeep.g, Theme.accentDeep.b, 0.95)
        property vector4d c2: c0
        property vector4d c3: Qt.vector4d(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.7)
        property vector4d c4: c0
        property vector4d stops: Qt.vector4d(0.18, 0.5, 0.72, 1)
        property size box: Qt.size(width, height)
        property real radius: 28
        property real angle: card.turn * 2 * Math.PI
        fragmentShader: "qrc:/shaders/sweep_border.frag.qsb"
    }
    Rectangle {
        id: body
        objectName: "dateBody"
        x: 1.6
        y: 1.6
        width: row.implicitWidth + 10 + 22
        height: row.implicitHeight + 20
        radius: 26.4
        antialiasing: true
        color: Kit.alpha(Theme.background, 0.78)

        Row {
            id: row
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 14

            Item {
                id: tile
                objectName: "dayTile"
                width: 62
                height: 62
                SoftShadow {
                    anchors.fill: parent
                    radius: 19
                    shadows: [Kit.shadow(Kit.alpha(Theme.accent, 0.5), 0, 0, 18)]
                }
                // Mirrored, the box's top-right to bottom-left gradient runs top left to bottom right.
                GradientBox {
                    anchors.fill: parent
                    radius: 19
                    startColor: Theme.accent
                    endColor: Theme.accentDeep
                    transform: Scale {
                        origin.x: 31
                        xScale: -1
                    }
                }
                AppText {
                    objectName: "dayOut"
                    anchors.centerIn: parent
                    visible: face.tile.switching
                    opacity: face.tile.outgoing
                    scale: 0.7 + 0.3 * face.tile.outgoing
                    text: face.tile.previous
                    size: 30
                    weight: 900
                    lineFactor: 1.0
                    color: Theme.onAccent
                }
                AppText {
                    objectName: "dayIn"
                    anchors.centerIn: parent
                    opacity: face.tile.incoming
                    scale: 0.7 + 0.3 * face.tile.incoming
                    text: face.tile.current
                    size: 30
                    weight: 900
                    lineFactor: 1.0
                    color: Theme.onAccent
                }
            }

            Column {
                anchors.verticalCenter: parent.verticalCenter
                AppText {
                    objectName: "weekday"
                    anchors.left: parent.left
                    text: face.weekday
                    size: 17
                    weight: 800
                    lineFactor: 1.3
                    color: card.ink
                }
                AppText {
                    objectName: "monthLine"
                    anchors.left: parent.left
                    text: face.monthLine
                    size: 14
                    weight: 600
                    lineFactor: 1.5
                    color: Kit.alpha(card.ink, 0.82)
                }
                AppText {
                    objectName: "gregorianLine"
                    anchors.left: parent.left
                    text: face.gregorianLine
                    ltr: true
                    size: 11.5
                    weight: 600
                    lineFactor: 1.4
                    color: Kit.alpha(card.ink, 0.5)
                }
            }
        }
    }
}
