pragma ComponentBehavior: Bound

import QtQuick
import Quillarene

// The one-time-code entry: five cells showing Persian digits, fed by an invisible input that
// keeps only digits (any script, stored Latin). The cells always run left to right.
Item {
    id: field
    property int length: 5
    property bool autofocus: true
    readonly property string code: otp.text
    readonly property alias model: otp
    readonly property alias input: input
    signal changed(string code)
    signal completed(string code)
    // Enter in the cells.
    signal submitted(string code)

    implicitWidth: length * 54 + (length - 1) * 12
    implicitHeight: 62

    Component.onCompleted: if (autofocus) input.forceActiveFocus()

    OtpCode {
        id: otp
        length: field.length
        focused: input.activeFocus
        onEdited: code => field.changed(code)
        onCompleted: code => field.completed(code)
    }
    TextInput {
        id: input
        objectName: "otpInput"
        anchors.fill: parent
        opacity: 0
        text: otp.text
        inputMethodHints: Qt.ImhDigitsOnly
        // The cells draw the caret; the input's own would blink unseen and ask for frames.
        cursorDelegate: Item {}
        activeFocusOnTab: true
        // Hidden with its step, it gives the keys back and its caret goes.
        onVisibleChanged: if (!input.visible && input.activeFocus) input.focus = false
        onTextEdited: otp.edit(text)
        onAccepted: field.submitted(otp.text)
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.IBeamCursor
        onClicked: input.forceActiveFocus()
    }
    Row {
        id: cells
        objectName: "otpCells"
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        anchors.fill: parent
        spacing: field.length > 1 ? (width - field.length * 54) / (field.length - 1) : 0
        Repeater {
            model: field.length
            OtpCell {
                required property int index
                objectName: "otpCell" + index
                anchors.verticalCenter: parent.verticalCenter
                digit: index < otp.count ? otp.faText.charAt(index) : ""
                filled: index < otp.count
                active: index === otp.activeIndex
            }
        }
    }
}
