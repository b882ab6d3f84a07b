import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Quillarene

// The admin sign-in over the lock and home screens: user and password, checked by the
// controller; on success the shell shows the admin chip. Without a password record from the
// hub it only explains that. Escape closes it too; whoever opens it hears `closed` however it
// ends.
Popup {
    id: dialog
    property AgentController controller
    // What the glass blurs: the screen under the dialog.
    property Item backdrop: null

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    background: null

    onAboutToShow: form.opened()
    onOpened: if (form.hasRecord) userField.input.forceActiveFocus()
    onClosed: form.closed()

    AdminDialogForm {
        id: form
        controller: dialog.controller
        onCloseRequested: dialog.close()
    }

    T.Overlay.modal: Rectangle {
        objectName: "adminBarrier"
        color: Qt.rgba(0, 0, 0, 0.7)
    }

    // The popup and the panel each hold one child, so each takes its child's size.
    DialogPanel {
        objectName: "adminPanel"
        backdrop: dialog.backdrop
        width: 420
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        Column {
            id: column
            width: parent.width
            spacing: 0

            Item {
                width: column.width
                height: 40
                Icon {
                    id: badge
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    name: "admin_panel_settings"
                    size: 26
                    color: Theme.accent
                }
                AppText {
                    objectName: "adminTitle"
                    anchors.left: badge.right
                    anchors.leftMargin: 10
                    anchors.right: close.left
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignLeft
                    text: AdminText.title
                    size: 19
                    weight: 900
                }
                Item {
                    id: close
                    objectName: "adminClose"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40
                    height: 40
                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        color: closeArea.containsMouse ? Kit.alpha(Theme.text, 0.08) : "transparent"
                    }
                    Icon {
                        anchors.centerIn: parent
                        name: "close"
                        size: 22
                        color: Theme.textDim
                    }
                    MouseArea {
                        id: closeArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: dialog.close()
                    }
                    AppToolTip {
                        id: closeTip
                        visible: closeArea.containsMouse
                        text: AdminText.closeTip
                    }
                }
            }

            Item { width: 1; height: 4 }
            AppText {
                objectName: "adminHint"
                width: column.width
                horizontalAlignment: Text.AlignLeft
                text: form.hint
                size: 12.5
                lineFactor: 1.8
                color: Theme.textDim
                wrapMode: Text.WordWrap
            }

            Column {
                id: fields
                objectName: "adminFields"
                width: column.width
                visible: form.hasRecord
                spacing: 0

                Item { width: 1; height: 14 }
                AppField {
                    id: userField
                    objectName: "admin-user"
                    width: fields.width
                    label: AdminText.userLabel
                    icon: "person"
                    ltr: true
                    text: form.user
                    onTextChanged: form.user = text
                    submits: false
                }
                Item { width: 1; height: 12 }
                AppField {
                    id: passwordField
                    objectName: "admin-password"
                    width: fields.width
                    label: AdminText.passwordLabel
                    icon: "key"
                    obscure: true
                    ltr: true
                    text: form.password
                    onTextChanged: form.password = text
                    onSubmitted: form.submit()
                }
                Item {
                    width: 1
                    height: 10
                    visible: form.error !== ""
                }
                AppText {
                    objectName: "admin-error"
                    width: fields.width
                    visible: form.error !== ""
                    horizontalAlignment: Text.AlignHCenter
                    text: form.error
                    size: 12.5
                    weight: 600
                    lineFactor: 1.7
                    color: Theme.danger
                    wrapMode: Text.WordWrap
                }
                Item { width: 1; height: 16 }
                PrimaryButton {
                    objectName: "admin-submit"
                    width: fields.width
                    height: 54
                    label: AdminText.submit
                    icon: "desktop_windows"
                    loading: form.busy
                    onPressed: form.submit()
                }
            }
        }
    }
}
