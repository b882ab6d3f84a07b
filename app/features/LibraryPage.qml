pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Quillarene

// The library tab: the hero and the toolbar on top, then the sections of cards as rows of
// one list, so only the rows on screen are built.
Item {
    id: page
    property HomeForm form: null
    property ArtSlideSource artLibrary: null
    readonly property ListView list: view

    objectName: "libraryPage"

    // A filter chip of the toolbar.
    component FilterChip: Item {
        id: chip
        property string icon
        property string label
        property int value: 0
        readonly property bool selected: page.form !== null && page.form.filter === value

        objectName: "filter:" + value
        implicitWidth: chipRow.implicitWidth + 30
        implicitHeight: 40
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
            onClicked: if (page.form) page.form.filter = chip.value
        }
    }

    ListView {
        id: view
        objectName: "libraryList"
        anchors.fill: parent
        clip: true
        model: page.form ? page.form.rows : null
        cacheBuffer: 280
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        onWidthChanged: if (page.form) page.form.libraryWidth = width
        Component.onCompleted: if (page.form) page.form.libraryWidth = width
        ScrollBar.vertical: ScrollBar {}

        header: Column {
            width: view.width
            spacing: 0
            LibraryHero {
                width: parent.width
                visible: page.form !== null && page.form.heroShown
                form: page.form
                artLibrary: page.artLibrary
            }
            Item { width: 1; height: 18; visible: page.form !== null && page.form.heroShown }
            Item {
                objectName: "libraryToolbar"
                width: parent.width
                height: 46
                Row {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    FilterChip { icon: "grid_view"; label: "همه"; value: 0 }
                    FilterChip { icon: "sports_esports"; label: "بازی‌ها"; value: 1 }
                    FilterChip { icon: "apps"; label: "برنامه‌ها"; value: 2 }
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
                        clip: true
                        text: page.form ? page.form.search : ""
                        onTextEdited: if (page.form) page.form.search = text
                        AppText {
                            anchors.fill: parent
                            visible: search.text === ""
                            text: page.form ? page.form.searchHint : ""
                            size: 13
                            color: Theme.textDim
                            elide: Text.ElideRight
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                    Icon {
                        id: clear
                        objectName: "searchClear"
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        visible: search.text !== ""
                        name: "close"
                        size: 18
                        color: Theme.textDim
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: if (page.form) page.form.search = ""
                        }
                    }
                }
            }
            Item { width: 1; height: 18 }
        }
        footer: Item { width: 1; height: 28 }

        delegate: Item {
            id: row
            required property string kind
            required property string title
            required property string icon
            required property string count
            required property var cards

            width: view.width
            height: kind === "cards" ? 290 : (kind === "section" ? 36 : (kind === "gap" ? 22 : 122))

            AppText {
                objectName: "notFound"
                anchors.centerIn: parent
                visible: row.kind === "notFound"
                text: "چیزی پیدا نشد؛ نام دیگری را امتحان کن"
                size: 15
                weight: 700
                color: Theme.textDim
            }
            Row {
                objectName: "section:" + row.title
                visible: row.kind === "section"
                anchors.left: parent.left
                anchors.top: parent.top
                spacing: 0
                GradientBox {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 4
                    height: 22
                    radius: 4
                    startColor: Theme.accent
                    endColor: Theme.accentDeep
                }
                Item { width: 10; height: 1 }
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: row.icon
                    size: 20
                    color: Theme.accent
                }
                Item { width: 8; height: 1 }
                AppText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.title
                    size: 18
                    weight: 800
                }
                Item { width: 10; height: 1 }
                Pill {
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.count
                    color: Theme.textDim
                }
            }
            Row {
                visible: row.kind === "cards"
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.topMargin: 10
                spacing: 20
                Repeater {
                    model: row.kind === "cards" ? row.cards : []
                    GameCard {
                        required property var modelData
                        entry: modelData
                        form: page.form
                        artLibrary: page.artLibrary
                    }
                }
            }
        }
    }
}
