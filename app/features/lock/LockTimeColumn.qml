import QtQuick
import Qt5Compat.GraphicalEffects
import Quillarene

// The lock screen's time column: the greeting (wide layout only), the clock, the date and the
// weather.
Column {
    id: times
    property LockForm form
    property bool wide
    property SceneClock pace

    objectName: "lockTimeColumn"
    width: Math.max(greetingBlock.width, clockBlock.width, dateBlock.width, weatherBlock.width)
    spacing: 18

    // Sized by hand: a Pane that starts hidden keeps an empty content size.
    Reveal {
        id: greetingBlock
        visible: times.wide
        width: greeting.implicitWidth
        height: greeting.implicitHeight
        delay: 100
        anchors.horizontalCenter: parent.horizontalCenter
        // The greeting and its shadow are kept in one texture: the shadow's blur
        // is worked out again only when the greeting changes, not every frame.
        // The texture reaches past the greeting as far as the shadow does.
        Item {
            id: greetingLayer
            objectName: "greetingLayer"
            readonly property real reach: 12
            x: -reach
            y: -reach
            width: greeting.implicitWidth + 2 * reach
            height: greeting.implicitHeight + 2 * reach
            layer.enabled: true
            Column {
                id: greeting
                objectName: "greeting"
                x: greetingLayer.reach
                y: greetingLayer.reach
                spacing: 2
                layer.enabled: true
                // The light theme's backdrops are paler: a deeper shadow there.
                layer.effect: DropShadow {
                    radius: 10
                    samples: 21
                    spread: Theme.isDark ? 0 : 0.55
                    color: Qt.rgba(0, 0, 0, Theme.isDark ? 0.6 : 0.85)
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 10
                    Icon {
                        objectName: "greetingIcon"
                        anchors.verticalCenter: parent.verticalCenter
                        name: times.form.greetingIcon
                        size: 30
                        color: Theme.accentDeep
                    }
                    AppText {
                        objectName: "greetingText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: times.form.greeting
                        size: 28
                        weight: 900
                        lineFactor: 1.4
                        color: "white"
                    }
                }
                AppText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: LockText.ready
                    size: 15
                    weight: 600
                    color: Kit.alpha("white", 0.72)
                }
            }
        }
    }
    Reveal {
        id: clockBlock
        offset: Qt.point(0, 30)
        anchors.horizontalCenter: parent.horizontalCenter
        AnimatedClock {
            objectName: "lockClock"
            time: times.form.now
            size: times.wide ? 150 : 112
            pace: times.pace
        }
    }
    Reveal {
        id: dateBlock
        delay: times.wide ? 260 : 220
        anchors.horizontalCenter: parent.horizontalCenter
        DateCard {
            objectName: "lockDate"
            time: times.form.now
            pace: times.pace
        }
    }
    Reveal {
        id: weatherBlock
        visible: times.form.hasWeather
        width: weatherCard.implicitWidth
        height: weatherCard.implicitHeight
        delay: times.wide ? 420 : 360
        anchors.horizontalCenter: parent.horizontalCenter
        WeatherCard {
            id: weatherCard
            objectName: "weatherCard"
            width: 400
            face: times.form.weather
            pace: times.pace
        }
    }
}
