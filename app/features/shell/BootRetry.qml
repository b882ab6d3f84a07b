import QtQuick
import QtQuick.Controls.Basic
import Quillarene

// The boot screen's retry button, shown after a failed run.
Button {
    id: retry
    property BootApp boot
    objectName: "retry"
    visible: retry.boot !== null && retry.boot.canRetry
    enabled: visible
    text: retry.boot ? BootText.retry : ""
    leftPadding: 22
    rightPadding: 22
    contentItem: AppText {
        text: retry.text
        size: 14
        weight: 700
        color: "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitWidth: 140
        implicitHeight: 42
        radius: 21
        color: "#7C3AED"
        opacity: retry.enabled ? 1 : 0.5
    }
    onClicked: if (retry.boot) retry.boot.run()
}
