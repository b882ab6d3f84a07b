pragma ComponentBehavior: Bound

import QtQuick
import Quillarene

// The PC's live figures: performance charts, the two pings and the hardware.
Flow {
    id: figuresRow
    required property DashboardForm form
    spacing: 16
    DashboardBlock {
        form: figuresRow.form
        rowHeight: 300
        flex: 5
        flexSum: 12
        count: 3
        ArtCard {
            form: figuresRow.form
            objectName: "dashPerfCard"
            anchors.fill: parent
            offset: 0
            Column {
                id: perfBody
                anchors.fill: parent
                spacing: 8
                readonly property real blockHeight: (height - 32 - 2 - 16) / 3
                CardHeader {
                    width: parent.width
                    icon: "speed"
                    title: DashboardText.perfTitle
                }
                Item { width: 1; height: 2 }
                DashboardChart {
                    width: parent.width
                    height: perfBody.blockHeight
                    label: DashboardText.cpu
                    value: figuresRow.form.cpuText
                    series: figuresRow.form.cpuHistory
                    tint: Theme.accent
                    maxY: 100
                }
                DashboardChart {
                    width: parent.width
                    height: perfBody.blockHeight
                    label: DashboardText.ram
                    value: figuresRow.form.ramText
                    series: figuresRow.form.ramHistory
                    tint: Theme.accentDeep
                    maxY: 100
                }
                DashboardChart {
                    width: parent.width
                    height: perfBody.blockHeight
                    label: DashboardText.net
                    value: figuresRow.form.netText
                    series: figuresRow.form.rxHistory
                    tint: Theme.success
                    minTop: 2
                }
            }
        }
    }
    DashboardBlock {
        form: figuresRow.form
        rowHeight: 300
        flex: 3
        flexSum: 12
        count: 3
        ArtCard {
            form: figuresRow.form
            objectName: "dashPingCard"
            anchors.fill: parent
            offset: 1
            tint: Theme.accentDeep
            Column {
                anchors.fill: parent
                spacing: 8
                CardHeader {
                    width: parent.width
                    icon: "network_check"
                    title: DashboardText.pingTitle
                }
                Row {
                    width: parent.width
                    height: parent.height - 40
                    spacing: 10
                    DashboardGauge {
                        form: figuresRow.form
                        width: (parent.width - 10) / 2
                        height: parent.height
                        label: DashboardText.gateway
                        stat: figuresRow.form.gatewayGauge
                    }
                    DashboardGauge {
                        form: figuresRow.form
                        width: (parent.width - 10) / 2
                        height: parent.height
                        label: DashboardText.internet
                        stat: figuresRow.form.internetGauge
                    }
                }
            }
        }
    }
    DashboardBlock {
        form: figuresRow.form
        rowHeight: 300
        flex: 4
        flexSum: 12
        count: 3
        ArtCard {
            form: figuresRow.form
            objectName: "dashHardwareCard"
            anchors.fill: parent
            offset: 2
            tint: Theme.success
            Column {
                anchors.fill: parent
                spacing: 6
                clip: true
                CardHeader {
                    width: parent.width
                    icon: "memory"
                    title: DashboardText.hardwareTitle
                }
                Repeater {
                    model: figuresRow.form.hardwareRows
                    delegate: Row {
                        id: hwRow
                        required property var modelData
                        width: parent.width
                        spacing: 9
                        topPadding: 4.5
                        bottomPadding: 4.5
                        Icon {
                            name: hwRow.modelData.icon
                            size: 17
                            color: Theme.accentDeep
                        }
                        AppText {
                            width: 78
                            text: hwRow.modelData.label
                            size: 12
                            weight: 600
                            lineFactor: 1.45
                            color: Qt.rgba(1, 1, 1, 0.65)
                        }
                        AppText {
                            objectName: "hw:" + hwRow.modelData.label
                            width: hwRow.width - 17 - 78 - 18
                            text: hwRow.modelData.value
                            ltr: hwRow.modelData.ltr
                            size: 12.5
                            weight: 800
                            lineFactor: 1.45
                            color: "white"
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            horizontalAlignment: hwRow.modelData.ltr ? Text.AlignLeft : Text.AlignRight
                            LayoutMirroring.enabled: false
                        }
                    }
                }
            }
        }
    }
}
