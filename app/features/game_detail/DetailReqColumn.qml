pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Quillarene

// One column of PC requirements: its heading, then each row's label over its value.
Rectangle {
    id: column
    property string title
    property var rows: []
    property color tone: Theme.accent
    implicitHeight: reqBody.implicitHeight + 32
    radius: 20
    antialiasing: true
    color: Kit.alpha(tone, 0.07)
    border.color: Kit.alpha(tone, 0.32)
    border.width: 1
    ColumnLayout {
        id: reqBody
        anchors.fill: parent
        anchors.margins: 16
        spacing: 0
        RowLayout {
            spacing: 8
            Icon { name: "developer_board"; size: 18; color: column.tone }
            AppText { text: column.title; size: 13.5; weight: 900; color: column.tone }
        }
        Item { implicitHeight: 10 }
        Repeater {
            model: column.rows
            delegate: ColumnLayout {
                id: row
                required property var modelData
                Layout.fillWidth: true
                Layout.topMargin: 5
                Layout.bottomMargin: 5
                spacing: 0
                AppText {
                    Layout.fillWidth: true
                    visible: row.modelData.label !== ""
                    text: row.modelData.label
                    size: 11.5
                    weight: 700
                    lineFactor: 1.55
                    color: Theme.textDim
                    wrapMode: Text.Wrap
                }
                AppText {
                    Layout.fillWidth: true
                    LayoutMirroring.enabled: false
                    text: row.modelData.value
                    ltr: true
                    size: 12.5
                    weight: row.modelData.label !== "" ? 600 : 500
                    lineFactor: 1.6
                    wrapMode: Text.Wrap
                    horizontalAlignment: row.modelData.label !== "" ? Text.AlignRight : Text.AlignLeft
                }
            }
        }
    }
}
