import QtQuick
import Quillarene

// The lock screen's "with phone" tab: the device-login code as a QR to approve on the phone and
// as eight characters to type on the web site. The controller runs the login; this only shows
// its state: the first request (spinner), a failure (error and retry), or the pending code.
Item {
    id: panel
    property AgentController controller

    // On a short screen the code's QR is drawn smaller, so that the card's texts keep their
    // size: a phone reads the smaller code as well.
    property bool compact: false
    readonly property real qrSize: compact ? 124 : 188
    // What the smaller QR saves, while the code shows it.
    readonly property real qrSaving: pending ? 188 - 124 : 0
    readonly property bool pending: controller !== null && controller.phoneLoginCode !== ""
    readonly property string error: controller !== null ? controller.phoneLoginError : ""

    objectName: "phoneLoginPanel"
    implicitWidth: 400
    implicitHeight: pending ? codeColumn.implicitHeight : (error !== "" ? errorColumn.implicitHeight : waitBox.height)

    Item {
        id: waitBox
        objectName: "phone-spinner-box"
        visible: !panel.pending && panel.error === ""
        width: panel.width
        height: 20 + 28 + 20
        ArcRing {
            objectName: "phone-spinner"
            anchors.centerIn: parent
            width: 28
            height: 28
            color: Theme.accent
            stroke: 2.6
            sweep: 0.28
            rotation: 360 * spin.value
            Loop {
                id: spin
                duration: 1000
            }
        }
    }

    Column {
        id: errorColumn
        visible: !panel.pending && panel.error !== ""
        width: panel.width
        topPadding: 20
        bottomPadding: 20
        spacing: 14
        AppText {
            objectName: "phone-error"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: panel.error
            color: Theme.danger
            weight: 600
        }
        PrimaryButton {
            objectName: "phone-retry"
            width: parent.width
            height: 54
            label: PhoneText.retry
            icon: "refresh"
            loading: false
            onPressed: panel.controller.startPhoneLogin()
        }
    }

    Column {
        id: codeColumn
        visible: panel.pending
        width: panel.width
        spacing: 12

        // A renewed code replaces the old one visibly: cross-fade, the new one growing in.
        CrossFade {
            objectName: "phone-qr"
            anchors.horizontalCenter: parent.horizontalCenter
            width: panel.qrSize
            height: panel.qrSize
            duration: 380
            slide: panel.pending ? {"key": panel.controller.phoneLoginUrl, "url": panel.controller.phoneLoginUrl} : ({})
            delegate: Item {
                id: qrSlide
                property var slide
                scale: 0.92 + 0.08 * opacity
                QrView {
                    objectName: "phone-qr-code"
                    size: qrSlide.width
                    text: qrSlide.slide ? qrSlide.slide.url : ""
                    foreground: "#14091F"
                    background: "white"
                }
            }
        }
        AppText {
            objectName: "phone-scan"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: PhoneText.scanQr
            weight: 800
            size: 15
        }
        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: PhoneText.siteRoads
            color: Theme.textDim
            size: 13
        }
        Rectangle {
            objectName: "phone-code-box"
            width: parent.width
            height: codeBox.implicitHeight + 24
            radius: 16
            antialiasing: true
            color: Kit.alpha(Theme.accent, 0.10)
            border.width: 1
            border.color: Kit.alpha(Theme.accent, 0.35)
            Column {
                id: codeBox
                anchors.centerIn: parent
                width: parent.width - 24
                spacing: 4
                AppText {
                    objectName: "phone-code-line"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: PhoneText.typeCodeLine(panel.controller !== null ? panel.controller.webHost : "")
                    color: Theme.textDim
                    size: 13
                }
                AppText {
                    objectName: "phone-code"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    // The code reads left to right whatever the page's direction.
                    LayoutMirroring.enabled: false
                    text: "\u200E" + (panel.controller !== null ? panel.controller.phoneLoginCode : "")
                    size: 26
                    weight: 900
                    letterSpacing: 4
                }
            }
        }
    }
}
