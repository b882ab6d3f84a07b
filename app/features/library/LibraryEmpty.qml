import QtQuick
import Quillarene

// The library without any item: a word on why, and the way back to the dashboard.
Item {
    id: empty
    required property HomeForm form

    objectName: "libraryEmpty"

    GlassPanel {
        anchors.centerIn: parent
        width: Math.min(460, parent.width)
        radius: 28
        Column {
            width: parent.width
            spacing: 0
            Icon { anchors.horizontalCenter: parent.horizontalCenter; name: "sports_esports"; size: 56; color: Theme.accent }
            Item { width: 1; height: 14 }
            AppText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: HomeText.emptyTitle
                size: 19
                weight: 800
                wrapMode: Text.Wrap
            }
            Item { width: 1; height: 8 }
            AppText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: HomeText.emptyHint
                size: 13.5
                lineFactor: 1.7
                color: Theme.textDim
                wrapMode: Text.Wrap
            }
            Item { width: 1; height: 20 }
            PrimaryButton {
                objectName: "emptyBack"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 240
                height: 54
                label: HomeText.emptyBack
                icon: "dashboard"
                onPressed: if (empty.form) empty.form.page = HomePage.Dashboard
            }
        }
    }
}
