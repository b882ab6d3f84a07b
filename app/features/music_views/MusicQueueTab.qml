pragma ComponentBehavior: Bound

import QtQuick
import Quillarene

// The music panel's queue tab: the shuffle toggle over the queue, or the empty state.
Item {
    id: queue
    property MusicPanelForm form
    property color accent: Theme.accent
    property CoverCache cache

    objectName: "queueTab"
    MusicEmptyState {
        anchors.centerIn: parent
        visible: queue.form.queueRows.length === 0
        icon: "queue_music"
        title: MusicViewTexts.queueEmptyTitle
        body: MusicViewTexts.queueEmptyBody
    }
    Column {
        visible: queue.form.queueRows.length > 0
        anchors.fill: parent
        spacing: 8
        Pressable {
            objectName: "shuffleToggle"
            width: parent.width
            height: 42
            focusRadius: 14
            onActivated: queue.form.toggleShuffle()
            Rectangle {
                anchors.fill: parent
                radius: 14
                color: queue.form.shuffle ? Kit.alpha(queue.accent, 0.16) : Kit.alpha(Theme.text, 0.05)
                border.width: 1
                border.color: queue.form.shuffle ? Kit.alpha(queue.accent, 0.6) : Theme.stroke
            }
            Row {
                anchors.centerIn: parent
                spacing: 8
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "shuffle"
                    size: 18
                    color: queue.form.shuffle ? queue.accent : Theme.textDim
                }
                AppText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: queue.form.shuffle ? MusicViewTexts.shuffleOn : MusicViewTexts.shuffleOff
                    size: 12.5
                    weight: 700
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: queue.form.toggleShuffle()
            }
        }
        ListView {
            objectName: "queueList"
            width: parent.width
            height: Math.max(0, parent.height - 50)
            clip: true
            spacing: 4
            model: queue.form.queueRows
            delegate: MusicTrackTile {
                required property var modelData
                required property int index
                width: ListView.view.width
                cache: queue.cache
                row: modelData
                accent: queue.accent
                canPlay: !current
                canRemove: !current
                onPlay: queue.form.playQueued(index)
                onRemove: queue.form.removeQueued(index)
            }
        }
    }
}
