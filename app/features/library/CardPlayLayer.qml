import QtQuick
import QtQuick.Controls.Basic
import Quillarene

// A lit card's play layer: the card darkened and the round play button, which starts the
// item, by a click or by Enter.
Item {
    id: layer
    property GameCard card: null

    opacity: card ? card.playShown : 0

    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        radius: 22
        color: Kit.alpha("black", 0.28)
    }
    OuterShadow {
        anchors.fill: play
        radius: 31
        shadows: [Kit.shadow(Kit.alpha(Theme.accent, 0.65), 0, 0, 22)]
    }
    Pressable {
        id: play
        objectName: layer.card ? "play:" + layer.card.e.id : ""
        anchors.centerIn: parent
        width: 62
        height: 62
        focusRadius: 31
        onActivated: if (layer.card && layer.card.form) layer.card.form.launch(layer.card.e.id)
        GradientBox {
            anchors.fill: parent
            radius: 31
            startColor: Theme.accent
            endColor: Theme.accentDeep
        }
        Icon {
            anchors.centerIn: parent
            name: "play_arrow"
            size: 38
            color: Theme.onAccent
        }
        MouseArea {
            id: playArea
            anchors.fill: parent
            enabled: layer.card !== null && layer.card.lit
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: if (layer.card && layer.card.form) layer.card.form.launch(layer.card.e.id)
        }
        AppToolTip {
            id: tip
            visible: playArea.containsMouse
            text: HomeText.playTip
        }
    }
}
