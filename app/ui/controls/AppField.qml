pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Quillarene

// A labelled single-line field in a glass box with a leading icon; in password mode it hides
// the text and offers a show/hide button. Focus turns label, icon and border to the accent.
Column {
    id: field
    property string label
    property alias text: input.text
    property string icon
    property bool obscure: false
    property bool ltr: false
    property int inputMethodHints: Qt.ImhNone
    property bool digitsOnly: false
    property int maxLength: 32767
    property bool autofocus: false
    property bool reveal: false
    // The backdrop's clock, when the field stands over a scene backdrop: the caret's blink
    // then shows in its frames and asks for none of its own.
    property SceneClock pace: null
    // Where the caret is drawn instead, when the field lies inside a layer's texture: a caret
    // blinking in there would redraw the texture and ask for a frame of its own twice a second.
    // The host must not be inside the layer; the field's place in it is taken up on each flip.
    property Item caretHost: null
    // Enter sends the form from its last field; from an earlier one it moves to the next.
    property bool submits: true
    signal submitted(string text)

    readonly property bool focused: input.activeFocus
    readonly property bool hovered: hover.hovered
    readonly property alias input: input

    width: 320
    spacing: 7

    Component.onCompleted: if (autofocus) input.forceActiveFocus()

    // The caret's blink: lit, then dark, half a second each. A timer rather than an animation:
    // a running animation keeps the window drawing at the display's rate.
    QtObject {
        id: caretState
        property real blink: 1
        // The blink as drawn: on a pace clock it is taken over on the clock's frames, so the
        // timer's flips draw no frame of their own.
        property real shown: 1
        // Counts the flips drawn: a hosted caret takes up the field's place on each.
        property int flips: 0
        // An idle kiosk draws no frames: the caret then stands lit.
        readonly property real opacity: IdleGate.idle ? 1 : (field.pace ? shown : blink)
        onOpacityChanged: flips++
    }
    Connections {
        target: field.pace
        function onTicked() { caretState.shown = caretState.blink }
    }
    Timer {
        interval: 500
        repeat: true
        running: input.cursorVisible && !IdleGate.idle
        onRunningChanged: caretState.blink = 1
        onTriggered: caretState.blink = 1 - caretState.blink
    }
    Rectangle {
        id: hostedCaret
        objectName: "fieldHostedCaret"
        readonly property rect at: {
            caretState.flips;
            return field.caretHost ? field.caretHost.mapFromItem(input, input.cursorRectangle)
                                   : Qt.rect(0, 0, 0, 0);
        }
        parent: field.caretHost
        visible: field.caretHost !== null && input.cursorVisible && input.visible
        x: at.x
        y: at.y
        width: 1.8
        height: at.height
        color: Theme.accent
        opacity: caretState.opacity
    }

    AppText {
        objectName: "fieldLabel"
        width: field.width
        horizontalAlignment: Text.AlignLeft  // the start edge once mirrored
        text: field.label
        size: 12.5
        weight: 600
        color: field.focused ? Theme.accent : Theme.textDim
        Behavior on color { ColorAnimation { duration: 180 } }
    }

    Item {
        id: boxArea
        width: field.width
        height: 52
        HoverHandler { id: hover }

        SoftShadow {
            anchors.fill: parent
            radius: 16
            property real glowAlpha: field.focused ? 0.22 : 0
            Behavior on glowAlpha { NumberAnimation { duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: Kit.easeOutCubic } }
            shadows: [Kit.shadow(Kit.alpha(Theme.accent, glowAlpha), 0, 0, 22, -2)]
        }
        Rectangle {
            id: box
            objectName: "fieldBox"
            anchors.fill: parent
            radius: 16
            antialiasing: true
            color: field.focused ? Theme.glassStrong : Theme.glass
            border.color: field.focused ? Theme.accent : (field.hovered ? Kit.alpha(Theme.accent, 0.35) : Theme.stroke)
            border.width: field.focused ? 1.6 : 1
            Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: Kit.easeOutCubic } }
            Behavior on border.color { ColorAnimation { duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: Kit.easeOutCubic } }
            Behavior on border.width { NumberAnimation { duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: Kit.easeOutCubic } }
        }

        Item {
            id: iconSlot
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            Glyph {
                anchors.fill: parent
                name: field.icon
                color: Theme.textDim
                opacity: field.focused ? 0 : 1
                Behavior on opacity { NumberAnimation { duration: 200 } }
            }
            Glyph {
                anchors.fill: parent
                name: field.icon
                color: Theme.accent
                opacity: field.focused ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 200 } }
            }
        }

        Item {
            id: inputSlot
            anchors.left: iconSlot.right
            anchors.right: eye.visible ? eye.left : parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            TextInput {
                id: input
                objectName: "fieldInput"
                // The slot follows the page's direction; the text runs by the field's own.
                LayoutMirroring.enabled: false
                anchors.fill: parent
                leftPadding: 14
                rightPadding: 14
                topPadding: 16
                bottomPadding: 16
                verticalAlignment: TextInput.AlignVCenter
                horizontalAlignment: field.ltr ? TextInput.AlignLeft : TextInput.AlignRight
                clip: true
                font: Kit.font(15, 500)
                color: Theme.text
                selectionColor: Kit.alpha(Theme.accent, 0.3)
                selectedTextColor: Theme.text
                echoMode: field.obscure && !field.reveal ? TextInput.Password : TextInput.Normal
                passwordCharacter: "\u2022"
                passwordMaskDelay: 0
                maximumLength: field.maxLength
                inputMethodHints: field.inputMethodHints
                selectByMouse: true
                activeFocusOnTab: true
                // A field hidden with its tab or step gives the keys back.
                onVisibleChanged: if (!input.visible && input.activeFocus) input.focus = false
                onTextEdited: if (field.digitsOnly) text = Fa.digitsOnly(text)
                onAccepted: {
                    if (field.submits)
                        field.submitted(text);
                    else
                        input.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason);
                }
                cursorDelegate: Rectangle {
                    readonly property real blink: caretState.blink
                    width: 1.8
                    color: Theme.accent
                    visible: input.cursorVisible
                    // A hosted caret leaves this one dark for good.
                    opacity: field.caretHost ? 0 : caretState.opacity
                }
            }
        }

        Item {
            id: eye
            objectName: "fieldEye"
            visible: field.obscure
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            Glyph {
                anchors.centerIn: parent
                width: 20
                height: 20
                name: "eyeOff"
                color: Theme.textDim
                scale: field.reveal ? 1 : 0
                Behavior on scale { NumberAnimation { duration: 180 } }
            }
            Glyph {
                anchors.centerIn: parent
                width: 20
                height: 20
                name: "eye"
                color: Theme.textDim
                scale: field.reveal ? 0 : 1
                Behavior on scale { NumberAnimation { duration: 180 } }
            }
            MouseArea {
                id: eyeArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: field.reveal = !field.reveal
            }
            AppToolTip {
                id: tip
                objectName: "fieldEyeTip"
                visible: eyeArea.containsMouse
                text: field.reveal ? KitText.passwordHide : KitText.passwordShow
            }
        }
    }
}
