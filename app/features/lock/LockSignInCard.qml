import QtQuick
import Quillarene

// What the sign-in card holds: the lockup and title, the method tabs, the fields of the chosen
// method, the error line and the hint. The card's glass, glow and texture are the screen's.
Column {
    id: signIn
    property LockForm form
    property AgentController controller
    property SceneClock pace
    // Where room is short the lockup gives way: the top bar shows it too.
    property bool compact: false
    // How much shorter the card's body is then.
    readonly property real compactSaving: lockup.implicitHeight + spacing
                                          + ((phonePanel.item as PhoneLoginPanel)?.qrSaving ?? 0)
    // Where the fields draw their carets: over the card's texture rather than in it.
    property Item caretHost

    spacing: 16

    CollabLockup {
        id: lockup
        visible: !signIn.compact
        anchors.horizontalCenter: parent.horizontalCenter
        name: signIn.controller ? signIn.controller.gamenetName : ""
        logoSource: signIn.controller ? signIn.controller.logoUrl : ""
    }
    Column {
        width: parent.width
        spacing: 4
        AppText {
            objectName: "lockTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: LockText.title
            size: 22
            weight: 900
            lineFactor: 1.4
        }
        AppText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: LockText.subtitle
            size: 13
            color: Theme.textDim
            wrapMode: Text.Wrap
        }
    }
    SlidingTabs {
        objectName: "lock-tabs"
        width: parent.width
        labels: LockText.tabs
        icons: ["lock", "sms", "qr"]
        index: signIn.form.tab
        onChanged: index => signIn.form.selectTab(index)
    }

    // The three tabs stay built, so typed text and focus survive a switch.
    Item {
        id: tabContent
        width: parent.width
        height: signIn.form.tab === LockForm.PasswordTab ? passwordTab.height
                : signIn.form.tab === LockForm.SmsTab ? (signIn.form.codeSent ? codeStep.height : numberStep.height)
                : phonePanel.height

        Column {
            id: passwordTab
            objectName: "lockPasswordTab"
            width: parent.width
            spacing: 14
            visible: signIn.form.tab === LockForm.PasswordTab
            onVisibleChanged: if (visible) identifierField.input.forceActiveFocus()
            AppField {
                id: identifierField
                objectName: "lock-identifier"
                pace: signIn.pace
                caretHost: signIn.caretHost
                width: parent.width
                label: LockText.identifier
                icon: "person"
                ltr: true
                autofocus: true
                submits: false
                text: signIn.form.identifier
                onTextChanged: signIn.form.identifier = text
            }
            AppField {
                objectName: "lock-password"
                pace: signIn.pace
                caretHost: signIn.caretHost
                width: parent.width
                label: LockText.password
                icon: "key"
                ltr: true
                obscure: true
                text: signIn.form.password
                onTextChanged: signIn.form.password = text
                onSubmitted: signIn.form.submitPassword()
            }
            PrimaryButton {
                objectName: "lock-login"
                width: parent.width
                height: 54
                label: LockText.login
                icon: "login"
                loading: signIn.controller ? signIn.controller.busy : false
                onPressed: signIn.form.submitPassword()
            }
        }

        Column {
            id: numberStep
            objectName: "lockNumberStep"
            width: parent.width
            spacing: 14
            visible: signIn.form.tab === LockForm.SmsTab && !signIn.form.codeSent
            onVisibleChanged: if (visible) phoneField.input.forceActiveFocus()
            AppField {
                id: phoneField
                objectName: "lock-phone"
                pace: signIn.pace
                caretHost: signIn.caretHost
                width: parent.width
                label: LockText.phone
                icon: "phone"
                ltr: true
                inputMethodHints: Qt.ImhDialableCharactersOnly
                text: signIn.form.phone
                onTextChanged: signIn.form.phone = text
                onSubmitted: signIn.form.sendOtp()
            }
            PrimaryButton {
                objectName: "lock-send"
                width: parent.width
                height: 54
                label: LockText.send
                icon: "send"
                loading: signIn.form.sending || (signIn.controller ? signIn.controller.busy : false)
                onPressed: signIn.form.sendOtp()
            }
        }

        Column {
            id: codeStep
            objectName: "lockCodeStep"
            width: parent.width
            spacing: 14
            visible: signIn.form.tab === LockForm.SmsTab && signIn.form.codeSent
            onVisibleChanged: if (visible) otpField.input.forceActiveFocus()
            Item {
                width: parent.width
                height: Math.max(sentLine.height, editPhone.height)
                AppText {
                    id: sentLine
                    objectName: "lockSentTo"
                    anchors.left: parent.left
                    anchors.right: editPhone.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignLeft
                    text: signIn.form.sentTo
                    size: 13
                    color: Theme.textDim
                    wrapMode: Text.Wrap
                }
                LockTextButton {
                    id: editPhone
                    objectName: "edit-phone"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    label: LockText.editPhone
                    icon: "edit"
                    live: !(signIn.controller && signIn.controller.busy)
                    onTap: signIn.form.editPhone()
                }
            }
            // One field for the whole step: its cells survive a tab switch.
            OtpField {
                id: otpField
                objectName: "lock-otp"
                width: parent.width
                length: 5
                autofocus: false
                onChanged: code => signIn.form.code = code
                onCompleted: code => { signIn.form.code = code; signIn.form.verifyOtp() }
                onSubmitted: signIn.form.verifyOtp()
                Connections {
                    target: signIn.form
                    function onCodeCleared() { otpField.model.clear() }
                }
            }
            PrimaryButton {
                objectName: "lock-verify"
                width: parent.width
                height: 54
                label: LockText.verify
                icon: "verified"
                loading: signIn.controller ? signIn.controller.busy : false
                onPressed: signIn.form.verifyOtp()
            }
            LockTextButton {
                objectName: "lock-resend"
                anchors.horizontalCenter: parent.horizontalCenter
                label: signIn.form.resendLabel
                live: signIn.form.countdown <= 0 && !(signIn.controller && signIn.controller.busy)
                onTap: signIn.form.sendOtp()
            }
        }

        // Built only while shown: the panel polls the cloud for its code.
        Loader {
            id: phonePanel
            objectName: "lockPhoneTab"
            width: parent.width
            active: signIn.form.tab === LockForm.PhoneTab
            visible: active
            sourceComponent: Component {
                PhoneLoginPanel {}
            }
            onLoaded: {
                item.controller = signIn.controller
                item.compact = Qt.binding(() => signIn.compact)
            }
        }
    }

    Shake {
        objectName: "lockErrorShake"
        visible: signIn.form.errorText !== ""
        width: parent.width
        trigger: signIn.form.errorKey
        AppText {
            objectName: "lock-error"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: signIn.form.errorText
            size: 13.5
            weight: 700
            color: Theme.danger
            wrapMode: Text.Wrap
        }
    }
    AppText {
        objectName: "lockHint"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: signIn.form.hint
        size: 12
        color: Theme.textDim
        wrapMode: Text.Wrap
    }
}
