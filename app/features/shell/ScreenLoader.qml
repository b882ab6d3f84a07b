import QtQuick
import Quillarene

// The shell's loader, holding what its screens are handed: a loaded screen binds its required
// properties to these through its parent, as its component cannot see the shell's ids. Each
// screen reads from the app only what it takes (the dashboard's services are made when first
// read).
Loader {
    property AgentApp app
    property AgentController controller
}
