import QtQuick
import Quillarene

// The trailer slot of the detail page's media box: the poster with a play button, the video
// surface once played, and the poster with a message once playback failed. Played from the
// keyboard, the keys go on to the playback controls.
Item {
    id: view
    property alias artLibrary: form.artLibrary
    property alias trailer: form.trailer
    property alias fallbackPosters: form.fallbackPosters
    readonly property alias form: form

    objectName: "trailer-view"
    clip: true

    TrailerForm { id: form }

    // The poster chain ends at a black box.
    Rectangle {
        anchors.fill: parent
        color: "black"
    }
    Image {
        objectName: "trailer-poster"
        anchors.fill: parent
        source: form.poster
        sourceSize.width: 1100
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        cache: false
        onStatusChanged: if (status === Image.Error) form.posterFailed()
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        visible: host.active
        TrailerSurfaceHost {
            id: host
            objectName: "trailer-surface"
            anchors.fill: parent
            source: form.source
            active: form.playing && !form.failed
            onFailed: form.fail()
        }
    }

    Rectangle {
        objectName: "trailer-play"
        anchors.fill: parent
        visible: !form.playing || form.failed
        color: Qt.rgba(0, 0, 0, form.failed ? 0.72 : 0.32)

        AppText {
            objectName: "trailer-failed"
            visible: form.failed
            anchors.fill: parent
            anchors.margins: 24
            text: TrailerText.failed
            size: 14
            weight: 700
            lineFactor: 1.7
            color: "white"
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        Pressable {
            objectName: "trailer-play-button"
            visible: !form.failed
            anchors.centerIn: parent
            width: 84
            height: 84
            focusRadius: 42
            onActivated: {
                form.play()
                host.takeKeys()
            }
            SoftShadow {
                anchors.fill: parent
                radius: 42
                shadows: [Kit.shadow(Kit.alpha(Theme.accent, 0.7), 0, 0, 30)]
            }
            GradientBox {
                anchors.fill: parent
                radius: 42
                startColor: Theme.accent
                endColor: Theme.accentDeep
            }
            Icon {
                anchors.centerIn: parent
                name: "play_arrow"
                size: 54
                color: Theme.onAccent
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: !form.failed
            cursorShape: form.failed ? Qt.ArrowCursor : Qt.PointingHandCursor
            onClicked: form.play()
        }
    }
}
