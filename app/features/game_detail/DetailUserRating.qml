pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Quillarene

// The customers' rating: five stars, the average and the count of votes.
Rectangle {
    id: rating
    required property GameDetailForm form
    objectName: "detailUserRating"
    visible: rating.form.hasUserRating
    implicitHeight: 52
    radius: 18
    antialiasing: true
    color: Kit.alpha(Theme.warning, 0.1)
    border.color: Kit.alpha(Theme.warning, 0.35)
    border.width: 1
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 0
        Row {
            id: stars
            // The stars fill from the reading start.
            Repeater {
                model: rating.form.stars
                delegate: Icon {
                    id: star
                    required property string modelData
                    required property int index
                    objectName: "star:" + index + ":" + modelData
                    name: modelData === "full" ? "star" : (modelData === "half" ? "star_half" : "star_border")
                    size: 22
                    color: Theme.warning
                    // The half star's glyph is filled on its left; right to left the full
                    // stars stand on its right, so it is turned to face them.
                    transform: Scale {
                        origin.x: star.width / 2
                        xScale: star.modelData === "half"
                                && stars.effectiveLayoutDirection === Qt.RightToLeft ? -1 : 1
                    }
                }
            }
        }
        Item { implicitWidth: 10 }
        AppText {
            objectName: "detailRatingText"
            text: rating.form.ratingText
            size: 15
            weight: 900
        }
        Item { Layout.fillWidth: true }
        AppText {
            objectName: "detailRatingCount"
            visible: text !== ""
            text: rating.form.ratingCountText
            size: 11.5
            weight: 700
            color: Theme.textDim
        }
    }
}
