pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Shapes
import Quillarene

// Pairing a new PC: the hubs found on the LAN as chips (or the search line), the hub's address,
// this PC's name and the six-digit code the hub shows. The form holds every value; a pairing
// that succeeds changes the controller's view and this screen goes.
Item {
    id: screen
    required property AgentController controller
    required property GameArtLibrary artLibrary

    objectName: "setupScreen"

    SetupForm {
        id: form
        objectName: "setupForm"
        controller: screen.controller
    }

    ArtBackdrop {
        id: backdrop
        anchors.fill: parent
        library: screen.artLibrary as ArtSlideSource
        dim: 0.62
        interval: 14000
    }

    Flickable {
        id: scroll
        objectName: "setupScroll"
        anchors.fill: parent
        // Nothing of the panel lies under the build stamp.
        anchors.bottomMargin: Brand.stampReach
        contentWidth: width
        contentHeight: Math.max(height, reveal.height + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Reveal {
            id: reveal
            x: (scroll.width - width) / 2
            y: Math.max(24, (scroll.height - height) / 2)
            width: Math.min(520, scroll.width - 48)
            duration: 650
            offset: Qt.point(0, 24)

            GlassPanel {
                id: panel
                objectName: "setupPanel"
                width: reveal.availableWidth
                raised: true
                radius: 30
                blur: 26
                glow: Theme.glow
                backdrop: backdrop

                Column {
                    id: column
                    width: panel.availableWidth

                    RoundClip {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 72
                        height: 72
                        radius: 22
                        Image {
                            objectName: "setupIcon"
                            anchors.fill: parent
                            source: Brand.agentIcon
                            sourceSize.width: 144
                            sourceSize.height: 144
                            fillMode: Image.PreserveAspectCrop
                        }
                    }
                    Item { width: 1; height: 12 }
                    AppText {
                        objectName: "setupTitle"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: SetupText.title
                        size: 23
                        weight: 900
                    }
                    Item { width: 1; height: 4 }
                    AppText {
                        objectName: "setupInstruction"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: SetupText.instruction
                        size: 13
                        lineFactor: 1.8
                        color: Theme.textDim
                    }
                    Item { width: 1; height: 18 }

                    Flow {
                        id: hubChips
                        objectName: "setupHubs"
                        width: parent.width
                        visible: form.hubs.length > 0
                        spacing: 8
                        Repeater {
                            model: form.hubs
                            delegate: Pressable {
                                id: chip
                                required property var modelData
                                readonly property bool selected: modelData.address === form.host
                                objectName: "hub:" + modelData.address
                                width: chipRow.implicitWidth + 24
                                height: 36
                                group: hubChips
                                focusRadius: 14
                                onActivated: form.choose(chip.modelData.address)
                                Rectangle {
                                    anchors.fill: parent
                                    radius: 14
                                    color: chip.selected ? Kit.alpha(Theme.accent, 0.25) : Theme.glass
                                    border.width: 1
                                    border.color: chip.selected ? Theme.accent : Theme.stroke
                                    Behavior on color { ColorAnimation { duration: 180 } }
                                }
                                Row {
                                    id: chipRow
                                    anchors.centerIn: parent
                                    spacing: 6
                                    Icon {
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: "lan"
                                        size: 16
                                        color: Theme.accent
                                    }
                                    AppText {
                                        anchors.verticalCenter: parent.verticalCenter
                                        LayoutMirroring.enabled: false
                                        text: chip.modelData.label
                                        ltr: true
                                        size: 12.5
                                        weight: 700
                                    }
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: form.choose(chip.modelData.address)
                                }
                            }
                        }
                    }

                    Item {
                        objectName: "setupSearch"
                        width: parent.width
                        height: 36
                        visible: form.hubs.length === 0

                        Item {
                            id: searchMark
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            width: 18
                            height: 18
                            // A quarter-open ring turning while the search runs.
                            Shape {
                                objectName: "setupSpinner"
                                anchors.centerIn: parent
                                width: 16
                                height: 16
                                visible: form.searching
                                ShapePath {
                                    strokeColor: Theme.accent
                                    strokeWidth: 2
                                    fillColor: "transparent"
                                    capStyle: ShapePath.RoundCap
                                    PathAngleArc {
                                        centerX: 8
                                        centerY: 8
                                        radiusX: 7
                                        radiusY: 7
                                        startAngle: 0
                                        sweepAngle: 270
                                    }
                                }
                                RotationAnimator on rotation {
                                    from: 0
                                    to: 360
                                    duration: 900
                                    loops: Animation.Infinite
                                    running: form.searching
                                }
                            }
                            Icon {
                                objectName: "setupSearchOff"
                                anchors.centerIn: parent
                                visible: !form.searching
                                name: "search_off"
                                size: 18
                                color: Theme.textDim
                            }
                        }
                        AppText {
                            objectName: "setupHint"
                            anchors.left: searchMark.right
                            anchors.leftMargin: 8
                            anchors.right: retry.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            horizontalAlignment: Text.AlignLeft
                            wrapMode: Text.Wrap
                            text: form.searchHint
                            size: 12.5
                            color: Theme.textDim
                        }
                        Pressable {
                            id: retry
                            objectName: "setup-retry"
                            readonly property bool live: !form.searching
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: retryText.implicitWidth + 12
                            height: 30
                            enabled: live
                            focusRadius: 10
                            onActivated: form.search()
                            AppText {
                                id: retryText
                                anchors.centerIn: parent
                                text: SetupText.retry
                                size: 12.5
                                weight: 700
                                color: retry.live ? Theme.accent : Kit.alpha(Theme.textDim, 0.6)
                            }
                            MouseArea {
                                anchors.fill: parent
                                anchors.margins: -6
                                cursorShape: retry.live ? Qt.PointingHandCursor : Qt.ArrowCursor
                                onClicked: form.search()
                            }
                        }
                    }

                    Item { width: 1; height: 12 }
                    AppField {
                        id: hostField
                        objectName: "setup-host"
                        width: parent.width
                        label: SetupText.hostLabel
                        icon: "lan"
                        ltr: true
                        autofocus: true
                        submits: false
                        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                        text: form.host
                        onTextChanged: form.host = text
                    }
                    Item { width: 1; height: 12 }
                    AppField {
                        objectName: "setup-name"
                        width: parent.width
                        label: SetupText.nameLabel
                        icon: "computer"
                        submits: false
                        text: form.name
                        onTextChanged: form.name = text
                    }
                    Item { width: 1; height: 12 }
                    AppField {
                        objectName: "setup-code"
                        width: parent.width
                        label: SetupText.codeLabel
                        icon: "pin"
                        ltr: true
                        inputMethodHints: Qt.ImhPreferNumbers
                        text: form.code
                        onTextChanged: form.code = text
                        onSubmitted: form.pair()
                    }

                    Item {
                        width: 1
                        height: 10
                        visible: form.error !== ""
                    }
                    Shake {
                        objectName: "setupErrorShake"
                        width: parent.width
                        visible: form.error !== ""
                        trigger: form.errorKey
                        AppText {
                            objectName: "setup-error"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: form.error
                            size: 12.5
                            weight: 600
                            lineFactor: 1.7
                            color: Theme.danger
                        }
                    }

                    Item { width: 1; height: 18 }
                    PrimaryButton {
                        objectName: "setup-pair"
                        width: parent.width
                        height: 54
                        label: SetupText.pair
                        icon: "link"
                        loading: form.busy || (screen.controller !== null && screen.controller.busy)
                        onPressed: form.pair()
                    }
                }
            }
        }
    }
}
