pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Quillarene

// The settings tab: sound, mouse and the customer's Steam sign-in. Every value comes from the
// form, every change goes back to it.
Item {
    id: screen
    required property AgentController controller
    readonly property bool wide: width >= pageForm.wideWidth

    objectName: "settingsScreen"

    SettingsForm {
        id: pageForm
        objectName: "settingsForm"
        controller: screen.controller
    }
    // Opening the tab reads the PC again; leaving it forgets the pad's presses.
    onVisibleChanged: visible ? pageForm.opened() : pageForm.resetPad()

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.height + 28
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Item {
            id: body
            objectName: "settingsBody"
            width: scroller.width
            height: screen.wide ? Math.max(soundCard.y + soundCard.height, mouseCard.height)
                                : mouseCard.y + mouseCard.height
            readonly property real columnWidth: screen.wide ? (width - 20) / 2 : width

            SettingsSteamCard {
                id: steamCard
                objectName: "steamCard"
                anchors.left: parent.left
                anchors.top: parent.top
                width: body.columnWidth
                form: pageForm
            }

            SettingsCard {
                id: soundCard
                objectName: "soundCard"
                anchors.left: parent.left
                anchors.top: steamCard.bottom
                anchors.topMargin: screen.wide ? 20 : 18
                width: body.columnWidth
                icon: "volume_up"
                title: SettingsText.soundTitle
                subtitle: SettingsText.soundSubtitle

                SettingsSlide { form: pageForm; row: pageForm.volume }
                SettingsToggle { form: pageForm; row: pageForm.mute }
                SettingsSep {}
                SettingsSlide { form: pageForm; row: pageForm.mic }
                SettingsToggle { form: pageForm; row: pageForm.micMute }
            }

            SettingsCard {
                id: mouseCard
                objectName: "mouseCard"
                anchors.right: parent.right
                anchors.top: screen.wide ? parent.top : soundCard.bottom
                anchors.topMargin: screen.wide ? 0 : 18
                width: body.columnWidth
                icon: "mouse"
                title: SettingsText.mouseTitle
                subtitle: SettingsText.mouseSubtitle
                trailing: GhostButton {
                    objectName: "mouse-reset"
                    height: 40
                    label: SettingsText.mouseReset
                    icon: "restart_alt"
                    onTap: pageForm.resetMouse()
                }

                SettingsSlide { form: pageForm; row: pageForm.speed }
                SettingsSlide { form: pageForm; row: pageForm.doubleClick }
                SettingsSep {}
                SettingsToggle { form: pageForm; row: pageForm.accel }
                SettingsToggle { form: pageForm; row: pageForm.swap }
                Item { width: 1; height: 6 }
                SettingsClickPad {
                    width: parent.width
                    form: pageForm
                }
            }
        }
    }
}
