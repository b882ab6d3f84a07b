pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Quillarene

// The side panel: cover, launch button, tags, rating and facts.
Flickable {
    id: sideScroll
    required property GameDetailForm form
    objectName: "detailSidePanel"
    contentHeight: side.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    ColumnLayout {
        id: side
        width: parent.width
        spacing: 0

        Item {
            objectName: "detailCover"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 176
            Layout.preferredHeight: 176 * 3 / 2
            SoftShadow {
                anchors.fill: parent
                radius: 22
                shadows: [Kit.shadow(Kit.alpha(Theme.accent, 0.35), 0, 0, 30)]
            }
            RoundClip {
                anchors.fill: parent
                radius: 21
                DetailPic {
                    anchors.fill: parent
                    urls: sideScroll.form.coverUrls
                    decodeWidth: 400
                    tileGlyph: 80
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: 22
                antialiasing: true
                color: "transparent"
                border.color: Kit.alpha("white", 0.2)
                border.width: 1
            }
        }

        PrimaryButton {
            objectName: "detail-launch"
            Layout.topMargin: 14
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            label: DetailText.launch
            icon: "play_arrow"
            onPressed: sideScroll.form.launch()
        }

        Flow {
            objectName: "detailTags"
            Layout.topMargin: 16
            Layout.fillWidth: true
            spacing: 8
            visible: sideScroll.form.tags.length > 0
            Repeater {
                model: sideScroll.form.tags
                delegate: Pill {
                    required property var modelData
                    objectName: "tag:" + modelData.kind
                    text: modelData.text
                    icon: modelData.kind === "rating" ? "star" : ""
                    solid: modelData.kind !== "genre"
                    color: modelData.kind === "adult" ? Theme.danger : (modelData.kind === "rating" ? Theme.success : Theme.accent)
                }
            }
        }

        DetailUserRating {
            form: sideScroll.form
            Layout.topMargin: 14
            Layout.fillWidth: true
        }

        Rectangle {
            objectName: "detailFacts"
            Layout.topMargin: 14
            Layout.fillWidth: true
            implicitHeight: factsColumn.implicitHeight
            radius: 18
            antialiasing: true
            color: Kit.alpha("white", 0.05)
            border.color: Theme.stroke
            border.width: 1
            ColumnLayout {
                id: factsColumn
                width: parent.width
                spacing: 0
                Repeater {
                    model: sideScroll.form.facts
                    delegate: ColumnLayout {
                        id: fact
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        spacing: 0
                        Rectangle {
                            visible: fact.index > 0
                            Layout.fillWidth: true
                            implicitHeight: 1
                            color: Theme.stroke
                        }
                        RowLayout {
                            objectName: "fact:" + fact.modelData.label
                            Layout.fillWidth: true
                            Layout.margins: 14
                            Layout.topMargin: 9
                            Layout.bottomMargin: 9
                            spacing: 10
                            AppText {
                                text: fact.modelData.label
                                size: 12
                                weight: 700
                                color: Theme.textDim
                            }
                            AppText {
                                Layout.fillWidth: true
                                text: fact.modelData.value
                                size: 12.5
                                weight: 800
                                // Mirrored: the value stands at the end edge.
                                horizontalAlignment: Text.AlignRight
                                maximumLineCount: 2
                                wrapMode: Text.Wrap
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }
        }
    }
}
