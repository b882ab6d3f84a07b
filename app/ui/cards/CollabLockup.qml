pragma ComponentBehavior: Bound

import QtQuick
import Qt5Compat.GraphicalEffects
import Quillarene

// The hub's icon × the cafe's logo: one row when compact, with the cafe's name and the maker's
// line below when full.
Item {
    id: lockup
    property bool compact: false
    property string name
    property url logoSource

    readonly property real edge: compact ? 38 : 66
    readonly property string shownName: name.trim()

    implicitWidth: compact ? compactRow.implicitWidth : fullColumn.implicitWidth
    implicitHeight: compact ? compactRow.implicitHeight : fullColumn.implicitHeight

    component HubIcon: Item {
        width: lockup.edge
        height: lockup.edge
        SoftShadow {
            anchors.fill: parent
            radius: 0.28 * lockup.edge
            shadows: [Kit.shadow(Kit.alpha(Theme.accent, 0.55), 0, 0, 0.4 * lockup.edge)]
        }
        RoundClip {
            anchors.fill: parent
            radius: 0.26 * lockup.edge
            Image {
                anchors.fill: parent
                source: Brand.hubIcon
                sourceSize.width: Math.ceil(lockup.edge * 2)
                fillMode: Image.PreserveAspectCrop
            }
        }
    }
    component Connector: Item {
        id: link
        width: lockup.compact ? 26 : 54
        height: lockup.edge
        readonly property real sign: lockup.compact ? 18 : 24
        Row {
            // Reading order: the line before the sign lies towards the hub icon.
            anchors.centerIn: parent
            Rectangle {
                visible: !lockup.compact
                anchors.verticalCenter: parent.verticalCenter
                width: (link.width - link.sign) / 2
                height: 2
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Kit.alpha(Theme.accent, 0) }
                    GradientStop { position: 1; color: Theme.accent }
                }
            }
            Rectangle {
                width: link.sign
                height: link.sign
                radius: width / 2
                antialiasing: true
                color: Kit.alpha(Theme.accent, 0.2)
                border.width: 1
                border.color: Kit.alpha(Theme.accent, 0.7)
                AppText {
                    anchors.centerIn: parent
                    text: "\u00D7"
                    size: lockup.compact ? 12 : 16
                    weight: 800
                    lineFactor: 1.0
                }
            }
            Rectangle {
                visible: !lockup.compact
                anchors.verticalCenter: parent.verticalCenter
                width: (link.width - link.sign) / 2
                height: 2
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.accentDeep }
                    GradientStop { position: 1; color: Kit.alpha(Theme.accentDeep, 0) }
                }
            }
        }
    }

    Row {
        id: compactRow
        objectName: "lockupRow"
        visible: lockup.compact
        anchors.fill: parent
        HubIcon {}
        Connector {}
        GamenetLogo { name: lockup.name; source: lockup.logoSource; size: lockup.edge }
        Item { width: 10; height: 1; visible: lockup.shownName !== "" }
        AppText {
            objectName: "lockupName"
            visible: lockup.shownName !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: lockup.shownName
            size: 14
            weight: 800
            // White lifted off the picture by its shadow; the light theme's text colour on the
            // light theme's pale backdrop, where white would vanish.
            color: Theme.isDark ? "white" : Theme.text
            elide: Text.ElideRight
            maximumLineCount: 1
            layer.enabled: Theme.isDark
            layer.effect: DropShadow {
                radius: 12
                samples: 25
                color: Qt.rgba(0, 0, 0, 0.54)
            }
        }
    }

    Column {
        id: fullColumn
        visible: !lockup.compact
        anchors.fill: parent
        Row {
            objectName: "lockupRow"
            anchors.horizontalCenter: parent.horizontalCenter
            HubIcon {}
            Connector {}
            GamenetLogo { name: lockup.name; source: lockup.logoSource; size: lockup.edge }
        }
        Item { width: 1; height: 12; visible: lockup.shownName !== "" }
        AppText {
            objectName: "lockupName"
            visible: lockup.shownName !== ""
            width: Math.min(implicitWidth, Math.max(lockup.width, 1))
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            text: lockup.shownName
            size: 22
            weight: 900
            lineFactor: 1.3
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        AppText {
            objectName: "lockupMaker"
            visible: lockup.shownName !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            text: Brand.withMaker
            size: 12
            weight: 600
            letterSpacing: 0.5
            color: Theme.textDim
        }
    }
}
