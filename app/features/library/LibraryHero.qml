import QtQuick
import Quillarene

// The library's banner: the shown hero item's art, its tags, title, line and description,
// and the buttons to start it or read more. A new item fades in.
Item {
    id: hero
    property HomeForm form: null
    property ArtSlideSource artLibrary: null
    readonly property string itemId: form ? form.heroId : ""

    objectName: "hero"
    height: 292

    onItemIdChanged: fadeIn.restart()

    OuterShadow {
        anchors.fill: parent
        radius: 28
        shadows: [Kit.shadow(Kit.alpha("black", 0.45), 0, 12, 30)]
    }
    Item {
        id: banner
        objectName: "heroBanner"
        anchors.fill: parent
        NumberAnimation {
            id: fadeIn
            target: banner
            property: "opacity"
            from: 0
            to: 1
            duration: 450
            easing.type: Easing.Bezier
            easing.bezierCurve: [0.215, 0.61, 0.355, 1, 1, 1]
        }
        ItemFallback {
            anchors.fill: parent
            anchors.margins: 1
            visible: !heroPic.showing
            name: hero.form ? hero.form.heroName : ""
            iconFile: hero.form ? hero.form.heroIcon : ""
            size: 120
            radius: 27
        }
        GamePic {
            id: heroPic
            anchors.fill: parent
            anchors.margins: 1
            radius: 27
            alignTop: true
            artLibrary: hero.artLibrary
            urls: hero.form ? hero.form.heroUrls : []
            decodeWidth: 1400
            // Cut to the banner by the image provider: one plain picture, no program per pixel.
            shaped: true
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: 1
            radius: 27
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.5; color: Kit.alpha("black", 0.55) }
                GradientStop { position: 1; color: Kit.alpha("black", 0.88) }
            }
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: 1
            radius: 27
            gradient: Gradient {
                GradientStop { position: 0.5; color: "transparent" }
                GradientStop { position: 1; color: Kit.alpha("black", 0.5) }
            }
        }
        Column {
            id: block
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.topMargin: 26
            anchors.bottomMargin: 26
            anchors.leftMargin: 36
            width: Math.min(560, parent.width - 72)
            spacing: 0
            Flow {
                width: parent.width
                spacing: 8
                RatingBadge {
                    visible: hero.form !== null && hero.form.heroRating >= 0
                    rating: hero.form ? Math.max(0, hero.form.heroRating) : 0
                }
                Repeater {
                    model: hero.form ? hero.form.heroGenres : []
                    Pill {
                        required property string modelData
                        text: modelData
                        color: "white"
                    }
                }
                Pill {
                    visible: hero.form !== null && hero.form.heroAdult
                    text: HomeText.adult
                    color: Theme.danger
                }
            }
            Item { width: 1; height: 10 }
            AppText {
                objectName: "heroTitle"
                horizontalAlignment: Text.AlignLeft  // the start, once mirrored
                width: parent.width
                text: hero.form ? hero.form.heroTitle : ""
                size: 34
                weight: 900
                lineFactor: 1.2
                color: "white"
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Item { width: 1; height: 4; visible: line.visible }
            AppText {
                id: line
                horizontalAlignment: Text.AlignLeft  // the start, once mirrored
                width: parent.width
                visible: text !== ""
                text: hero.form ? hero.form.heroLine : ""
                size: 13
                weight: 700
                color: Kit.alpha("white", 0.75)
            }
            Item { width: 1; height: 10; visible: description.visible }
            AppText {
                id: description
                horizontalAlignment: Text.AlignLeft  // the start, once mirrored
                width: parent.width
                visible: text !== ""
                text: hero.form ? hero.form.heroDescription : ""
                size: 13.5
                lineFactor: 1.7
                color: Kit.alpha("white", 0.86)
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
        }
        Row {
            anchors.left: block.left
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 26
            spacing: 10
            PrimaryButton {
                objectName: "heroPlay"
                width: 170
                height: 50
                label: HomeText.play
                icon: "play_arrow"
                onPressed: if (hero.form) hero.form.launchHero()
            }
            GhostButton {
                objectName: "heroMore"
                visible: hero.form !== null && hero.form.heroHasInfo
                width: 170
                height: 50
                label: HomeText.moreInfo
                icon: "info"
                onTap: if (hero.form) hero.form.openDetails(hero.form.heroId)
            }
        }
    }
}
