import QtQuick
import Quillarene

// The gradient call to action. Without an action it is disabled (half opacity, arrow cursor);
// while loading it shows three bouncing dots and takes no clicks. Focused from the keyboard it
// lights as under the pointer.
Pressable {
    id: button
    property string label
    property string icon
    property bool hasAction: true
    property bool loading: false
    signal pressed()

    readonly property bool live: hasAction && !loading
    readonly property bool hovered: area.containsMouse
    property bool down: false

    implicitHeight: 54
    implicitWidth: 48 + (icon !== "" ? 30 : 0) + caption.implicitWidth
    armed: live
    focusRadius: 18
    onActivated: button.pressed()

    scale: down ? 0.97 : (hovered && live ? 1.025 : 1)
    Behavior on scale {
        NumberAnimation { duration: 160; easing.type: Easing.Bezier; easing.bezierCurve: Kit.easeOutCubic }
    }
    opacity: hasAction || loading ? 1 : 0.5
    Behavior on opacity { NumberAnimation { duration: 200 } }

    property real lit: (hovered || activeFocus) && live ? 1 : 0
    Behavior on lit { NumberAnimation { duration: 220 } }

    SoftShadow {
        objectName: "buttonShadow"
        anchors.fill: parent
        radius: 18
        shadows: [Kit.shadow(Kit.alpha(Theme.accent, 0.32 + 0.23 * button.lit), 0, 10, 22 + 12 * button.lit)]
    }
    Rectangle {
        anchors.fill: parent
        radius: 18
        antialiasing: true
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Theme.accentDeep }
            GradientStop { position: 1; color: Theme.accent }
        }
    }

    Row {
        id: labelRow
        objectName: "buttonLabel"
        anchors.centerIn: parent
        spacing: button.icon !== "" ? 10 : 0
        opacity: button.loading ? 0 : 1
        visible: opacity > 0
        Behavior on opacity {
            NumberAnimation { duration: 220; easing.type: Easing.Bezier; easing.bezierCurve: button.loading ? Kit.linear : Kit.easeOutBack }
        }
        Glyph {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.icon !== ""
            width: 20
            height: 20
            name: button.icon
            color: Theme.onAccent
        }
        AppText {
            id: caption
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Math.max(0, button.width - 48 - (button.icon !== "" ? 30 : 0)))
            text: button.label
            size: 15.5
            weight: 800
            color: Theme.onAccent
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    LoadingDots {
        id: dots
        objectName: "buttonDots"
        anchors.centerIn: parent
        color: Theme.onAccent
        opacity: button.loading ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            NumberAnimation { duration: 220; easing.type: Easing.Bezier; easing.bezierCurve: button.loading ? Kit.easeOutBack : Kit.linear }
        }
        NumberAnimation on phase { from: 0; to: 1; duration: 900; loops: Animation.Infinite; running: dots.visible }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: button.live ? Qt.PointingHandCursor : Qt.ArrowCursor
        onPressed: button.down = button.live
        onReleased: button.down = false
        onCanceled: button.down = false
        onExited: button.down = false
        onClicked: if (button.live) button.pressed()
    }
}
