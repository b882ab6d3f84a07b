import QtQuick
import QtQuick.Controls.Basic
import Quillarene

// The boot screen: brand, progress and status while the loader runs, then the shell.
Item {
    id: screen
    required property BootApp boot

    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    Rectangle {
        anchors.fill: parent
        color: "#07040F"
    }

    Item {
        id: loading
        objectName: "loading"
        anchors.fill: parent
        opacity: screen.boot.loaded ? 0 : 1
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 650; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }

        Column {
            anchors.centerIn: parent
            spacing: 0

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Quillarene"
                color: "white"
                font.pixelSize: 40
                font.weight: 800
                font.letterSpacing: 1.0
                LayoutMirroring.enabled: false
            }
            Item { width: 1; height: 4 }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Gaming Hub"
                color: Qt.rgba(0xA8 / 255, 0x55 / 255, 0xF7 / 255, 0.9)
                font.pixelSize: 14
                font.weight: 600
                font.letterSpacing: 6
                LayoutMirroring.enabled: false
            }
            Item { width: 1; height: 34 }

            Rectangle {
                id: track
                objectName: "progressTrack"
                visible: !screen.boot.canRetry
                anchors.horizontalCenter: parent.horizontalCenter
                width: 280
                height: 6
                radius: 6
                color: Qt.rgba(1, 1, 1, 0.1)
                Rectangle {
                    id: fill
                    objectName: "progressFill"
                    anchors.left: parent.left  // the start side: right to left
                    height: parent.height
                    radius: 6
                    property real shown: 0
                    width: Math.max(0.02, Math.min(1, shown)) * parent.width
                    Component.onCompleted: shown = Qt.binding(function() { return screen.boot.progress })
                    Behavior on shown { NumberAnimation { duration: 500; easing.type: Easing.Bezier; easing.bezierCurve: [0.215, 0.61, 0.355, 1, 1, 1] } }
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: "#7C3AED" }
                        GradientStop { position: 1; color: "#A855F7" }
                    }
                }
            }
            Item { width: 1; height: 14; visible: track.visible }
            Text {
                id: status
                objectName: "status"
                visible: !screen.boot.canRetry
                anchors.horizontalCenter: parent.horizontalCenter
                text: screen.boot.status
                color: Qt.rgba(1, 1, 1, 0.72)
                font.pixelSize: 15
                font.weight: 500
            }

            Text {
                id: failure
                objectName: "failure"
                visible: screen.boot.canRetry
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, screen.width - 48)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: screen.boot.errorText
                color: "#FFB4A8"
                font.pixelSize: 15
                font.weight: 600
                lineHeight: 1.8
            }
            Item { width: 1; height: 16; visible: failure.visible }
            Button {
                id: retry
                objectName: "retry"
                visible: screen.boot.canRetry
                enabled: screen.boot.canRetry
                anchors.horizontalCenter: parent.horizontalCenter
                text: screen.boot.retryText
                font.pixelSize: 14
                font.weight: 700
                palette.buttonText: "white"
                background: Rectangle { color: "#7C3AED"; radius: 10; implicitWidth: 140; implicitHeight: 40 }
                onClicked: screen.boot.run()
            }
        }
    }

    Loader {
        id: shell
        objectName: "shell"
        anchors.fill: parent
        active: screen.boot.loaded
        opacity: 0
        Component.onCompleted: opacity = Qt.binding(function() { return screen.boot.loaded ? 1 : 0 })
        Behavior on opacity { NumberAnimation { duration: 650; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }
        sourceComponent: AgentShell { app: screen.boot.shell }
    }
}
