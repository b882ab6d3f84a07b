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
    // What the loader shows: the view's name, or empty before the controller exists.
    readonly property string viewName: controller ? controller.viewName : ""

    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    ScreenLoader {
        id: content
        objectName: "viewContent"
        width: root.compact ? root.app.contentBox.width : root.width
        height: root.compact ? root.app.contentBox.height : root.height
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.compact && !root.app.centreCompact ? 0 : (root.height - height) / 2
        app: root.app
        controller: root.controller
        sourceComponent: {
            if (!root.controller) return null
            switch (root.controller.view) {
            case AgentView.Home: return homeView
            case AgentView.Setup: return setupView
            case AgentView.Locked: return lockView
            case AgentView.Active: return activeView
            case AgentView.Admin: return adminView
            default: return null
            }
        }
    }

    ScreenSweep {
        objectName: "screenSweep"
        screen: content.item as Item
    }

    // Every screen takes the controller; the full-window ones take the art library too.
    Component {
        id: homeView
        HomeScreen {
            readonly property ScreenLoader host: parent as ScreenLoader
            controller: host ? host.controller : null
            artLibrary: host && host.app ? host.app.artLibrary : null
            services: host && host.app ? host.app.dashboardServices : null
            music: host && host.app ? host.app.music : null
        }
    }
    Component {
        id: setupView
        SetupScreen {
            readonly property ScreenLoader host: parent as ScreenLoader
            controller: host ? host.controller : null
            artLibrary: host && host.app ? host.app.artLibrary : null
        }
    }
    Component {
        id: lockView
        LockScreen {
            readonly property ScreenLoader host: parent as ScreenLoader
            controller: host ? host.controller : null
            artLibrary: host && host.app ? host.app.artLibrary : null
        }
    }
    Component {
        id: activeView
        ActiveView {
            readonly property ScreenLoader host: parent as ScreenLoader
            controller: host ? host.controller : null
            music: host && host.app ? host.app.music : null
        }
    }
    Component {
        id: adminView
        AdminChip {
            readonly property ScreenLoader host: parent as ScreenLoader
            controller: host ? host.controller : null
        }
    }

    BuildStamp {
        visible: root.controller !== null && (root.controller.view === AgentView.Home
                                              || root.controller.view === AgentView.Setup
                                              || root.controller.view === AgentView.Locked)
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
