pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillarene

// The top-up dialog of the home screen: a payment method and an amount, then the status of
// the request as the hub reports it. The request lives in the controller, so closing and
// opening the dialog again shows the same status.
Popup {
    id: dialog
    property AgentController controller
    // What the glass blurs: the page under the dialog.
    property Item backdrop: null
    readonly property TopupForm topupForm: form

    objectName: "topupDialog"
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(480, (parent ? parent.width : 528) - 48)
    height: Math.min(implicitHeight, (parent ? parent.height : implicitHeight + 48) - 48)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    background: null
    onOpened: formView.takeFocus()

    T.Overlay.modal: Rectangle {
        objectName: "topupBarrier"
        color: Qt.rgba(0, 0, 0, 0.7)
    }

    TopupForm {
        id: form
        controller: dialog.controller
        onCloseRequested: dialog.close()
    }

    // A small icon button with a tooltip.
    component IconButton: Pressable {
        id: iconButton
        property string icon
        property string tip
        property color color: Theme.textDim
        signal tap()

        implicitWidth: 36
        implicitHeight: 36
        focusRadius: width / 2
        onActivated: iconButton.tap()
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: iconArea.containsMouse || iconButton.activeFocus ? Theme.glassStrong : "transparent"
            Behavior on color { ColorAnimation { duration: 150 } }
        }
        Icon {
            anchors.centerIn: parent
            name: iconButton.icon
            size: 20
            color: iconButton.color
        }
        MouseArea {
            id: iconArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: iconButton.tap()
        }
        AppToolTip {
            id: tipBox
            visible: iconArea.containsMouse
            text: iconButton.tip
        }
    }

    // A centred line of wrapped text.
    component Line: AppText {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }

    component FormView: ColumnLayout {
        id: view
        required property TopupForm form
        objectName: "topupForm"
        spacing: 14

        // The amount has the keys whenever the form comes into view.
        function takeFocus() { if (view.visible) amount.forceActiveFocus() }
        onVisibleChanged: view.takeFocus()

        RowLayout {
            id: tiles
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: view.form.methods
                delegate: Pressable {
                    id: tile
                    required property var modelData
                    readonly property bool selected: view.form.method === modelData.key

                    objectName: "via-" + modelData.key
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: tileColumn.implicitHeight + 28
                    group: tiles
                    focusRadius: 18
                    onActivated: view.form.method = tile.modelData.key

                    Rectangle {
                        anchors.fill: parent
                        radius: 18
                        antialiasing: true
                        color: tile.selected ? Kit.alpha(Theme.accent, 0.16) : Theme.glass
                        border.color: tile.selected ? Theme.accent : Theme.stroke
                        border.width: tile.selected ? 1.6 : 1
                        Behavior on color { ColorAnimation { duration: 180 } }
                        Behavior on border.color { ColorAnimation { duration: 180 } }
                        Behavior on border.width { NumberAnimation { duration: 180 } }
                    }
                    Column {
                        id: tileColumn
                        anchors.centerIn: parent
                        width: parent.width - 12
                        spacing: 4
                        Icon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: tile.modelData.icon
                            size: 26
                            color: tile.selected ? Theme.accent : Theme.textDim
                            Behavior on color { ColorAnimation { duration: 180 } }
                        }
                        AppText {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: tile.modelData.title
                            size: 13.5
                            weight: 800
                            elide: Text.ElideRight
                        }
                        AppText {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: tile.modelData.subtitle
                            size: 11.5
                            color: Theme.textDim
                            elide: Text.ElideRight
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: view.form.method = tile.modelData.key
                    }
                }
            }
        }

        AppText {
            Layout.fillWidth: true
            text: TopupText.amountLabel
            size: 13.5
            weight: 700
        }

        Flow {
            id: presets
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: view.form.presets
                delegate: Pressable {
                    id: chip
                    required property var modelData
                    readonly property bool selected: view.form.activeChip === modelData

                    objectName: "preset:" + modelData
                    width: chipLabel.implicitWidth + 28
                    height: 38
                    group: presets
                    focusRadius: 12
                    onActivated: view.form.choosePreset(chip.modelData)
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        antialiasing: true
                        color: chip.selected ? Theme.accent : Theme.glass
                        border.color: Theme.stroke
                        border.width: chip.selected ? 0 : 1
                    }
                    AppText {
                        id: chipLabel
                        anchors.centerIn: parent
                        text: Fa.toman(chip.modelData)
                        size: 13.5
                        weight: 700
                        color: chip.selected ? Theme.onAccent : Theme.text
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: view.form.choosePreset(chip.modelData)
                    }
                }
            }
        }

        Rectangle {
            objectName: "topupAmountBox"
            Layout.fillWidth: true
            implicitHeight: 50
            radius: 14
            antialiasing: true
            color: Theme.glass
            border.width: amount.activeFocus ? 1.6 : 1
            border.color: amount.activeFocus ? Theme.accent : Theme.stroke

            TextInput {
                id: amount
                objectName: "topup-amount"
                // Amounts read left to right whatever the page's direction.
                LayoutMirroring.enabled: false
                anchors.fill: parent
                leftPadding: 16
                rightPadding: 16
                verticalAlignment: TextInput.AlignVCenter
                horizontalAlignment: TextInput.AlignLeft
                clip: true
                font: Kit.font(15, 600)
                color: Theme.text
                selectionColor: Kit.alpha(Theme.accent, 0.3)
                selectedTextColor: Theme.text
                inputMethodHints: Qt.ImhDigitsOnly
                activeFocusOnTab: true
                // Gone with the form, it gives the keys back.
                onVisibleChanged: if (!amount.visible && amount.activeFocus) amount.focus = false
                maximumLength: view.form.maxDigits
                // Latin digits only: Persian ones are refused here.
                validator: RegularExpressionValidator { regularExpression: /[0-9]{0,8}/ }
                text: view.form.customAmount
                onTextEdited: view.form.customAmount = text
                onAccepted: view.form.submit()
            }
            AppText {
                objectName: "topupAmountHint"
                LayoutMirroring.enabled: false
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                visible: amount.text === ""
                text: TopupText.amountHint
                size: 14
                color: Theme.textDim
                horizontalAlignment: Text.AlignLeft
            }
            Connections {
                target: view.form
                // A chip empties the field; the binding on text is gone once typed.
                function onFormChanged() { if (amount.text !== view.form.customAmount) amount.text = view.form.customAmount }
            }
        }

        Shake {
            Layout.fillWidth: true
            visible: view.form.error !== ""
            trigger: view.form.errorCount
            AppText {
                objectName: "topup-error"
                width: parent.width
                text: view.form.error
                size: 13
                weight: 600
                color: Theme.danger
                wrapMode: Text.Wrap
            }
        }

        AppText {
            objectName: "topupExplanation"
            Layout.fillWidth: true
            text: view.form.explanation
            size: 12.5
            color: Theme.textDim
            wrapMode: Text.Wrap
        }
    }

    component QrPayView: ColumnLayout {
        id: view
        required property TopupForm form
        objectName: "topupQrView"
        spacing: 14
        QrView {
            objectName: "topup-qr"
            Layout.alignment: Qt.AlignHCenter
            text: view.form.payUrl
            size: 200
            foreground: "#14091F"
            background: "white"
        }
        Line {
            objectName: "topupPayLine"
            text: view.form.payLine
            size: 15
            weight: 800
        }
        Line {
            text: TopupText.qrHint
            size: 12.5
            color: Theme.textDim
        }
        GhostButton {
            objectName: "topup-cancel"
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            label: TopupText.cancelPayment
            icon: "close"
            onTap: view.form.cancel()
        }
    }

    component WaitingView: ColumnLayout {
        id: view
        required property TopupForm form
        objectName: "topupWaitingView"
        spacing: 14
        TopupSpinner {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            size: 38
        }
        Line {
            objectName: "topupAmountText"
            text: view.form.amountText
            size: 30
            weight: 900
        }
        Line {
            objectName: "topupLabel"
            text: view.form.label
            size: 13
            color: Theme.textDim
        }
        GhostButton {
            objectName: "topup-cancel"
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            visible: view.form.cancellable
            label: TopupText.cancelRequest
            icon: "close"
            onTap: view.form.cancel()
        }
    }

    component DoneView: ColumnLayout {
        id: view
        required property TopupForm form
        objectName: "topupDoneView"
        spacing: 14
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "check_circle"
            size: 56
            color: Theme.success
        }
        Line {
            objectName: "topupResultTitle"
            text: TopupText.done
            size: 18
            weight: 800
            color: Theme.success
        }
        Line {
            objectName: "topupLabel"
            text: view.form.label
            size: 13
            color: Theme.textDim
        }
        PrimaryButton {
            objectName: "topup-back"
            Layout.fillWidth: true
            Layout.preferredHeight: 54
            label: TopupText.backToGame
            icon: "sports_esports"
            onPressed: view.form.finish()
        }
    }

    component FailedView: ColumnLayout {
        id: view
        required property TopupForm form
        objectName: "topupFailedView"
        spacing: 14
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "error"
            size: 56
            color: Theme.danger
        }
        Line {
            objectName: "topupResultTitle"
            text: TopupText.failed
            size: 18
            weight: 800
            color: Theme.danger
        }
        Line {
            objectName: "topupLabel"
            text: view.form.label
            size: 13
            color: Theme.textDim
        }
        PrimaryButton {
            objectName: "topup-retry"
            Layout.fillWidth: true
            Layout.preferredHeight: 54
            label: TopupText.retry
            icon: "refresh"
            onPressed: view.form.retry()
        }
    }

    component CardView: ColumnLayout {
        id: view
        required property TopupForm form
        objectName: "topupCardView"
        spacing: 14
        Line {
            text: TopupText.cardHead
            size: 13.5
            weight: 700
            color: Theme.textDim
        }
        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: 6
            AppText {
                objectName: "transfer-exact"
                anchors.verticalCenter: parent.verticalCenter
                text: view.form.exactText
                size: 30
                weight: 900
                color: Theme.accent
            }
            IconButton {
                objectName: "copy-amount"
                anchors.verticalCenter: parent.verticalCenter
                icon: "content_copy"
                color: Theme.accent
                tip: TopupText.copyAmount
                onTap: view.form.copyAmount()
            }
        }
        Rectangle {
            objectName: "topupCardBox"
            Layout.fillWidth: true
            implicitHeight: cardColumn.implicitHeight + 28
            radius: 18
            antialiasing: true
            color: Theme.glass
            border.color: Theme.stroke
            border.width: 1
            Column {
                id: cardColumn
                anchors.centerIn: parent
                width: parent.width - 28
                spacing: 6
                Row {
                    // The number reads left to right in four groups.
                    LayoutMirroring.enabled: false
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8
                    AppText {
                        objectName: "transfer-card"
                        anchors.verticalCenter: parent.verticalCenter
                        text: view.form.cardText
                        ltr: true
                        size: 21
                        weight: 900
                        letterSpacing: 1.5
                    }
                    IconButton {
                        objectName: "copy-card"
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "content_copy"
                        color: Theme.accent
                        tip: TopupText.copyCard
                        onTap: view.form.copyCard()
                    }
                }
                AppText {
                    objectName: "transfer-owner"
                    width: parent.width
                    visible: text !== ""
                    horizontalAlignment: Text.AlignHCenter
                    text: view.form.ownerLine
                    size: 12.5
                    color: Theme.textDim
                    elide: Text.ElideRight
                }
            }
        }
        Line {
            text: TopupText.cardNotice
            size: 12
            color: Theme.textDim
        }
        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8
            TopupSpinner {
                anchors.verticalCenter: parent.verticalCenter
                size: 16
            }
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                text: TopupText.waitingTransfer
                size: 13
                color: Theme.textDim
            }
        }
        GhostButton {
            objectName: "topup-cancel"
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            label: TopupText.cancelRequest
            icon: "close"
            onTap: view.form.cancel()
        }
    }

    DialogPanel {
        objectName: "topupPanel"
        anchors.fill: parent
        backdrop: dialog.backdrop
        padding: 24
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        ColumnLayout {
            anchors.fill: parent
            spacing: 18

            RowLayout {
                objectName: "topupHeader"
                Layout.fillWidth: true
                spacing: 10
                Icon {
                    name: "account_balance_wallet"
                    size: 26
                    color: Theme.accent
                }
                AppText {
                    objectName: "topupTitle"
                    text: TopupText.title
                    size: 18
                    weight: 800
                }
                AppText {
                    objectName: "topupBalance"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: form.balanceText
                    size: 13
                    color: Theme.textDim
                    elide: Text.ElideRight
                }
                Item {
                    Layout.fillWidth: true
                    visible: form.balanceText === ""
                }
                IconButton {
                    objectName: "topup-close"
                    icon: "close"
                    tip: TopupText.close
                    onTap: dialog.close()
                }
            }

            Flickable {
                id: scroller
                // Room round the body for the focus ring of a control at its edge, taken from
                // the panel's padding so the body stands where it would without it.
                readonly property real ringRoom: 6
                objectName: "topupBody"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: -ringRoom
                Layout.rightMargin: -ringRoom
                Layout.topMargin: -ringRoom
                Layout.bottomMargin: -ringRoom
                Layout.preferredHeight: body.implicitHeight + 2 * ringRoom
                contentWidth: width
                contentHeight: body.implicitHeight + 2 * ringRoom
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                // A body taller than its room shows its bar at rest, so that what lies below
                // is seen to be there.
                ScrollBar.vertical: ScrollBar {
                    objectName: "topupScrollBar"
                    policy: scroller.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                    padding: 1
                    contentItem: Rectangle {
                        implicitWidth: 4
                        implicitHeight: 4
                        radius: 2
                        color: Kit.alpha(Theme.text, 0.45)
                    }
                }

                ColumnLayout {
                    id: body
                    x: scroller.ringRoom
                    y: scroller.ringRoom
                    width: scroller.width - 2 * scroller.ringRoom
                    // One view shows at a time; the hidden ones take no room.
                    FormView { id: formView; Layout.fillWidth: true; form: dialog.topupForm; visible: dialog.topupForm.view === "form" }
                    QrPayView { Layout.fillWidth: true; form: dialog.topupForm; visible: dialog.topupForm.view === "qr" }
                    WaitingView { Layout.fillWidth: true; form: dialog.topupForm; visible: dialog.topupForm.view === "waiting" }
                    DoneView { Layout.fillWidth: true; form: dialog.topupForm; visible: dialog.topupForm.view === "done" }
                    FailedView { Layout.fillWidth: true; form: dialog.topupForm; visible: dialog.topupForm.view === "failed" }
                    CardView { Layout.fillWidth: true; form: dialog.topupForm; visible: dialog.topupForm.view === "card" }
                }
            }

            PrimaryButton {
                objectName: "topup-submit"
                Layout.fillWidth: true
                Layout.preferredHeight: 54
                visible: form.view === "form"
                label: form.submitLabel
                icon: form.submitIcon
                onPressed: form.submit()
            }
        }
    }
}
