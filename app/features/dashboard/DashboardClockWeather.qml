pragma ComponentBehavior: Bound

import QtQuick
import Quillarene

// The clock with the date card, and the weather or the hint that it comes with the hub.
Rectangle {
    required property DashboardForm form
    readonly property var texts: form.texts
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
        Column {
            id: clockColumn
            anchors.centerIn: parent
            width: 400
            spacing: 12
            scale: Math.min(1, parent.width / width, parent.height / Math.max(1, implicitHeight))
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                AnimatedClock {
                    id: dashClock
                    objectName: "dashClock"
                    anchors.verticalCenter: parent.verticalCenter
                    time: box.form.now
                    size: 92
                }
                // The date card shrinks to what the clock leaves of the 400 px.
                Item {
                    readonly property real fit: Math.min(1, Math.max(0.1, 400 - 12 - dashClock.width) / Math.max(1, dateCard.width))
                    anchors.verticalCenter: parent.verticalCenter
                    width: dateCard.width * fit
                    height: dateCard.height * fit
                    DateCard {
                        id: dateCard
                        objectName: "dashDate"
                        anchors.centerIn: parent
                        time: box.form.now
                        scale: parent.fit
                    }
                }
            }
            WeatherCard {
                objectName: "dashWeather"
                visible: box.form.hasWeather
                width: 400
                face: box.form.weather
            }
            AppText {
                objectName: "dashNoWeather"
                visible: !box.form.hasWeather
                width: 400
                horizontalAlignment: Text.AlignHCenter
                text: box.texts.noWeather
                size: 12.5
                lineFactor: 1.6
                color: Theme.textDim
                wrapMode: Text.Wrap
            }
        }
    }
}
