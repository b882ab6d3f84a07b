import QtQuick
import Quillarene

// Placeholder until the chip is built: what the Steam client is doing.
Item {
    property SteamLinkNotifier notifier

    objectName: "steam-chip"
    implicitWidth: 180
    implicitHeight: 40
}
