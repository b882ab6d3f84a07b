import QtQuick
import Quillarene

// One toast over the whole window: rises in, stays 3200 ms from its creation, sinks out, then
// asks Toast to remove it. It takes no pointer input.
Item {
    id: view
    objectName: "toast"
    property string message
    property int kind: 1  // success, error, info
    property bool active: true
    property real t: 0

    readonly property color tone: kind === 0 ? Theme.success : (kind === 1 ? Theme.danger : Theme.accent)
    readonly property string glyph: kind === 0 ? "success" : (kind === 1 ? "error" : "info")

    anchors.fill: parent
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    NumberAnimation {
        target: view
        property: "t"
        from: 0
        to: 1
        duration: 300
        running: view.active
    }
    Timer {
        interval: 3200
        running: view.active
        onTriggered: leave.start()
    }
    NumberAnimation {
        id: leave
        target: view
        property: "t"
        to: 0
        duration: 420
        onFinished: if (view.active) Toast.dismiss(view)
    }

    Item {
        id: card
        objectName: "toastCard"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 28
        width: Math.min(520, row.implicitWidth + 36, view.width)
        height: row.height + 26
        opacity: view.t
        transform: [
            Scale {
                origin.x: card.width / 2
                origin.y: card.height / 2
                xScale: Kit.toastScale(view.t)
                yScale: Kit.toastScale(view.t)
            },
            Translate { y: Kit.toastShift(view.t) }
        ]

        SoftShadow {
            anchors.fill: parent
            radius: 18
            shadows: [Kit.shadow(Kit.alpha(view.tone, 0.3), 0, 10, 28)]
        }
        Rectangle {
            anchors.fill: parent
            radius: 18
            antialiasing: true
            color: Theme.isDark ? "#111826" : "white"
            border.width: 1
            border.color: Kit.alpha(view.tone, 0.6)
        }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 11
            Glyph {
                anchors.verticalCenter: parent.verticalCenter
                width: 22
                height: 22
                name: view.glyph
                color: view.tone
            }
            AppText {
                id: words
                objectName: "toastText"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 520 - 36 - 33)
                text: view.message
                size: 14
                weight: 700
                wrapMode: Text.Wrap
            }
        }
    }
}
