pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Quillarene

// The side panel: cover, launch button, tags, rating and facts. It scrolls in a clip that
// reaches past its top and sides by the dialog's inset, so the cover's glow and the launch
// button's shadow are drawn whole instead of cut at the panel's edge; at the bottom it ends
// where the main column does.
Item {
    id: panel
    required property GameDetailForm form
    readonly property real glowRoom: 24
    property alias contentY: sideScroll.contentY
    objectName: "detailSidePanel"

    Flickable {
        id: sideScroll
        anchors.fill: parent
        anchors.margins: -panel.glowRoom
        anchors.bottomMargin: 0
        contentHeight: side.implicitHeight + panel.glowRoom
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: side
            x: panel.glowRoom
            y: panel.glowRoom
            width: panel.width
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
                        urls: panel.form.coverUrls
                        decodeWidth: 400
                        tileGlyph: 80
                        name: panel.form.itemName
                        iconFile: panel.form.itemIcon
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
                onPressed: panel.form.launch()
            }

            Flow {
                objectName: "detailTags"
                Layout.topMargin: 16
                Layout.fillWidth: true
                spacing: 8
                visible: panel.form.tags.length > 0
                Repeater {
                    model: panel.form.tags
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
                form: panel.form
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
                        model: panel.form.facts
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
}
