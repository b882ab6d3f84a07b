pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillarene

// One launch item with its catalogue entry, as a modal dialog over the home screen: cover,
// launch button, tags, rating and facts at the side; title, media, description and the PC
// requirements in the main column. The state lives in GameDetailForm. The launch button
// closes the dialog, then hands the item's id to launchRequested (the home's launch action).
Popup {
    id: dialog
    property AgentController controller
    property ArtSlideSource artLibrary
    property GameInfoLibrary gameInfo
    property string itemId
    readonly property GameDetailForm detailForm: form
    signal launchRequested(string itemId)

    objectName: "gameDetailDialog"
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: form.dialogWidth
    height: form.dialogHeight
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    background: null
    // Each opening starts at the top of both columns.
    onAboutToShow: { mainScroll.contentY = 0; sideScroll.contentY = 0 }

    T.Overlay.modal: Rectangle {
        objectName: "detailBarrier"
        color: Qt.rgba(0, 0, 0, 0.78)
        Accessible.name: DetailText.close
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 240; easing.type: Easing.Bezier; easing.bezierCurve: Kit.easeOut }
        NumberAnimation { property: "scale"; from: 0.97; to: 1; duration: 240; easing.type: Easing.Bezier; easing.bezierCurve: Kit.easeOutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 240; easing.type: Easing.Bezier; easing.bezierCurve: Kit.easeOut }
        NumberAnimation { property: "scale"; from: 1; to: 0.97; duration: 240; easing.type: Easing.Bezier; easing.bezierCurve: Kit.easeOutCubic }
    }

    GameDetailForm {
        id: form
        controller: dialog.controller
        gameInfo: dialog.gameInfo
        artLibrary: dialog.artLibrary
        itemId: dialog.itemId
        windowWidth: dialog.parent ? dialog.parent.width : 1920
        windowHeight: dialog.parent ? dialog.parent.height : 1080
        onLaunchRequested: id => { dialog.close(); dialog.launchRequested(id) }
    }

    // A picture that tries its addresses in order and ends at its fallback: the item's tile
    // (tileGlyph above 0), the unknown-name letter tile (letterTile) or nothing.
    component DetailPic: Item {
        id: pic
        property var urls: []
        property int decodeWidth: 400
        property int tried: 0
        property real tileGlyph: 0
        property bool letterTile: false
        readonly property bool failed: tried >= urls.length

        onUrlsChanged: tried = 0
        Image {
            anchors.fill: parent
            visible: status === Image.Ready
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            cache: false
            sourceSize.width: pic.decodeWidth
            source: pic.failed ? "" : pic.urls[pic.tried]
            onStatusChanged: if (status === Image.Error) pic.tried++
        }
        DetailTile {
            anchors.fill: parent
            visible: pic.failed && pic.tileGlyph > 0
            glyphSize: pic.tileGlyph
        }
        DetailLetter {
            anchors.fill: parent
            visible: pic.failed && pic.letterTile
        }
    }

    // The item's own tile: a gradient with the game glyph.
    component DetailTile: Rectangle {
        property real glyphSize: 80
        gradient: Gradient {
            GradientStop { position: 0; color: Kit.alpha(Theme.accent, 0.55) }
            GradientStop { position: 1; color: Kit.alpha(Theme.accentDeep, 0.85) }
        }
        Icon {
            anchors.centerIn: parent
            name: "sports_esports"
            size: Math.min(parent.glyphSize, parent.width * 0.6)
            color: Kit.alpha("white", 0.85)
        }
    }

    // A letter tile of an unknown name.
    component DetailLetter: Rectangle {
        color: Kit.alpha(Theme.accent, 0.22)
        AppText {
            anchors.centerIn: parent
            text: "؟"
            size: 20
            weight: 900
        }
    }

    component Section: Row {
        id: section
        property string icon
        property string title
        spacing: 0
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 4
            height: 20
            radius: 4
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.accent }
                GradientStop { position: 1; color: Theme.accentDeep }
            }
        }
        Item { width: 10; height: 1 }
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: section.icon
            size: 19
            color: Theme.accent
        }
        Item { width: 8; height: 1 }
        AppText {
            anchors.verticalCenter: parent.verticalCenter
            text: section.title
            size: 16.5
            weight: 900
        }
    }

    component ReqColumn: Rectangle {
        id: column
        property string title
        property var rows: []
        property color tone: Theme.accent
        implicitHeight: reqBody.implicitHeight + 32
        radius: 20
        antialiasing: true
        color: Kit.alpha(tone, 0.07)
        border.color: Kit.alpha(tone, 0.32)
        border.width: 1
        ColumnLayout {
            id: reqBody
            anchors.fill: parent
            anchors.margins: 16
            spacing: 0
            RowLayout {
                spacing: 8
                Icon { name: "developer_board"; size: 18; color: column.tone }
                AppText { text: column.title; size: 13.5; weight: 900; color: column.tone }
            }
            Item { implicitHeight: 10 }
            Repeater {
                model: column.rows
                delegate: ColumnLayout {
                    id: row
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.topMargin: 5
                    Layout.bottomMargin: 5
                    spacing: 0
                    AppText {
                        Layout.fillWidth: true
                        visible: row.modelData.label !== ""
                        text: row.modelData.label
                        size: 11.5
                        weight: 700
                        lineFactor: 1.55
                        color: Theme.textDim
                        wrapMode: Text.Wrap
                    }
                    AppText {
                        Layout.fillWidth: true
                        LayoutMirroring.enabled: false
                        text: row.modelData.value
                        ltr: true
                        size: 12.5
                        weight: row.modelData.label !== "" ? 600 : 500
                        lineFactor: 1.6
                        wrapMode: Text.Wrap
                        horizontalAlignment: row.modelData.label !== "" ? Text.AlignRight : Text.AlignLeft
                    }
                }
            }
        }
    }

    Item {
        objectName: "detailBox"
        anchors.fill: parent
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        SoftShadow {
            anchors.fill: parent
            radius: 30
            shadows: [Kit.shadow(Kit.alpha(Theme.accent, 0.28), 0, 0, 44)]
        }
        Rectangle {
            anchors.fill: parent
            radius: 30
            antialiasing: true
            color: Theme.surface
        }
        RoundClip {
            anchors.fill: parent
            anchors.margins: 1
            radius: 29

            DetailPic {
                anchors.fill: parent
                opacity: 0.22
                urls: form.heroUrls
                decodeWidth: 700
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: Kit.alpha(Theme.surface, 0.55) }
                    GradientStop { position: 1; color: Kit.alpha(Theme.surface, 0.96) }
                }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 30
            antialiasing: true
            color: "transparent"
            border.color: Kit.alpha(Theme.accent, 0.5)
            border.width: 1.4
        }

        RowLayout {
            anchors.fill: parent
            anchors.margins: 24
            spacing: 26

            // The side panel.
            Flickable {
                id: sideScroll
                objectName: "detailSidePanel"
                Layout.preferredWidth: form.compact ? 250 : 300
                Layout.fillHeight: true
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
                                urls: form.coverUrls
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
                        onPressed: form.launch()
                    }

                    Flow {
                        objectName: "detailTags"
                        Layout.topMargin: 16
                        Layout.fillWidth: true
                        spacing: 8
                        visible: form.tags.length > 0
                        Repeater {
                            model: form.tags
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

                    Rectangle {
                        objectName: "detailUserRating"
                        visible: form.hasUserRating
                        Layout.topMargin: 14
                        Layout.fillWidth: true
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
                                // The stars fill from the reading start.
                                Repeater {
                                    model: form.stars
                                    delegate: Icon {
                                        required property string modelData
                                        required property int index
                                        objectName: "star:" + index + ":" + modelData
                                        name: modelData === "full" ? "star" : (modelData === "half" ? "star_half" : "star_border")
                                        size: 22
                                        color: Theme.warning
                                    }
                                }
                            }
                            Item { implicitWidth: 10 }
                            AppText {
                                objectName: "detailRatingText"
                                text: form.ratingText
                                size: 15
                                weight: 900
                            }
                            Item { Layout.fillWidth: true }
                            AppText {
                                objectName: "detailRatingCount"
                                visible: text !== ""
                                text: form.ratingCountText
                                size: 11.5
                                weight: 700
                                color: Theme.textDim
                            }
                        }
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
                                model: form.facts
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

            // The main column.
            Flickable {
                id: mainScroll
                objectName: "detailMain"
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentHeight: main.implicitHeight + 8
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                ColumnLayout {
                    id: main
                    // 6 px free at the end (left) edge.
                    x: 6
                    width: mainScroll.width - 6
                    spacing: 0

                    AppText {
                        objectName: "detailTitle"
                        Layout.fillWidth: true
                        Layout.rightMargin: 56
                        text: form.title
                        // Mirrored: a Latin title starts at the start edge too.
                        horizontalAlignment: Text.AlignLeft
                        size: form.compact ? 24 : 30
                        weight: 900
                        lineFactor: 1.25
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                    }

                    Item {
                        id: mediaBox
                        objectName: "detailMedia"
                        readonly property real boxHeight: Math.max(0, Math.min(main.width * 9 / 16, form.compact ? 300 : 380))
                        Layout.topMargin: 14
                        Layout.alignment: Qt.AlignHCenter
                        Layout.preferredHeight: boxHeight
                        Layout.preferredWidth: boxHeight * 16 / 9

                        SoftShadow {
                            anchors.fill: parent
                            radius: 22
                            shadows: [Kit.shadow(Qt.rgba(0, 0, 0, 0.5), 0, 10, 26)]
                        }
                        RoundClip {
                            anchors.fill: parent
                            radius: 21
                            Rectangle { anchors.fill: parent; color: "black" }
                            DetailPic {
                                objectName: "detailPicture"
                                anchors.fill: parent
                                opacity: form.showTrailer ? 0 : 1
                                Behavior on opacity { NumberAnimation { duration: 260 } }
                                urls: form.mainImageUrls
                                decodeWidth: 1200
                                tileGlyph: 120
                            }
                            // The trailer's place; a picture slot stops the trailer.
                            Item {
                                id: trailerSlot
                                objectName: "trailerSlot"
                                property string source: form.trailerSource
                                anchors.fill: parent
                                visible: opacity > 0
                                opacity: form.showTrailer ? 1 : 0
                                Behavior on opacity { NumberAnimation { duration: 260 } }
                                TrailerView {
                                    anchors.fill: parent
                                    artLibrary: dialog.artLibrary
                                    trailer: form.shownTrailer
                                    fallbackPosters: form.trailerFallbackPosters
                                }
                            }
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: 22
                            antialiasing: true
                            color: "transparent"
                            border.color: Kit.alpha(Theme.accent, 0.35)
                            border.width: 1
                        }
                    }

                    ListView {
                        id: strip
                        objectName: "detailThumbs"
                        visible: form.slotCount > 1
                        Layout.topMargin: 10
                        Layout.fillWidth: true
                        Layout.preferredHeight: visible ? 64 : 0
                        orientation: ListView.Horizontal
                        spacing: 8
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        model: form.thumbs
                        WheelHScroll { target: strip }
                        delegate: Item {
                            id: thumb
                            required property var modelData
                            objectName: "media:" + modelData.index
                            width: 108
                            height: 64
                            RoundClip {
                                anchors.fill: parent
                                anchors.margins: 2
                                radius: 12
                                DetailPic {
                                    anchors.fill: parent
                                    urls: thumb.modelData.urls
                                    decodeWidth: 240
                                    letterTile: true
                                }
                                Rectangle {
                                    anchors.fill: parent
                                    visible: thumb.modelData.trailer
                                    color: Qt.rgba(0, 0, 0, 0.4)
                                    Icon {
                                        anchors.centerIn: parent
                                        name: "play_circle_filled"
                                        size: 30
                                        color: "white"
                                    }
                                }
                                Rectangle {
                                    anchors.fill: parent
                                    visible: !thumb.modelData.selected
                                    color: Qt.rgba(0, 0, 0, 0.18)
                                }
                            }
                            Rectangle {
                                anchors.fill: parent
                                radius: 14
                                antialiasing: true
                                color: "transparent"
                                border.width: 2
                                border.color: thumb.modelData.selected ? Theme.accent : "transparent"
                                Behavior on border.color { ColorAnimation { duration: 150 } }
                            }
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: form.select(thumb.modelData.index)
                            }
                        }
                    }

                    RowLayout {
                        objectName: "detailLoading"
                        visible: form.showLoadingRow
                        Layout.topMargin: 10
                        spacing: 10
                        TopupSpinner { size: 14; stroke: 2 }
                        AppText {
                            text: DetailText.loading
                            size: 12.5
                            weight: 600
                            color: Theme.textDim
                        }
                    }

                    Section {
                        Layout.topMargin: 22
                        icon: "menu_book"
                        title: DetailText.about
                    }
                    AppText {
                        objectName: "detailDescription"
                        Layout.topMargin: 10
                        Layout.fillWidth: true
                        text: form.description
                        size: 14
                        lineFactor: 1.95
                        color: Kit.alpha(Theme.text, 0.92)
                        wrapMode: Text.Wrap
                    }

                    ColumnLayout {
                        objectName: "detailRequirements"
                        visible: form.hasRequirements
                        Layout.topMargin: 26
                        Layout.fillWidth: true
                        spacing: 0
                        Section {
                            icon: "memory"
                            title: DetailText.requirements
                        }
                        GridLayout {
                            Layout.topMargin: 12
                            Layout.fillWidth: true
                            columns: form.requirementsSideBySide ? 2 : 1
                            columnSpacing: 14
                            rowSpacing: 12
                            ReqColumn {
                                objectName: "reqMinimum"
                                visible: form.minimumRows.length > 0
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                Layout.alignment: Qt.AlignTop
                                title: DetailText.minimum
                                rows: form.minimumRows
                                tone: Theme.accentDeep
                            }
                            ReqColumn {
                                objectName: "reqRecommended"
                                visible: form.recommendedRows.length > 0
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                Layout.alignment: Qt.AlignTop
                                title: DetailText.recommended
                                rows: form.recommendedRows
                                tone: Theme.success
                            }
                        }
                        AppText {
                            Layout.topMargin: 8
                            text: DetailText.source
                            size: 11
                            color: Theme.textDim
                        }
                    }
                    Item { implicitHeight: 8 }
                }
            }
        }

        // The close button.
        Rectangle {
            objectName: "detail-close"
            anchors.top: parent.top
            anchors.topMargin: 22
            anchors.right: parent.right
            anchors.rightMargin: 24
            width: 42
            height: 42
            radius: 21
            antialiasing: true
            color: Qt.rgba(0, 0, 0, 0.55)
            border.color: Theme.stroke
            border.width: 1
            Icon {
                anchors.centerIn: parent
                name: "close"
                size: 22
                color: Theme.text
            }
            MouseArea {
                id: closeArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: dialog.close()
            }
            ToolTip {
                id: closeTip
                visible: closeArea.containsMouse
                delay: 500
                text: DetailText.close
                contentItem: AppText {
                    LayoutMirroring.enabled: true
                    LayoutMirroring.childrenInherit: true
                    text: closeTip.text
                    size: 12
                    color: "white"
                }
            }
        }
    }
}
