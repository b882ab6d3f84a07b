pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Quillarene

// The main column: title, media with its thumbnails, description and PC requirements.
Flickable {
    id: mainScroll
    required property GameDetailForm form
    property ArtSlideSource artLibrary
    objectName: "detailMain"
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
            text: mainScroll.form.title
            // Mirrored: a Latin title starts at the start edge too.
            horizontalAlignment: Text.AlignLeft
            size: mainScroll.form.compact ? 24 : 30
            weight: 900
            lineFactor: 1.25
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
        }

        DetailMediaBox {
            form: mainScroll.form
            artLibrary: mainScroll.artLibrary
            columnWidth: main.width
            Layout.topMargin: 14
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: boxHeight
            Layout.preferredWidth: boxHeight * 16 / 9
        }

        DetailThumbStrip {
            id: thumbs
            form: mainScroll.form
            Layout.topMargin: 10 - thumbs.ringRoom
            Layout.bottomMargin: -thumbs.ringRoom
            // Into the free space at the end edge; the start edge is the column's clip.
            Layout.leftMargin: -thumbs.ringRoom
            Layout.fillWidth: true
            Layout.preferredHeight: visible ? 64 + 2 * thumbs.ringRoom : 0
        }

        RowLayout {
            objectName: "detailLoading"
            visible: mainScroll.form.showLoadingRow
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

        DetailSection {
            Layout.topMargin: 22
            icon: "menu_book"
            title: DetailText.about
        }
        AppText {
            objectName: "detailDescription"
            Layout.topMargin: 10
            Layout.fillWidth: true
            text: mainScroll.form.description
            size: 14
            lineFactor: 1.95
            color: Kit.alpha(Theme.text, 0.92)
            wrapMode: Text.Wrap
        }

        DetailRequirements {
            form: mainScroll.form
            Layout.topMargin: 26
            Layout.fillWidth: true
        }
        Item { implicitHeight: 8 }
    }
}
