import QtQuick
import Quillarene

// The shell's loader, holding what its screens are handed: a loaded screen binds its required
// properties to these through its parent, as its component cannot see the shell's ids.
Loader {
    property AgentController controller
    property GameArtLibrary artLibrary
    property DashboardServices services
    property AgentMusic music
}
