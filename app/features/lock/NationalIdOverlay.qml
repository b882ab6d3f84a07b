import QtQuick
import Quillarene

// Asks once for the customer's national ID when the cloud account has none. It lives while
// the controller holds the parked sign-in; the controller checks and sends the number.
Item {
    id: overlay
    property AgentController controller

    objectName: "nationalIdOverlay"

    NationalIdForm {
        id: form
        controller: overlay.controller
    }

    Rectangle {
        objectName: "nid-dim"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.66)
        // Nothing under the overlay takes a click.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.margins: 24
        contentWidth: width
        contentHeight: Math.max(height, card.implicitHeight)
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        GlassPanel {
            id: card
            objectName: "nid-card"
            width: Math.min(440, scroller.width)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(0, (scroller.height - implicitHeight) / 2)
            radius: 30
            raised: true
            dense: true
            solid: Kit.alpha(Theme.background, 0.9)
            glow: Theme.glow

            Column {
                width: card.availableWidth
                spacing: 14

                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 64
                    height: 64
                    SoftShadow {
                        anchors.fill: parent
                        radius: 20
                        shadows: [Kit.shadow(Kit.alpha(Theme.accent, 0.5), 0, 0, 22)]
                    }
                    Rectangle {
                        objectName: "nid-tile"
                        anchors.fill: parent
                        radius: 20
                        antialiasing: true
                        gradient: Gradient {
                            GradientStop { position: 0; color: Theme.accent }
                            GradientStop { position: 1; color: Theme.accentDeep }
                        }
                    }
                    Icon {
                        anchors.centerIn: parent
                        name: "badge"
                        size: 32
                        color: Theme.onAccent
                    }
                }
                AppText {
                    objectName: "nid-title"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: PhoneText.nationalIdTitle
                    size: 22
                    weight: 900
                }
                AppText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: PhoneText.nationalIdExplain
                    color: Theme.textDim
                    size: 13
                }
                AppField {
                    id: field
                    objectName: "nid-field"
                    width: parent.width
                    label: PhoneText.nationalIdLabel
                    icon: "badge"
                    ltr: true
                    inputMethodHints: Qt.ImhDigitsOnly
                    autofocus: true
                    maxLength: 10
                    input.validator: RegularExpressionValidator {
                        // Latin, Persian and Arabic-Indic digits.
                        regularExpression: /[0-9۰-۹٠-٩]*/
                    }
                    onSubmitted: form.submit(field.text)
                }
                AppText {
                    objectName: "nid-error"
                    visible: text !== ""
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: overlay.controller !== null ? overlay.controller.nationalIdError : ""
                    color: Theme.danger
                    weight: 600
                    size: 13
                }
                PrimaryButton {
                    objectName: "nid-submit"
                    width: parent.width
                    height: 54
                    label: PhoneText.nationalIdSubmit
                    icon: "verified"
                    loading: form.busy
                    onPressed: form.submit(field.text)
                }
                Pressable {
                    id: cancel
                    objectName: "nid-cancel"
                    enabled: !form.busy
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: cancelText.implicitWidth + 32
                    height: 40
                    opacity: enabled ? 1 : 0.45
                    focusRadius: 12
                    onActivated: form.cancel()
                    AppText {
                        id: cancelText
                        anchors.centerIn: parent
                        text: PhoneText.nationalIdCancel
                        color: Theme.textDim
                        weight: 600
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: parent.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                        onClicked: form.cancel()
                    }
                }
            }
        }
    }
}
