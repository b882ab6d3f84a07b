// The switcher's hold: with waitForReady a new slide fades in only once it says it is ready,
// the one before staying whole until then; without it the fade starts at once.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <optional>

#include "support/wait.h"
#include "ui/effects/cross_fade.h"
#include "ui/scene.h"
#include "ui/stepped_animations.h"

namespace quillarene {
namespace {

using test::Scene;
using test::waitUntil;

QByteArray sceneWith(bool waitForReady) {
    return QByteArray(R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    width: 200
    height: 120
    CrossFade {
        objectName: "fade"
        anchors.fill: parent
        duration: 200
        waitForReady: )") +
           (waitForReady ? "true" : "false") + R"(
        slide: ({"key": "a", "ready": false})
        delegate: Component {
            Rectangle {
                property var slide
                readonly property bool ready: slide.ready
                objectName: "slide-" + slide.key
                color: "red"
            }
        }
    }
})";
}

struct Shown {
    explicit Shown(bool waitForReady) : scene(sceneWith(waitForReady), 100) {
        fade = scene.find<CrossFade>(QStringLiteral("fade"));
    }
    void show(const char* key, bool ready) {
        fade->setSlide({{"key", QString::fromLatin1(key)}, {"ready", ready}});
    }
    QQuickItem* slide(const char* key) const {
        return scene.find(QStringLiteral("slide-") + QLatin1String(key));
    }
    Scene scene;
    CrossFade* fade = nullptr;
};

TEST(CrossFadeHold, TheFirstSlideShowsAtOnceEvenWhenNotReady) {
    Shown s(true);
    ASSERT_TRUE(s.scene.ok()) << s.scene.error.toStdString();
    ASSERT_TRUE(s.fade && s.slide("a"));
    EXPECT_EQ(s.slide("a")->opacity(), 1.0);
    EXPECT_FALSE(s.fade->waiting());
}

TEST(CrossFadeHold, ANewSlideWaitsUntilReadyWhileTheOneBeforeStaysWhole) {
    Shown s(true);
    ASSERT_TRUE(s.scene.ok()) << s.scene.error.toStdString();
    s.show("b", false);
    test::spinFor(400);  // twice the fade
    EXPECT_TRUE(s.fade->waiting());
    EXPECT_EQ(s.fade->count(), 2);
    EXPECT_EQ(s.slide("a")->opacity(), 1.0);
    EXPECT_EQ(s.slide("b")->opacity(), 0.0);

    // Another slide meanwhile takes the waiting one's place; the first still stays.
    s.show("c", false);
    test::spinFor(100);
    EXPECT_EQ(s.fade->count(), 2);
    EXPECT_FALSE(s.slide("b"));
    EXPECT_EQ(s.slide("a")->opacity(), 1.0);

    // Ready: the fade runs and the first one goes.
    s.show("c", true);
    EXPECT_FALSE(s.fade->waiting());
    ASSERT_TRUE(waitUntil([&] { return !s.fade->fading(); }));
    EXPECT_EQ(s.fade->count(), 1);
    EXPECT_FALSE(s.slide("a"));
    EXPECT_EQ(s.slide("c")->opacity(), 1.0);
}

TEST(CrossFadeHold, AFadeUnderWayHoldsStillForASlideThatIsNotReady) {
    Shown s(true);
    ASSERT_TRUE(s.scene.ok()) << s.scene.error.toStdString();
    // Stepped: the fade is caught under way however busy the machine is.
    std::optional<test::SteppedAnimations> steps;
    steps.emplace();
    s.show("b", true);
    ASSERT_TRUE(steps->stepUntil([&] { return s.slide("a") && s.slide("a")->opacity() < 0.9; }));
    ASSERT_TRUE(s.fade->fading());
    s.show("c", false);
    EXPECT_TRUE(s.fade->waiting());
    const double before = s.slide("a")->opacity();
    steps->step(300);
    EXPECT_EQ(s.slide("a")->opacity(), before) << "the fade holds";
    steps.reset();
    s.show("c", true);
    ASSERT_TRUE(waitUntil([&] { return !s.fade->fading(); }));
    EXPECT_FALSE(s.slide("a"));
    EXPECT_EQ(s.slide("c")->opacity(), 1.0);
}

TEST(CrossFadeHold, WithoutWaitingANewSlideFadesInAtOnce) {
    Shown s(false);
    ASSERT_TRUE(s.scene.ok()) << s.scene.error.toStdString();
    s.show("b", false);
    EXPECT_FALSE(s.fade->waiting());
    ASSERT_TRUE(waitUntil([&] { return !s.fade->fading(); }));
    EXPECT_FALSE(s.slide("a"));
    EXPECT_EQ(s.slide("b")->opacity(), 1.0);
}

}  // namespace
}  // namespace quillarene
