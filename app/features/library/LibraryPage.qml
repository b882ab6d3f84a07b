pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Quillarene

// The library tab: the hero and the toolbar on top, then the sections of cards as rows of
// one list, so only the rows on screen are built. Tab goes through it as it reads, the arrows
// along the grid of cards.
Item {
    id: page
    required property HomeForm form
    required property ArtSlideSource artLibrary
    readonly property ListView list: view
    // The list reaches this far past the page on either side, and its rows keep it free, so a
    // lifted card at the edge and its focus ring are not cut by the list's clip.
    readonly property real ringRoom: 10

    objectName: "libraryPage"

    // The form lays the cards out in rows for the width inside that room.
    Binding {
        target: page.form
        property: "libraryWidth"
        value: view.width - 2 * page.ringRoom
        when: page.form !== null
    }

    // The list builds and reuses its rows in no order of its own.
    TabByPlace {
        area: view
        mirrored: page.LayoutMirroring.enabled
    }

    ListView {
        id: view
        objectName: "libraryList"
        anchors.fill: parent
        anchors.leftMargin: -page.ringRoom
        anchors.rightMargin: -page.ringRoom
        clip: true
        // The arrows are the cards'; the list's current row means nothing here.
        keyNavigationEnabled: false
        // Only once the form lays the rows out for this width: rows made for no width would
        // be built as delegates and then all rebuilt.
        model: page.form && page.form.libraryWidth > 0 ? page.form.rows : null
        cacheBuffer: 0
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        delegate: Item {
            id: row
            required property string kind
            required property string title
            required property string icon
            required property string count
            required property var keys
            // A row kept aside by the list for reuse lets go of its cards' records.
            property bool pooled: false

            ListView.onPooled: pooled = true
            ListView.onReused: pooled = false

            width: view.width
            height: kind === "cards" ? 290 : (kind === "section" ? 36 : (kind === "gap" ? 22
                    : (kind === "head" ? head.height : 122)))

            // The hero and the toolbar: the list's first row. A ListView header would not
            // be built here (its component cannot see this file's ids).
            Loader {
                id: head
                x: page.ringRoom
                width: parent.width - 2 * page.ringRoom
                source: row.kind === "head" ? "LibraryHeader.qml" : ""
                onLoaded: {
                    item.form = page.form
                    item.artLibrary = page.artLibrary
                }
            }

            AppText {
                objectName: row.kind === "notFound" ? "notFound" : ""
                anchors.centerIn: parent
                visible: row.kind === "notFound"
                text: HomeText.notFound
                size: 15
                weight: 700
                color: Theme.textDim
            }
            Row {
                objectName: row.kind === "section" ? "section:" + row.title : ""
                visible: row.kind === "section"
                anchors.left: parent.left
                anchors.leftMargin: page.ringRoom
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
            // The row's resting card shadows, beneath all its cards: drawn together, and the
            // cards' pictures and texts then go together too.
            Item {
                visible: row.kind === "cards"
                anchors.fill: cardRow
                Repeater {
                    model: cards.count
                    OuterShadow {
                        required property int index
                        readonly property GameCard card: index < cards.count
                                                         ? cards.itemAt(index) as GameCard : null
                        x: card ? card.x : 0
                        y: card ? card.y : 0
                        width: card ? card.width : 0
                        height: card ? card.height : 0
                        radius: 24
                        visible: card !== null && card.visible && card.restShadowOutside
                        shadows: card ? card.restShadows : []
                    }
                }
            }
            Row {
                id: cardRow
                visible: row.kind === "cards"
                anchors.left: parent.left
                anchors.leftMargin: page.ringRoom
                anchors.top: parent.top
                anchors.topMargin: 10
                spacing: 20
                // A fixed set of card slots per row, so a pooled row only takes new records.
                Repeater {
                    id: cards
                    model: row.kind === "cards" && page.form ? page.form.columns : 0
                    GameCard {
                        ownsRestShadow: false
                        required property int index
                        // A slot looks its record up only when its key changes, so a row
                        // that changes elsewhere leaves this card's bindings alone.
                        readonly property string key: !row.pooled && index < row.keys.length
                                                      ? row.keys[index] : ""
                        entry: key !== "" && page.form ? page.form.cardFor(key) : null
                        visible: entry !== null
                        group: view
                        form: page.form
                        artLibrary: page.artLibrary
                    }
                }
            }
        }
    }
}
