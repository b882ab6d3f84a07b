pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Quillarene

// A divider between the rows of a settings card, with room above and below.
Item {
    width: parent ? parent.width : 0
    height: 21
    Rectangle {
        y: 10
        width: parent.width
        height: 1
        color: Theme.stroke
    }
}
