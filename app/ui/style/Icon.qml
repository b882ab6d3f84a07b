import QtQuick
import Quillarene

// One icon of the rounded icon font, by its name in the icon table; an unknown name draws
// nothing. The box is size x size with the glyph centred in it.
Text {
    property string name
    property real size: 24

    width: size
    height: size
    text: Icons.glyph(name)
    font: Icons.font(size)
    color: Theme.text
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
