import QtQuick
import Quillarene

// The centre of the game transfer card: the source node, the lane the packets travel and the
// destination node with its ring and, at the end, a check, an exclamation mark or a cross.
// Every colour, text and the font family come from the caller; only the reading direction is
// read from the surroundings.
Item {
    id: flow
    property string fromLabel
    property string toLabel
    property int phase: FlowLane.Waiting
    // The copied fraction; 0 stands for "not known" (both draw no progress).
    property real progress: 0
    property color accent: Theme.accent
    property color accentDeep: Theme.accentDeep
    property color success: Theme.success
    property color danger: Theme.danger
    property color warning: Theme.warning
    property color textDim: Theme.textDim
    property color text: Theme.text
    property color stroke: Theme.stroke
    property string percentText
    property string fontFamily: "Vazirmatn"

    readonly property bool moving: phase === FlowLane.Waiting || phase === FlowLane.Active
    readonly property color phaseColor: phase === FlowLane.Waiting ? warning
                                      : phase === FlowLane.Active ? accent
                                      : phase === FlowLane.Done ? success
                                      : phase === FlowLane.Failed ? danger : textDim
    readonly property real frac: phase === FlowLane.Done ? 1 : Math.max(0, progress)
    readonly property real tick: pulse.value

    implicitWidth: 420
    implicitHeight: row.implicitHeight

    // The flow repeats only while waiting or active; it stops where it is in the final phases.
    Loop {
        id: pulse
        duration: 2400
        // Hidden, it rests: a running loop keeps the window drawing.
        enabled: flow.moving && flow.visible
    }

    onPhaseChanged: if (phase === FlowLane.Failed) shake.restart()
    onFracChanged: refill()
    Component.onCompleted: refill()

    // The ring moves towards frac from what it shows now (from 0 on the first build).
    function refill() {
        ringFill.to = frac
        ringFill.restart()
    }

    NumberAnimation {
        id: ringFill
        target: ring
        property: "value"
        duration: 700
        easing.type: Easing.Bezier
        easing.bezierCurve: Kit.easeOutCubic
    }

    // A 44 x 44 node box whose shadow breathes with `g` (0..1).
    component NodeBox: Item {
        property color tone
        property real g
        width: 44
        height: 44
        // The breathing glow stays around the node: through the node's light fill it would
        // wash out the glyph inside.
        SoftShadow {
            anchors.fill: parent
            radius: 14.08
            outsideOnly: true
            shadows: [Kit.shadow(Kit.alpha(parent.tone, 0.18 + 0.3 * parent.g), 0, 0, 10 + 16 * parent.g)]
        }
        GradientBox {
            anchors.fill: parent
            radius: 14.08
            startColor: Kit.alpha(parent.tone, 0.34)
            endColor: Kit.alpha(parent.tone, 0.1)
            borderColor: Kit.alpha(parent.tone, 0.6)
            borderWidth: 1.2
        }
    }

    component NodeLabel: Text {
        width: 80
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        font.pixelSize: 11
        font.weight: 800
        lineHeightMode: Text.FixedHeight
        lineHeight: 11 * 1.3
    }

    Row {
        id: row
        width: parent.width

        Column {
            objectName: "transferSource"
            width: 80
            spacing: 6
            NodeBox {
                objectName: "transferSourceBox"
                anchors.horizontalCenter: parent.horizontalCenter
                tone: flow.accentDeep
                g: flow.moving ? 0.5 + 0.5 * Math.sin(2 * Math.PI * flow.tick) : 0
                Icon {
                    anchors.centerIn: parent
                    name: "desktop_windows"
                    size: 20.24
                    color: flow.text
                }
            }
            NodeLabel {
                objectName: "transferFromLabel"
                text: Kit.directed(flow.fromLabel)
                font.family: flow.fontFamily
                color: flow.text
            }
        }

        FlowLane {
            id: lane
            objectName: "transferLane"
            width: Math.max(0, row.width - 160)
            height: 44
            t: flow.tick
            progress: flow.frac
            phase: flow.phase
            rtl: LayoutMirroring.enabled
            phaseColor: flow.phaseColor
            packetColor: flow.phase === FlowLane.Active ? flow.accentDeep : flow.phaseColor
            trackColor: flow.stroke
        }

        Column {
            id: destination
            objectName: "transferDestination"
            property real shakeValue: 0
            width: 80
            spacing: 6
            // Three swings of at most 7 units, dying out.
            transform: Translate {
                x: Math.sin(6 * Math.PI * destination.shakeValue) * 7 * (1 - destination.shakeValue)
            }

            NumberAnimation {
                id: shake
                target: destination
                property: "shakeValue"
                from: 0
                to: 1
                duration: 520
            }

            NodeBox {
                objectName: "transferDestinationBox"
                anchors.horizontalCenter: parent.horizontalCenter
                tone: flow.phaseColor
                g: flow.moving ? 0.5 + 0.5 * Math.sin(2 * Math.PI * flow.tick + Math.PI) : 0

                TransferRing {
                    id: ring
                    objectName: "transferRing"
                    anchors.fill: parent
                    anchors.margins: 2.5
                    color: flow.phaseColor
                    track: flow.stroke
                }
                Icon {
                    id: check
                    objectName: "transferCheck"
                    anchors.centerIn: parent
                    visible: flow.phase === FlowLane.Done
                    name: "check"
                    size: 26.4
                    color: flow.success
                    scale: 0
                    onVisibleChanged: if (visible) grow.restart()
                    Component.onCompleted: if (visible) grow.restart()
                    NumberAnimation {
                        id: grow
                        target: check
                        property: "scale"
                        from: 0
                        to: 1
                        duration: 620
                        easing.type: Easing.OutElastic
                        easing.amplitude: 1
                        easing.period: 0.4
                    }
                }
                Icon {
                    objectName: "transferFailed"
                    anchors.centerIn: parent
                    visible: flow.phase === FlowLane.Failed
                    name: "priority_high"
                    size: 24.2
                    color: flow.danger
                }
                Icon {
                    objectName: "transferCancelled"
                    anchors.centerIn: parent
                    visible: flow.phase === FlowLane.Cancelled
                    name: "close"
                    size: 22
                    color: flow.textDim
                }
                Icon {
                    objectName: "transferWaitingIcon"
                    anchors.centerIn: parent
                    visible: flow.moving && flow.percentText === ""
                    name: "downloading"
                    size: 20.24
                    color: flow.text
                }
                Text {
                    objectName: "transferPercent"
                    anchors.centerIn: parent
                    visible: flow.moving && flow.percentText !== ""
                    text: flow.percentText
                    textFormat: Text.PlainText
                    font.family: flow.fontFamily
                    font.pixelSize: 11
                    font.weight: 900
                    lineHeightMode: Text.FixedHeight
                    lineHeight: 11 * 1.1
                    color: flow.text
                }
            }
            NodeLabel {
                objectName: "transferToLabel"
                text: Kit.directed(flow.toLabel)
                font.family: flow.fontFamily
                color: flow.text
            }
        }
    }
}
