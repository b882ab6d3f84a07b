pragma ComponentBehavior: Bound

import QtQuick
import Quillarene

// The lock screen's background: animated scenes, featured games' art with their credit and the
// cafe's pictures, one after another every `interval`, cross-fading; pictures drift in a slow
// zoom and pan. A dimming layer, a page-colour gradient and a vignette keep text readable.
Item {
    id: backdrop
    property ArtSlideSource library: null
    property int interval: 18000
    // The credit gives way where a screen needs its corner.
    property bool creditShown: true
    readonly property LivingBackdropState model: living

    clip: true

    LivingBackdropState {
        id: living
        library: backdrop.library
        interval: backdrop.interval
    }

    // The dimming, the page-colour gradient and the vignette over every slide. The slides
    // apply it to their own pixels (three blended full-screen layers would cost three times a
    // frame); the item itself draws the page colour under them while a fade lets it show.
    BackdropOverlay {
        id: overlay
        objectName: "livingOverlay"
        anchors.fill: parent
        color: Theme.background
        // A black vignette under the light theme's pale veil would turn the corners grey,
        // where neither dark nor white text reads: there it takes the page colour.
        vignetteInPage: !Theme.isDark
        dim: dimLevel.opacity
        restDim: dimLevel.rest
        visible: slides.fading
    }
    CrossFade {
        id: slides
        objectName: "livingSlides"
        anchors.fill: parent
        duration: 1800
        slide: living.slide
        delegate: Component {
            Item {
                id: slideItem
                property var slide
                readonly property bool picture: slide.kind === "image"
                readonly property bool failed: picture && (slide.image.toString() === ""
                                                           || cover.status === CoverImage.Error)
                objectName: "livingSlide"

                // The page colour while the picture is on its way.
                BackdropOverlay {
                    anchors.fill: parent
                    color: overlay.color
                    dim: overlay.dim
                    visible: slideItem.picture && !slideItem.failed
                             && cover.status !== CoverImage.Ready
                }
                CoverImage {
                    id: cover
                    objectName: "livingImage"
                    width: slideItem.width
                    height: slideItem.height
                    visible: slideItem.picture && !slideItem.failed
                    source: slideItem.picture ? slideItem.slide.image : ""
                    scale: 1.08 + 0.06 * living.drawnZoom
                    x: (0.5 - living.drawnZoom) * 70
                    overlay: overlay
                }
                SceneView {
                    objectName: "livingScene"
                    anchors.fill: parent
                    visible: !slideItem.picture || slideItem.failed
                    // Off the clock unless it is the slide's picture.
                    scenes: visible ? living.scenes : null
                    scene: slideItem.slide.scene
                    overlay: overlay
                }
            }
        }
    }
    // The dimming's level: 0.28 on picture slides, eased over 900 ms; the overlay applies it.
    Item {
        id: dimLevel
        objectName: "livingDim"
        visible: false
        readonly property real rest: living.dim ? 0.28 : 0
        opacity: rest
        Behavior on opacity { NumberAnimation { duration: 900 } }
    }
    // Where a credit's chip stands, its bottom left corner: above the build stamp's band.
    readonly property real creditLeft: 28
    readonly property real creditBottom: Math.max(18, Brand.stampReach)
    // The corner the largest credit of the cycle takes: a screen over the backdrop keeps clear
    // of it whichever game shows, so nothing on it moves as the slides change.
    readonly property rect creditCorner: Qt.rect(creditLeft, height - creditBottom - creditSizes.tallest,
                                                 creditSizes.widest, creditSizes.tallest)

    // Every credit of the cycle, laid out unseen, to measure the corner.
    Item {
        id: creditSizes
        readonly property real widest: {
            let w = 0
            for (let i = 0; i < creditRepeater.count; ++i) {
                const chip = creditRepeater.itemAt(i)
                if (chip) w = Math.max(w, chip.width)
            }
            return w
        }
        readonly property real tallest: {
            let h = 0
            for (let i = 0; i < creditRepeater.count; ++i) {
                const chip = creditRepeater.itemAt(i)
                if (chip) h = Math.max(h, chip.height)
            }
            return h
        }
        opacity: 0
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        Repeater {
            id: creditRepeater
            model: living.credits
            delegate: CreditChip {
                required property var modelData
                slide: modelData
            }
        }
    }

    CrossFade {
        objectName: "livingCredit"
        visible: backdrop.creditShown
        x: backdrop.creditLeft
        y: backdrop.height - backdrop.creditBottom
        width: 0
        height: 0
        fillItems: false
        duration: 900
        slide: living.credit
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        delegate: Component {
            CreditChip {
                objectName: "creditChip"
            }
        }
    }
}
