pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Quillarene

// The music panel's search tab: the query, the source and category chips, the catalogues'
// errors and the results.
Column {
    id: search
    property MusicPanelForm form
    property color accent: Theme.accent
    property CoverCache cache

    objectName: "searchTab"
    spacing: 8
    TextField {
        id: queryField
        objectName: "queryField"
        width: parent.width
        height: 42
        placeholderText: Kit.directed(MusicViewTexts.queryHint)
        placeholderTextColor: Theme.textDim
        font: Kit.font(14, 500)
        color: Theme.text
        // The search icon stands in front of the query: on the right in a right-to-left
        // layout, where the text starts.
        readonly property bool mirrored: LayoutMirroring.enabled
        leftPadding: mirrored ? 14 : 40
        rightPadding: mirrored ? 40 : 14
        text: search.form.query
        onTextEdited: search.form.query = text
        background: Rectangle {
            radius: 16
            color: Kit.alpha(Theme.text, 0.06)
            border.width: queryField.activeFocus ? 1 : 0
            border.color: Kit.alpha(search.accent, 0.7)
            Icon {
                objectName: "queryIcon"
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: 20
                color: Theme.textDim
            }
        }
    }
    ListView {
        id: sourceRow
        objectName: "sourceChips"
        width: parent.width
        height: 38
        orientation: ListView.Horizontal
        // The row scrolls inside the panel's inset; a chip past its end is cut at the inset,
        // with room at both ends for the focus ring.
        clip: true
        leftMargin: 4
        rightMargin: 4
        spacing: 8
        model: search.form.sourceChips
        delegate: Chip {
            required property var modelData
            objectName: "source:" + modelData.source
            label: modelData.label
            tint: modelData.all ? search.accent : modelData.color
            selected: modelData.selected
            onTapped: search.form.chooseSource(modelData.source)
        }
        WheelHScroll { target: sourceRow }
    }
    ListView {
        id: categoryRow
        objectName: "categoryChips"
        visible: search.form.showCategories
        width: parent.width
        height: visible ? 38 : 0
        orientation: ListView.Horizontal
        // The row scrolls inside the panel's inset; a chip past its end is cut at the inset,
        // with room at both ends for the focus ring.
        clip: true
        leftMargin: 4
        rightMargin: 4
        spacing: 8
        model: search.form.categoryChips
        delegate: Chip {
            required property var modelData
            objectName: "category:" + modelData.key
            small: true
            label: modelData.label
            tint: search.accent
            selected: modelData.selected
            onTapped: search.form.chooseCategory(modelData.key)
        }
        WheelHScroll { target: categoryRow }
    }
    AppText {
        objectName: "errorLines"
        visible: text.length > 0
        width: parent.width
        text: search.form.errorLines
        size: 11.5
        lineFactor: 1.7
        color: Theme.danger
        wrapMode: Text.WordWrap
    }
    Item {
        id: results
        width: parent.width
        height: Math.max(0, search.height - y)
        Spinner {
            objectName: "resultsSpinner"
            anchors.centerIn: parent
            visible: search.form.resultsState === "spinner"
            color: search.accent
        }
        MusicEmptyState {
            objectName: "resultsEmpty"
            anchors.centerIn: parent
            visible: search.form.resultsState === "noResults" || search.form.resultsState === "start"
            icon: search.form.resultsState === "noResults" ? "search_off" : "explore"
            title: search.form.resultsState === "noResults" ? MusicViewTexts.noResultTitle
                                                         : MusicViewTexts.startTitle
            body: search.form.resultsState === "noResults" ? MusicViewTexts.noResultBody
                                                        : MusicViewTexts.startBody
        }
        ListView {
            objectName: "resultList"
            anchors.fill: parent
            visible: search.form.resultsState === "list"
            clip: true
            spacing: 4
            model: search.form.resultRows
            delegate: MusicTrackTile {
                required property var modelData
                required property int index
                width: ListView.view.width
                cache: search.cache
                row: modelData
                accent: search.accent
                canPlay: true
                canAdd: true
                onPlay: search.form.playResult(index)
                onAdd: search.form.addResult(index)
            }
        }
        ProgressBar {
            anchors.top: parent.top
            width: parent.width
            height: 2
            visible: search.form.loading && search.form.resultsState === "list"
            indeterminate: true
            background: Item {}
            contentItem: Rectangle { color: search.accent }
        }
    }

    // A rounded chip; its row keeps 8 pixels after it on the end side.
    component Chip: Pressable {
        id: chip
        property string label
        property color tint: Theme.accent
        property bool selected: false
        property bool small: false
        signal tapped()
        y: ListView.view ? (ListView.view.height - height) / 2 : 0
        width: chipText.implicitWidth + 28
        height: 32
        focusRadius: 20
        group: ListView.view
        onActivated: chip.tapped()
        Rectangle {
            id: chipBox
            anchors.fill: parent
            radius: 20
            color: chip.selected ? Kit.alpha(chip.tint, 0.2) : Kit.alpha(Theme.text, 0.05)
            border.width: 1
            border.color: chip.selected ? Kit.alpha(chip.tint, 0.7) : Theme.stroke
            AppText {
                id: chipText
                anchors.centerIn: parent
                text: chip.label
                size: chip.small ? 12 : 12.5
                weight: 700
                color: chip.selected ? Theme.text : Theme.textDim
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: chip.tapped()
            }
        }
    }
}
