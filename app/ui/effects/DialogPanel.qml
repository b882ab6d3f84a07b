import QtQuick
import Quillarene

// The glass of a dialog over a page: the page under it is blurred (`backdrop`) and dimmed as
// the dialog's barrier dims the rest, or, with no backdrop to blur, hidden behind the dialog
// colour. Either way no label of the page can be read through it and run into the dialog's own.
GlassPanel {
    raised: true
    radius: 28
    blur: 26
    solid: backdrop ? "transparent" : Theme.canvas
    veil: Qt.rgba(0, 0, 0, 0.7)
}
