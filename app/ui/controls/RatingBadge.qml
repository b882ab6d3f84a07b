import QtQuick
import Quillarene

// A critic rating 0..100: green from 75, amber from 50, red below.
Item {
    id: badge
    property int rating: 0
    readonly property color tone: rating >= 75 ? Theme.success
                                  : (rating >= 50 ? Theme.warning : Theme.danger)

    objectName: "ratingBadge"
    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 6

    // It lies on a picture of any colour: the tone's glass over the dark backing the card's
    // store badge has, so the white digits read on a pale cover or a light tile alike.
    Rectangle {
        anchors.fill: parent
        radius: 20
        antialiasing: true
        color: Kit.alpha("black", 0.62)
    }
    Rectangle {
        anchors.fill: parent
        radius: 20
        antialiasing: true
        color: Kit.alpha(badge.tone, 0.2)
        border.width: 1
        border.color: Kit.alpha(badge.tone, 0.9)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "star"
            size: 15
            color: badge.tone
        }
        AppText {
            anchors.verticalCenter: parent.verticalCenter
            text: Fa.digits(badge.rating)
            size: 13
            weight: 900
            lineFactor: 1.3
            color: "white"
        }
    }
}
