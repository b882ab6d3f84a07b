import QtQuick
import Quillarene

// The application shell: one screen per controller view. Compact views fill their small box,
// which hangs at the top centre of the window (centred in developer mode). The admin dialog
// opens over the lock and home screens when the hot key asks.
Item {
    id: root
    property AgentApp app
    readonly property AgentController controller: app ? app.controller : null
    readonly property bool compact: app ? app.contentBox.width > 0 : false
    readonly property int view: controller ? controller.view : -1
    // What the loader shows: the view's name, or empty before the controller exists.
    readonly property string viewName: controller ? controller.viewName : ""

    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Loader {
        id: content
        objectName: "viewContent"
        width: root.compact ? root.app.contentBox.width : root.width
        height: root.compact ? root.app.contentBox.height : root.height
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.compact && !root.app.centreCompact ? 0 : (root.height - height) / 2
        sourceComponent: {
            switch (root.view) {
            case 0: return homeView
            case 1: return setupView
            case 2: return lockView
            case 3: return activeView
            case 4: return adminView
            default: return null
            }
        }
        // Every screen takes the controller; the full-window ones take the art library too.
        onLoaded: {
            item.controller = root.controller
            if (item.artLibrary !== undefined) item.artLibrary = root.app.artLibrary
            if (item.services !== undefined) item.services = root.app.dashboardServices
            if (item.music !== undefined) item.music = root.app.music
        }
    }

    ScreenSweep {
        objectName: "screenSweep"
        screen: content.item as Item
    }

    Component {
        id: homeView
        HomeScreen {}
    }
    Component {
        id: setupView
        SetupScreen {}
    }
    Component {
        id: lockView
        LockScreen {}
    }
    Component {
        id: activeView
        ActiveView {}
    }
    Component {
        id: adminView
        AdminChip {}
    }

    BuildStamp {
        visible: root.view >= 0 && root.view <= 2
    }

    AdminDialog {
        id: adminDialog
        objectName: "adminDialog"
        controller: root.controller
        backdrop: content
        onClosed: if (root.app && root.app.adminHotkey) root.app.adminHotkey.dialogClosed()
    }

    Connections {
        target: root.app
        function onShowAdminDialog() { adminDialog.open() }
    }
}
