pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Quillarene

// A slider row: icon, title and value over a slider that runs left to right.
Item {
    id: slide
    property SettingsForm form
    // The dark theme's white; the light theme's text colour, where white would vanish.
    readonly property color ink: Theme.isDark ? "white" : Theme.text
    property var row: ({})
    readonly property bool present: row.present === true

    objectName: row.key ?? ""
    width: parent ? parent.width : 0
    implicitHeight: slideColumn.implicitHeight + 12

    Column {
        id: slideColumn
        y: 6
        width: parent.width
        spacing: 4
        Item {
            width: parent.width
            height: Math.max(24, slideTitle.implicitHeight)
            Icon {
                id: slideIcon
                objectName: "icon"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                name: slide.row.icon ?? ""
                size: 20
                color: slide.present ? Theme.accent : Theme.textDim
            }
            AppText {
                id: slideTitle
                anchors.left: slideIcon.right
                anchors.leftMargin: 10
                anchors.right: slideValue.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: slide.row.title ?? ""
                size: 14
                weight: 800
                elide: Text.ElideRight
            }
            AppText {
                id: slideValue
                objectName: "value"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: slide.row.valueText ?? ""
                size: 13.5
                weight: 800
                color: slide.present ? Theme.text : Theme.textDim
            }
        }
        Slider {
            id: slider
            objectName: "slider"
            // The track runs left to right on the right-to-left page.
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            width: parent.width
            height: 32
            from: slide.row.from ?? 0
            to: slide.row.to ?? 1
            stepSize: slide.row.step ?? 0
            snapMode: stepSize > 0 ? Slider.SnapAlways : Slider.NoSnap
            value: slide.row.position ?? 0
            enabled: slide.present
            padding: 11
            // The keys come by Tab, not by a drag; the arrows move the thumb.
            focusPolicy: Qt.TabFocus
            onMoved: slide.form.slide(slide.row.key, value)

            FocusRing {
                targetRadius: slider.height / 2
            }
            // Scrolled into view when it takes the keys.
            PressKeys {
                control: slider
            }

            background: Item {
                x: slider.leftPadding
                y: (slider.height - 8) / 2
                width: slider.availableWidth
                height: 8
                Rectangle {
                    anchors.fill: parent
                    radius: 4
                    color: slider.enabled ? Kit.alpha(slide.ink, 0.14) : Kit.alpha(slide.ink, 0.08)
                }
                Rectangle {
                    width: slider.visualPosition * parent.width
                    height: parent.height
                    radius: 4
                    color: slider.enabled ? Theme.accent : Kit.alpha(slide.ink, 0.1)
                }
            }
            handle: Item {
                x: slider.leftPadding + slider.visualPosition * slider.availableWidth - 11
                y: (slider.height - 22) / 2
                width: 22
                height: 22
                Rectangle {
                    anchors.centerIn: parent
                    width: 40
                    height: 40
                    radius: 20
                    color: Kit.alpha(Theme.accent, 0.2)
                    visible: slider.pressed
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 11
                    antialiasing: true
                    color: slider.enabled ? "white" : Kit.alpha(slide.ink, 0.3)
                    border.width: Theme.isDark ? 0 : 1
                    border.color: Theme.stroke
                }
            }
        }
    }
}
