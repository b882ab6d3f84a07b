pragma ComponentBehavior: Bound

import QtQuick
import Quillarene

// One card's box in a row: its share of the row when wide, the page's width when stacked.
Item {
    required property DashboardForm form
    id: block
    property real rowHeight
    property real flex: 1
    property real flexSum: 1
    property int count: 1
    width: form.wide ? Math.floor((form.pageWidth - 16 * (count - 1)) * flex / flexSum) : form.pageWidth
    height: rowHeight
}
