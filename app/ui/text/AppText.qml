import QtQuick
import Quillarene

// The kit's one text style: Vazirmatn at a size and weight, the line a multiple of the size.
// A line with a right-to-left letter runs right to left, whatever its first letter; a line with
// none runs left to right in place; an `ltr` text (an address, a code, a technical value) runs
// left to right as a whole.
Text {
    id: label
    // What the line says, as given: it is shown through `direction`, over the Text's own text.
    property string text
    property bool ltr: false
    property real size: 14
    property int weight: 500
    property real lineFactor: Kit.lineHeight
    property real letterSpacing: 0

    font: Kit.font(size, weight, letterSpacing)
    lineHeightMode: Text.FixedHeight
    lineHeight: size * lineFactor
    color: Theme.text
    // Outside texts (hub, cloud, PC) are never read as markup: an <img> would be fetched.
    textFormat: Text.PlainText

    TextDirection {
        target: label
        text: label.text
        leftToRight: label.ltr
    }
}
