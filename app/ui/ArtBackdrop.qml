pragma ComponentBehavior: Bound

import QtQuick
import Quillarene

// The pairing screen's and the home launcher's background: the neon field, the art library's
// pictures one after another with a cross-fade and a slow breathing zoom, then a page-colour
// gradient of strength `dim` and a vignette.
Item {
    id: backdrop
    property ArtSlideSource library: null
    property real dim: 0.62
    property int interval: 14000
    readonly property ArtBackdropState model: art

    clip: true

    ArtBackdropState {
        id: art
        library: backdrop.library
        interval: backdrop.interval
    }

    NeonField {
        objectName: "neonField"
        anchors.fill: parent
        surface: Theme.surface
        background: Theme.background
        glow: Theme.glow
        cyan: Theme.cyan
        text: Theme.text
        isDark: Theme.isDark
    }
    CrossFade {
        objectName: "artSlides"
        anchors.fill: parent
        duration: 1400
        slide: art.slide
        delegate: Component {
            CoverImage {
                property var slide
                objectName: "artImage"
                source: slide.image ?? ""
                scale: 1.04 + 0.05 * art.zoom
            }
        }
    }
    Rectangle {
        objectName: "artShade"
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Kit.alpha(Theme.background, 0.8 * backdrop.dim) }
            GradientStop { position: 0.5; color: Kit.alpha(Theme.background, backdrop.dim) }
            GradientStop { position: 1; color: Kit.alpha(Theme.background, Math.min(backdrop.dim + 0.22, 1)) }
        }
    }
    Vignette {
        anchors.fill: parent
        color: Theme.background
        alpha: 0.5
        radiusFactor: 1.15
        from: 0.55
    }
}
