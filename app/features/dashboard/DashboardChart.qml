pragma ComponentBehavior: Bound

import QtQuick
import Quillarene

// A figure's dot, label and value over its area chart.
Column {
    id: chart
    property string label
    property string value
    property var series: []
    property color tint
    property real maxY: 0
    property real minTop: 1
    spacing: 6
    Row {
        width: chart.width
        spacing: 7
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: chart.tint
        }
        AppText {
            width: chart.width - 15 - valueText.width - 7
            text: chart.label
            size: 12.5
            weight: 700
            lineFactor: 1.2
            color: Qt.rgba(1, 1, 1, 0.82)
        }
        AppText {
            id: valueText
            text: chart.value
            ltr: true
            size: 16
            weight: 900
            lineFactor: 1.2
            // The light theme's deep tints vanish on the card's dark picture: white there, as
            // the label; the dot and the chart keep the tint.
            color: Theme.isDark ? chart.tint : "white"
            LayoutMirroring.enabled: false
        }
    }
    RoundClip {
        width: chart.width
        height: Math.max(0, chart.height - 6 - valueText.height)
        radius: 10
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(1, 1, 1, 0.04)
        }
        AreaChartPainter {
            objectName: "chart:" + chart.label
            anchors.fill: parent
            values: chart.series
            color: chart.tint
            fixedTop: chart.maxY
            minTop: chart.minTop
            capacity: 60
        }
    }
}
