import QtQuick
import QtQuick.Window
import Quillarene

// The one top-level window; C++ shapes and shows it.
Window {
    id: root
    required property BootApp boot
    visible: false
    color: "#07040F"
    title: "Quillarene Agent"

    BootScreen {
        anchors.fill: parent
        boot: root.boot
    }
}
