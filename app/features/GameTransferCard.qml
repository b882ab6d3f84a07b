import QtQuick
import Quillarene

// Placeholder until the card is built: a game copied onto this PC (a copyProgress).
Item {
    property string gameName
    property string sourceName
    property string deviceName
    property var progress

    objectName: "transferCard"
    implicitWidth: 380
    implicitHeight: 150
}
