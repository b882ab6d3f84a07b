pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Quillarene

// The PC requirements: minimum and recommended, side by side when there is room.
ColumnLayout {
    id: requirements
    required property GameDetailForm form
    objectName: "detailRequirements"
    visible: requirements.form.hasRequirements
    spacing: 0
    DetailSection {
        icon: "memory"
        title: DetailText.requirements
    }
    GridLayout {
        Layout.topMargin: 12
        Layout.fillWidth: true
        columns: requirements.form.requirementsSideBySide ? 2 : 1
        columnSpacing: 14
        rowSpacing: 12
        DetailReqColumn {
            objectName: "reqMinimum"
            visible: requirements.form.minimumRows.length > 0
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            title: DetailText.minimum
            rows: requirements.form.minimumRows
            tone: Theme.accentDeep
        }
        DetailReqColumn {
            objectName: "reqRecommended"
            visible: requirements.form.recommendedRows.length > 0
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            title: DetailText.recommended
            rows: requirements.form.recommendedRows
            tone: Theme.success
        }
    }
    AppText {
        Layout.topMargin: 8
        text: DetailText.source
        size: 11
        color: Theme.textDim
    }
}
