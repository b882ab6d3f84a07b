pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillarene

// One launch item with its catalogue entry, as a modal dialog over the home screen: cover,
// launch button, tags, rating and facts at the side; title, media, description and the PC
// requirements in the main column. The state lives in GameDetailForm. The launch button
// closes the dialog, then hands the item's id to launchRequested (the home's launch action).
Popup {
    id: dialog
    property AgentController controller
    property ArtSlideSource artLibrary
    property GameInfoLibrary gameInfo
    property string itemId
    readonly property GameDetailForm detailForm: form
    signal launchRequested(string itemId)

    objectName: "gameDetailDialog"
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: form.dialogWidth
    height: form.dialogHeight
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    background: null
    // Each opening starts at the top of both columns.
    onAboutToShow: { mainScroll.contentY = 0; sideScroll.contentY = 0 }

    T.Overlay.modal: Rectangle {
        objectName: "detailBarrier"
        color: Qt.rgba(0, 0, 0, 0.78)
        Accessible.name: DetailText.close
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 240; easing.type: Easing.Bezier; easing.bezierCurve: Kit.easeOut }
        NumberAnimation { property: "scale"; from: 0.97; to: 1; duration: 240; easing.type: Easing.Bezier; easing.bezierCurve: Kit.easeOutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 240; easing.type: Easing.Bezier; easing.bezierCurve: Kit.easeOut }
        NumberAnimation { property: "scale"; from: 1; to: 0.97; duration: 240; easing.type: Easing.Bezier; easing.bezierCurve: Kit.easeOutCubic }
    }

    GameDetailForm {
        id: form
        controller: dialog.controller
        gameInfo: dialog.gameInfo
        artLibrary: dialog.artLibrary
        itemId: dialog.itemId
        windowWidth: dialog.parent ? dialog.parent.width : 1920
        windowHeight: dialog.parent ? dialog.parent.height : 1080
        onLaunchRequested: id => { dialog.close(); dialog.launchRequested(id) }
    }


    Item {
        objectName: "detailBox"
        anchors.fill: parent
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        SoftShadow {
            anchors.fill: parent
            radius: 30
            shadows: [Kit.shadow(Kit.alpha(Theme.accent, 0.28), 0, 0, 44)]
        }
        Rectangle {
            anchors.fill: parent
            radius: 30
            antialiasing: true
            color: Theme.surface
        }
        RoundClip {
            anchors.fill: parent
            anchors.margins: 1
            radius: 29

            DetailPic {
                anchors.fill: parent
                opacity: 0.22
                urls: form.heroUrls
                decodeWidth: 700
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: Kit.alpha(Theme.surface, 0.55) }
                    GradientStop { position: 1; color: Kit.alpha(Theme.surface, 0.96) }
                }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 30
            antialiasing: true
            color: "transparent"
            border.color: Kit.alpha(Theme.accent, 0.5)
            border.width: 1.4
        }

        // The close button, first of the page in reading order: it ends the top line at the
        // left; it stands over the columns.
        Pressable {
            id: closeButton
            objectName: "detail-close"
            anchors.top: parent.top
            anchors.topMargin: 22
            anchors.right: parent.right
            anchors.rightMargin: 24
            z: 1
            width: 42
            height: 42
            focusRadius: 21
            onActivated: dialog.close()
            Rectangle {
                anchors.fill: parent
                radius: 21
                antialiasing: true
                color: Qt.rgba(0, 0, 0, 0.55)
                border.color: Theme.stroke
                border.width: 1
            }
            Icon {
                anchors.centerIn: parent
                name: "close"
                size: 22
                // On the black circle: the light theme's dark text would vanish.
                color: Theme.isDark ? Theme.text : "white"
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
                text: DetailText.close
            }
        }

        RowLayout {
            anchors.fill: parent
            anchors.margins: 24
            spacing: 26

            // The side panel.
            GameDetailSidePanel {
                id: sideScroll
                form: dialog.detailForm
                Layout.preferredWidth: form.compact ? 250 : 300
                Layout.fillHeight: true
            }

            // The main column.
            GameDetailMainColumn {
                id: mainScroll
                form: dialog.detailForm
                artLibrary: dialog.artLibrary
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
        }

    }
}