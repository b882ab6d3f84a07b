import QtQuick
import Quillarene

// The kit's one text style: Vazirmatn at a size and weight, the line a multiple of the size.
Text {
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
}
