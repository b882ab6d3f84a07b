import QtQuick
import Quillarene

// A centred icon, title and body where a list has nothing to show.
Column {
    id: empty
    property string icon
    property string title
    property string body
    width: parent ? parent.width - 40 : 300
    spacing: 6
    Icon {
        anchors.horizontalCenter: parent.horizontalCenter
        name: empty.icon
        size: 40
        color: Theme.textDim
    }
    AppText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: empty.title
        size: 14.5
        weight: 800
    }
    AppText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: empty.body
        size: 12.5
        lineFactor: 1.9
        wrapMode: Text.WordWrap
        color: Theme.textDim
    }
}
