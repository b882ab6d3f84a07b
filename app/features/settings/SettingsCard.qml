pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Quillarene

// A glass card of the settings page: an icon tile, a title, a subtitle, an optional button
// and its rows.
GlassPanel {
    id: card
    property string icon
    property string title
    property string subtitle
    property alias trailing: trailingSlot.data
    default property alias rows: rowsColumn.data

    radius: 26
    blur: 26
    dense: true
    leftPadding: 24
    rightPadding: 24
    topPadding: 22
    bottomPadding: 22

    Column {
        width: parent.width
        spacing: 14
        Item {
            width: parent.width
            height: Math.max(46, heading.implicitHeight, trailingSlot.childrenRect.height)
            Item {
                id: tile
                width: 46
                height: 46
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                SoftShadow {
                    anchors.fill: parent
                    radius: 16
                    shadows: [Kit.shadow(Kit.alpha(Theme.accent, 0.4), 0, 0, 16)]
                }
                Shape {
                    anchors.fill: parent
                    antialiasing: true
                    ShapePath {
                        strokeWidth: -1
                        fillGradient: LinearGradient {
                            x1: 46; y1: 0; x2: 0; y2: 46
                            GradientStop { position: 0; color: Theme.accent }
                            GradientStop { position: 1; color: Theme.accentDeep }
                        }
                        startX: 16; startY: 0
                        PathLine { x: 30; y: 0 }
                        PathArc { x: 46; y: 16; radiusX: 16; radiusY: 16 }
                        PathLine { x: 46; y: 30 }
                        PathArc { x: 30; y: 46; radiusX: 16; radiusY: 16 }
                        PathLine { x: 16; y: 46 }
                        PathArc { x: 0; y: 30; radiusX: 16; radiusY: 16 }
                        PathLine { x: 0; y: 16 }
                        PathArc { x: 16; y: 0; radiusX: 16; radiusY: 16 }
                    }
                }
                Icon {
                    anchors.centerIn: parent
                    name: card.icon
                    size: 26
                    color: Theme.onAccent
                }
            }
            Column {
                id: heading
                anchors.left: tile.right
                anchors.leftMargin: 14
                anchors.right: trailingSlot.left
                anchors.rightMargin: trailingSlot.width > 0 ? 10 : 0
                anchors.verticalCenter: parent.verticalCenter
                AppText {
                    width: parent.width
                    text: card.title
                    size: 20
                    weight: 900
                    lineFactor: 1.3
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                }
                AppText {
                    width: parent.width
                    text: card.subtitle
                    size: 12.5
                    lineFactor: 1.5
                    color: Theme.textDim
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                }
            }
            Item {
                id: trailingSlot
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: childrenRect.width
                height: childrenRect.height
            }
        }
        Column {
            id: rowsColumn
            width: parent.width
        }
    }
}
