pragma ComponentBehavior: Bound

import QtQuick
import Quillarene

// A ping's arc gauge with its milliseconds and its packet-loss pill.
Column {
    required property DashboardForm form
    id: gauge
    property string label
    property var stat: ({})
    readonly property string tone: stat.tone ?? "textDim"
    // Idle, the gauge takes the dim slot; the light theme's dim vanishes on the dark card, where
    // a dim white stands in.
    readonly property color tint: tone === "textDim" && !Theme.isDark ? Kit.alpha("white", 0.6)
                                                                      : Theme[tone]
    readonly property color lossTint: Theme[stat.lossTone ?? "success"]
    spacing: 4
    AppText {
        text: gauge.label
        size: 12.5
        weight: 800
        lineFactor: 1.3
        color: Qt.rgba(1, 1, 1, 0.85)
    }
    Item {
        width: gauge.width
        height: Math.max(0, gauge.height - 8 - 20 - lossPill.height)
        ArcGaugePainter {
            objectName: "gauge:" + gauge.label
            anchors.fill: parent
            value: gauge.stat.value ?? 0
            color: gauge.tint
        }
        Column {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: 6
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: gauge.stat.number ?? ""
                ltr: true
                size: 26
                weight: 900
                lineFactor: 1.05
                color: gauge.tint
                LayoutMirroring.enabled: false
            }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: DashboardText.ms
                size: 10.5
                weight: 600
                color: Qt.rgba(1, 1, 1, 0.7)
            }
        }
    }
    Rectangle {
        id: lossPill
        anchors.horizontalCenter: parent.horizontalCenter
        width: lossText.implicitWidth + 20
        height: lossText.implicitHeight + 8
        radius: 12
        color: Kit.alpha(gauge.lossTint, 0.18)
        border.width: 1
        border.color: Kit.alpha(gauge.lossTint, 0.5)
        AppText {
            id: lossText
            anchors.centerIn: parent
            text: gauge.stat.lossText ?? ""
            size: 11.5
            weight: 800
            color: gauge.lossTint
        }
    }
}
