import QtQuick
import Quillarene

// A QR code on a rounded white square: 6 % margin, corner radius 7 % of the side.
Rectangle {
    id: qr
    property string text
    property real size: 188
    property color foreground: "#14091F"
    property color background: "white"

    width: size
    height: size
    radius: 0.07 * size
    antialiasing: true
    color: background

    QrPainter {
        objectName: "qrModules"
        anchors.fill: parent
        anchors.margins: 0.06 * qr.size
        text: qr.text
        color: qr.foreground
    }
}
