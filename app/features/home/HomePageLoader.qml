import QtQuick
import Quillarene

// The home's page loader, holding what its pages are handed: a loaded page binds its required
// properties to these through its parent, as its component cannot see the home's ids.
Loader {
    property AgentController controller
    property GameArtLibrary artLibrary
    property DashboardServices services
    property HomeForm form
}
