pragma ComponentBehavior: Bound

import QtQuick
import Quillarene

// The news slider and the clock with the weather, side by side when wide.
Flow {
    id: newsRow
    required property DashboardForm form
    spacing: 16
    DashboardBlock {
        form: newsRow.form
        rowHeight: 270
        flex: 5
        flexSum: 8
        count: 2
        DashboardNewsHero {
            form: newsRow.form
            anchors.fill: parent
        }
    }
    DashboardBlock {
        form: newsRow.form
        rowHeight: 270
        flex: 3
        flexSum: 8
        count: 2
        DashboardClockWeather {
            form: newsRow.form
            anchors.fill: parent
        }
    }
}
