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

    // The page-colour gradient of strength `dim` and the vignette over the field and every
    // picture. They are not layers of their own: the field and the pictures carry them in
    // their own pixels, so a still backdrop is one opaque full-screen draw.
    BackdropOverlay {
        id: overlay
        objectName: "artShade"
        anchors.fill: parent
        visible: false
        color: Theme.background
        topAlpha: 0.8 * backdrop.dim
        middleAlpha: backdrop.dim
        bottomAlpha: Math.min(backdrop.dim + 0.22, 1)
        vignetteRadius: 1.15
        vignetteFrom: 0.55
        vignetteAlpha: 0.5
        vignetteInPage: true
    }
    NeonField {
        objectName: "neonField"
        anchors.fill: parent
        // Under a picture that covers everything the field is not drawn at all.
        visible: !backdrop.covered
        // One texel a pixel: no filtering.
        smooth: false
        overlay: overlay
        surface: Theme.surface
        background: Theme.background
        glow: Theme.glow
        cyan: Theme.cyan
        text: Theme.text
        isDark: Theme.isDark
    }
    CrossFade {
        id: slides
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
                overlay: overlay
            }
        }
    }
    // A picture shown whole, with no fade running: it hides everything beneath it.
    readonly property bool covered: !slides.fading
                                    && (slides.current as CoverImage)?.status === CoverImage.Ready
}
