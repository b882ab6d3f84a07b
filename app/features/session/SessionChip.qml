import QtQuick
import QtQuick.Controls.Basic
import Quillarene

// The whole interface while a customer plays: the session time counting down (or up), who is
// playing and their credit, the way back to the launcher and, for account sessions, the end
// of the session after a question.
Item {
    id: chip
    property AgentController controller
    readonly property string status: form.status
    readonly property color statusColor: status === "critical" ? Theme.danger
                                         : status === "warning" ? Theme.warning : Theme.accent

    objectName: "sessionChip"
    implicitWidth: 360
    implicitHeight: 110

    SessionChipForm {
        id: form
        controller: chip.controller
    }
    // The keys follow the question: onto its safe answer, and back to the end button.
    function answer(yes) {
        const keys = yesButton.activeFocus || noButton.activeFocus
        form.answerEnd(yes)
        if (keys && endButton.visible)
            endButton.forceActiveFocus(Qt.TabFocusReason)
    }

    // A round icon button with a tooltip; from the keyboard it shows the kit's ring and Enter
    // or Space presses it.
    component ChipButton: Pressable {
        id: button
        property string icon
        property color tint: Theme.text
        property string tip
        signal tap()

        width: 40
        height: 40
        focusRadius: width / 2
        onActivated: button.tap()
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: area.containsMouse || button.activeFocus ? Kit.alpha(Theme.text, 0.08)
                                                            : "transparent"
            Behavior on color { ColorAnimation { duration: 150 } }
        }
        Icon {
            anchors.centerIn: parent
            name: button.icon
            size: 24
            color: button.tint
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: button.tap()
        }
        AppToolTip {
            id: tipView
            visible: area.containsMouse || button.activeFocus
            text: button.tip
        }
    }

    SoftShadow {
        anchors.fill: body
        radius: 22
        shadows: [Kit.shadow(Kit.alpha(chip.statusColor, 0.35), 0, 0, 18)]
    }
    GradientBox {
        id: body
        objectName: "chipBody"
        anchors.fill: parent
        anchors.margins: 6
        radius: 22
        startColor: Kit.alpha(chip.statusColor, 0.28)
        endColor: Theme.surface
        borderColor: Kit.alpha(chip.statusColor, 0.8)
        borderWidth: 1.4
    }

    // The row: mark, time and info line, launcher and end-session buttons.
    Item {
        id: row
        objectName: "chipRow"
        anchors.fill: body
        anchors.leftMargin: 16
        anchors.rightMargin: 10
        visible: !form.confirming

        Item {
            id: mark
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: 34
            height: 34
            Icon {
                objectName: "chipMark"
                anchors.centerIn: parent
                visible: chip.controller === null || chip.controller.logoUrl === ""
                name: form.markIcon
                size: 26
                color: chip.statusColor
            }
            GamenetLogo {
                objectName: "chipLogo"
                anchors.centerIn: parent
                visible: chip.controller !== null && chip.controller.logoUrl !== ""
                size: 34
                name: chip.controller ? chip.controller.gamenetName : ""
                source: chip.controller ? chip.controller.logoUrl : ""
            }
        }

        Column {
            anchors.left: mark.right
            anchors.leftMargin: 10
            anchors.right: buttons.left
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter

            Pulse {
                objectName: "chipPulse"
                anchors.left: parent.left
                // Only the critical time breathes; otherwise no loop runs at all.
                running: chip.status === "critical"
                min: 0.55
                AppText {
                    objectName: "chipTime"
                    text: form.timeText
                    size: 30
                    weight: 900
                    lineFactor: 1.1
                }
            }
            AppText {
                objectName: "chipInfo"
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: form.info
                size: 11.5
                weight: 600
                lineFactor: 1.3
                color: Theme.textDim
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        Row {
            id: buttons
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            ChipButton {
                objectName: "chip-home"
                icon: "apps"
                tint: Theme.accent
                tip: ChipText.homeTip
                onTap: form.goHome()
            }
            ChipButton {
                id: endButton
                objectName: "chip-end"
                visible: form.canEnd
                icon: "power_settings_new"
                tint: Theme.textDim
                tip: ChipText.endTip
                onTap: {
                    const keys = endButton.activeFocus
                    form.askEnd()
                    if (keys)
                        noButton.forceActiveFocus(Qt.TabFocusReason)
                }
            }
        }
    }

    // The question replaces the whole row.
    Item {
        objectName: "chipConfirm"
        anchors.fill: body
        anchors.leftMargin: 16
        anchors.rightMargin: 12
        visible: form.confirming

        AppText {
            objectName: "chipQuestion"
            anchors.left: parent.left
            anchors.right: answers.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignLeft
            text: ChipText.endQuestion
            size: 13
            weight: 800
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Row {
            id: answers
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            PrimaryButton {
                id: yesButton
                objectName: "chip-confirm-yes"
                width: 74
                height: 38
                label: ChipText.yes
                onPressed: chip.answer(true)
            }
            GhostButton {
                id: noButton
                objectName: "chip-confirm-no"
                width: 74
                height: 38
                label: ChipText.no
                onTap: chip.answer(false)
            }
        }
    }
}
