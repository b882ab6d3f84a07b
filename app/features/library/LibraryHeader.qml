pragma ComponentBehavior: Bound

import QtQuick
import Quillarene

// The top of the library list: the hero (unless searching) and the toolbar with the filter
// chips and the search field.
Column {
    id: header
    property HomeForm form: null
    property ArtSlideSource artLibrary: null

    objectName: "libraryHeader"
    spacing: 0

    // A filter chip of the toolbar.
    component FilterChip: Pressable {
        id: chip
        property string icon
        property string label
        property int value: 0
        readonly property bool selected: header.form !== null && header.form.filter === value

        objectName: "filter:" + value
        implicitWidth: chipRow.implicitWidth + 30
        implicitHeight: 40
        group: chips
        focusRadius: 18
        onActivated: if (header.form) header.form.filter = chip.value
        GradientBox {
            anchors.fill: parent
            radius: 18
            opacity: chip.selected ? 1 : 0
            startColor: Theme.accent
            endColor: Theme.accentDeep
            Behavior on opacity { NumberAnimation { duration: 180 } }
        }
        Rectangle {
            anchors.fill: parent
            radius: 18
            antialiasing: true
            opacity: chip.selected ? 0 : 1
            color: Theme.glass
            border.width: 1
            border.color: Theme.stroke
            Behavior on opacity { NumberAnimation { duration: 180 } }
        }
        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 7
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: chip.icon
                size: 18
                color: chip.selected ? Theme.onAccent : Theme.textDim
            }
            AppText {
                anchors.verticalCenter: parent.verticalCenter
                text: chip.label
                size: 13.5
                weight: 800
                color: chip.selected ? Theme.onAccent : Theme.text
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: if (header.form) header.form.filter = chip.value
        }
    }

        LibraryHero {
            width: parent.width
            visible: header.form !== null && header.form.heroShown
            form: header.form
            artLibrary: header.artLibrary
        }
        Item { width: 1; height: 18; visible: header.form !== null && header.form.heroShown }
        Item {
            objectName: "libraryToolbar"
            width: parent.width
            height: 46
            Row {
                id: chips
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                FilterChip { icon: "grid_view"; label: HomeText.filterAll; value: LibraryFilter.All }
                FilterChip { icon: "sports_esports"; label: HomeText.filterGames; value: LibraryFilter.Games }
                FilterChip { icon: "apps"; label: HomeText.filterApps; value: LibraryFilter.Apps }
            }
            Rectangle {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 320
                height: 44
                radius: 14
                color: Theme.glass
                border.width: search.activeFocus ? 1.6 : 1
                border.color: search.activeFocus ? Theme.accent : Theme.stroke
                Icon {
                    id: searchIcon
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    name: "search"
                    size: 20
                    color: Theme.textDim
                }
                TextInput {
                    id: search
                    objectName: "librarySearch"
                    anchors.left: searchIcon.right
                    anchors.right: clear.visible ? clear.left : parent.right
                    anchors.leftMargin: 8
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    font: Kit.font(14)
                    color: Theme.text
                    selectByMouse: true
                    activeFocusOnTab: true
                    clip: true
                    text: header.form ? header.form.search : ""
                    onTextEdited: if (header.form) header.form.search = text
                    AppText {
                        anchors.fill: parent
                        visible: search.text === ""
                        text: header.form ? header.form.searchHint : ""
                        size: 13
                        color: Theme.textDim
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                    }
                }
                Pressable {
                    id: clear
                    objectName: "searchClear"
                    anchors.right: parent.right
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    width: 26
                    height: 26
                    visible: search.text !== ""
                    focusRadius: 13
                    // Emptied from the keyboard, the field takes the keys back.
                    onActivated: {
                        if (header.form) header.form.search = ""
                        search.forceActiveFocus(Qt.TabFocusReason)
                    }
                    Icon {
                        anchors.centerIn: parent
                        name: "close"
                        size: 18
                        color: Theme.textDim
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: if (header.form) header.form.search = ""
                    }
                }
            }
        }
        Item { width: 1; height: 18 }
}
