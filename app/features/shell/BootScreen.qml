import QtQuick
import Quillarene

// The boot screen: aurora, ring and brand while the loader runs, then a cross-fade to the shell.
Item {
    id: screen
    required property BootApp boot

    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    Rectangle {
        anchors.fill: parent
        color: "#07040F"
    }

    Item {
        id: loading
        objectName: "loading"
        anchors.fill: parent
        opacity: screen.boot.loaded ? 0 : 1
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 650 } }

        // The screen's one 6 s cycle; it runs in lite mode too.
        property real cycle
        NumberAnimation on cycle { from: 0; to: 1; duration: 6000; loops: Animation.Infinite; running: loading.visible }

        AuroraPainter {
            objectName: "aurora"
            anchors.fill: parent
            t: loading.cycle
        }

        Column {
            anchors.centerIn: parent

            Item {
                objectName: "mark"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 190
                height: 190
                RingPainter {
                    id: ring
                    objectName: "ring"
                    anchors.fill: parent
                    t: loading.cycle
                }
                Item {
                    anchors.centerIn: parent
                    width: 112
                    height: 112
                    SoftShadow {
                        objectName: "iconGlow"
                        anchors.fill: parent
                        radius: 32
                        shadows: [Kit.shadow(Kit.alpha("#A855F7", 0.35 + 0.3 * ring.breath), 0, 0, 30 + 22 * ring.breath)]
                    }
                    // The icon with round corners through the kit's precompiled picture
                    // program: the first frame waits for no effect library.
                    Image {
                        id: icon
                        objectName: "icon"
                        anchors.fill: parent
                        visible: false
                        source: Brand.agentIcon
                        sourceSize.width: 224
                        sourceSize.height: 224
                        fillMode: Image.PreserveAspectCrop
                    }
                    ShaderEffect {
                        anchors.fill: parent
                        opacity: icon.status === Image.Ready ? 1 : 0
                        Behavior on opacity {
                            NumberAnimation { duration: 450; easing.type: Easing.Bezier; easing.bezierCurve: Kit.easeOut }
                        }
                        property variant source: icon
                        property vector4d crop: Qt.vector4d(0, 0, 1, 1)
                        property size box: Qt.size(width, height)
                        property real radius: 30
                        property real shadeHeight: 0
                        property real shadeAlpha: 0
                        property real borderWidth: 0
                        property vector4d borderTint: Qt.vector4d(0, 0, 0, 0)
                        fragmentShader: "qrc:/shaders/rounded_picture.frag.qsb"
                    }
                }
            }
            Item { width: 1; height: 26 }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                LayoutMirroring.enabled: false
                text: "Quillarene"
                ltr: true
                size: 40
                weight: 800
                lineFactor: 1.1
                letterSpacing: 1.0
                color: "white"
            }
            Item { width: 1; height: 4 }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                LayoutMirroring.enabled: false
                text: "Gaming Hub"
                ltr: true
                size: 14
                weight: 600
                letterSpacing: 6
                color: Qt.rgba(0xA8 / 255, 0x55 / 255, 0xF7 / 255, 0.9)
            }
            Item { width: 1; height: 34 }

            Rectangle {
                id: track
                objectName: "progressTrack"
                visible: !screen.boot.canRetry
                anchors.horizontalCenter: parent.horizontalCenter
                width: 280
                height: 6
                radius: 6
                color: Qt.rgba(1, 1, 1, 0.1)
                RoundClip {
                    anchors.fill: parent
                    radius: 6
                    SoftShadow {
                        x: fill.x
                        width: fill.width
                        height: fill.height
                        radius: 6
                        shadows: [Kit.shadow(Kit.alpha("#A855F7", 0.7), 0, 0, 10)]
                    }
                    Rectangle {
                        id: fill
                        objectName: "progressFill"
                        anchors.left: parent.left  // the start side: the right, right to left
                        height: parent.height
                        radius: 6
                        property real shown: 0
                        width: Math.max(0.02, Math.min(1, shown)) * track.width
                        Component.onCompleted: shown = Qt.binding(() => screen.boot.progress)
                        Behavior on shown {
                            NumberAnimation { duration: 500; easing.type: Easing.Bezier; easing.bezierCurve: Kit.easeOutCubic }
                        }
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: "#7C3AED" }
                            GradientStop { position: 1; color: "#A855F7" }
                        }
                    }
                }
            }
            Item { width: 1; height: 14; visible: track.visible }
            Item {
                id: statusLine
                objectName: "status"
                visible: !screen.boot.canRetry
                anchors.horizontalCenter: parent.horizontalCenter
                // What the checks read: the current text as laid out.
                readonly property string text: swap.text
                readonly property font font: first.font
                readonly property real contentWidth: swap.firstShown ? first.contentWidth : second.contentWidth
                width: Math.max(first.implicitWidth, second.implicitWidth)
                height: first.implicitHeight
                TextSwap {
                    id: swap
                    text: screen.boot.status
                }
                AppText {
                    id: first
                    anchors.centerIn: parent
                    text: swap.first
                    size: 14.5
                    color: Qt.rgba(1, 1, 1, 0.72)
                    opacity: swap.firstShown ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 300 } }
                }
                AppText {
                    id: second
                    anchors.centerIn: parent
                    text: swap.second
                    size: 14.5
                    color: Qt.rgba(1, 1, 1, 0.72)
                    opacity: swap.firstShown ? 0 : 1
                    Behavior on opacity { NumberAnimation { duration: 300 } }
                }
            }

            AppText {
                id: failure
                objectName: "failure"
                visible: screen.boot.canRetry
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, screen.width - 48)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: screen.boot.errorText
                size: 14.5
                weight: 600
                lineFactor: 1.8
                color: "#FFB4A8"
            }
            Item { width: 1; height: 16; visible: failure.visible }
            // Made only when a run failed: the controls library stays out of the first frame.
            Loader {
                anchors.horizontalCenter: parent.horizontalCenter
                active: screen.boot.canRetry
                source: "BootRetry.qml"
                onLoaded: item.boot = screen.boot
            }
        }
    }

    Loader {
        id: shell
        objectName: "shell"
        anchors.fill: parent
        active: screen.boot.loaded
        opacity: 0
        Component.onCompleted: opacity = Qt.binding(() => screen.boot.loaded ? 1 : 0)
        Behavior on opacity {
            NumberAnimation { duration: 650; easing.type: Easing.Bezier; easing.bezierCurve: Kit.easeOut }
        }
        // By name, so the shell's screens are read when it comes, not before the first frame.
        source: "AgentShell.qml"
    }
    // The loaded shell is made in the loader's context, so the screen hands it the app.
    Binding {
        target: shell.item
        property: "app"
        value: screen.boot.shell
        when: shell.status === Loader.Ready
    }
}
