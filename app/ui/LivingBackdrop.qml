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
    readonly property LivingBackdropState model: living

    clip: true

    LivingBackdropState {
        id: living
        library: backdrop.library
        interval: backdrop.interval
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }
    CrossFade {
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

                CoverImage {
                    id: cover
                    objectName: "livingImage"
                    width: slideItem.width
                    height: slideItem.height
                    visible: slideItem.picture && !slideItem.failed
                    source: slideItem.picture ? slideItem.slide.image : ""
                    scale: 1.08 + 0.06 * living.zoom
                    x: (0.5 - living.zoom) * 70
                }
                SceneView {
                    objectName: "livingScene"
                    anchors.fill: parent
                    visible: !slideItem.picture || slideItem.failed
                    // Off the clock unless it is the slide's picture.
                    scenes: visible ? living.scenes : null
                    scene: slideItem.slide.scene
                }
            }
        }
    }
    Rectangle {
        objectName: "livingDim"
        anchors.fill: parent
        color: "black"
        opacity: living.dim ? 0.28 : 0
        Behavior on opacity { NumberAnimation { duration: 900 } }
    }
    Rectangle {
        objectName: "livingShade"
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Kit.alpha(Theme.background, 0.64) }
            GradientStop { position: 0.5; color: Kit.alpha(Theme.background, 0.204) }
            GradientStop { position: 1; color: Kit.alpha(Theme.background, 0.68) }
        }
    }
    Vignette {
        anchors.fill: parent
        color: "black"
        alpha: 0.5
        radiusFactor: 1.1
        from: 0.5
    }
    CrossFade {
        objectName: "livingCredit"
        x: 28
        y: backdrop.height - 18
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
