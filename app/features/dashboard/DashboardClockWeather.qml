pragma ComponentBehavior: Bound

import QtQuick
import Quillarene

// The clock with the date card, and the weather or the hint that it comes with the hub.
Rectangle {
    required property DashboardForm form
    id: box
    objectName: "clockWeather"
    radius: 26
    border.width: 1.2
    border.color: Theme.stroke
    gradient: Gradient {
        orientation: Gradient.Vertical
        GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.38) }
        GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.5) }
    }
    Item {
        anchors.fill: parent
        anchors.margins: 14
        // 400 px wide, or as wide as the clock and the date card side by side at their own
        // sizes; the whole block scales down to fit the box.
        Column {
            id: clockColumn
            anchors.centerIn: parent
            width: Math.max(400, clockRow.implicitWidth)
            spacing: 12
            scale: Math.min(1, parent.width / width, parent.height / Math.max(1, implicitHeight))
            Row {
                id: clockRow
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                AnimatedClock {
                    id: dashClock
                    objectName: "dashClock"
                    anchors.verticalCenter: parent.verticalCenter
                    time: box.form.now
                    size: 92
                    // The box's black over the light theme's pale page is a mid grey, where
                    // white digits fade: the theme's text colour there, on a light glow.
                    ink: Theme.isDark ? "white" : Theme.text
                    glowColor: Theme.isDark ? Theme.accent : Theme.glow
                }
                DateCard {
                    objectName: "dashDate"
                    anchors.verticalCenter: parent.verticalCenter
                    time: box.form.now
                }
            }
            WeatherCard {
                objectName: "dashWeather"
                visible: box.form.hasWeather
                anchors.horizontalCenter: parent.horizontalCenter
                width: 400
                face: box.form.weather
            }
            AppText {
                objectName: "dashNoWeather"
                visible: !box.form.hasWeather
                anchors.horizontalCenter: parent.horizontalCenter
                width: 400
                horizontalAlignment: Text.AlignHCenter
                text: DashboardText.noWeather
                size: 12.5
                lineFactor: 1.6
                color: Theme.isDark ? Theme.textDim : Theme.text
                wrapMode: Text.Wrap
            }
        }
    }
}
