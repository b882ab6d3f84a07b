#include <QQmlProperty>
#include <QSignalSpy>

#include "core/runtime/idle_gate.h"

#include "support/fake_clock.h"
#include "ui/scene.h"
#include "ui/style/scene_clock.h"

namespace quillarene {
namespace {

using test::Scene;

const QByteArray kField = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    id: root
    width: 400
    height: 160
    color: Theme.background
    property SceneClock clock: null
    AppField {
        objectName: "field"
        x: 20
        y: 20
        width: 360
        label: "نام کاربری"
        autofocus: true
        pace: root.clock
    }
}
)";

QQuickItem* caretOf(QQuickItem* field) {
    QQuickItem* input = Scene::findItem(field, QStringLiteral("fieldInput"));
    if (!input) return nullptr;
    for (QQuickItem* child : input->childItems())
        if (child->property("blink").isValid()) return child;
    return nullptr;
}

// On a pace clock the caret's blink shows only on the clock's frames; without one it shows
// at the timer's own flips.
TEST(FieldCaret, BlinksInThePaceClocksFrames) {
    test::FakeClock time;
    SceneClock pace(time);
    for (const bool paced : {true, false}) {
        SCOPED_TRACE(paced ? "paced" : "own timer");
        Scene scene(kField, 100);
        ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
        if (paced) scene.root->setProperty("clock", QVariant::fromValue(&pace));
        QQuickItem* caret = caretOf(scene.find("field"));
        ASSERT_NE(caret, nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return caret->isVisible(); }, 3000));
        for (const double want : {0.0, 1.0}) {
            ASSERT_TRUE(
                test::waitUntil([&] { return caret->property("blink").toDouble() == want; }, 3000));
            if (paced) {
                EXPECT_EQ(caret->opacity(), 1 - want) << "the flip waits for a frame tick";
                emit pace.ticked();
            }
            EXPECT_EQ(caret->opacity(), want);
        }
    }
}

const QByteArray kCode = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    width: 400
    height: 120
    color: Theme.background
    OtpField {
        objectName: "code"
        x: 20
        y: 20
        width: 360
        autofocus: true
    }
}
)";

// The empty code cell's caret blinks while someone is there; under the idle gate it stands lit
// and asks for no frames, and the first input brings the blink back.
TEST(CodeCaret, StandsStillUnderTheIdleGate) {
    Scene scene(kCode);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    QQuickItem* caret = Scene::findItem(scene.find("otpCell0"), QStringLiteral("cellCaret"));
    ASSERT_NE(caret, nullptr);
    ASSERT_TRUE(caret->isVisible());
    QSignalSpy frames(scene.window, &QQuickWindow::frameSwapped);
    ASSERT_TRUE(test::waitUntil([&] { return frames.count() >= 3; }, 3000)) << "it blinks";

    struct Awake {
        ~Awake() { IdleState::instance().set(false); }
    } awake;
    IdleState::instance().set(true);
    test::spinFor(100);
    frames.clear();
    test::spinFor(900);  // more than half a blink
    EXPECT_EQ(frames.count(), 0) << "no frames while idle";
    EXPECT_TRUE(caret->isVisible());
    EXPECT_EQ(caret->opacity(), 1.0);

    IdleState::instance().set(false);
    EXPECT_TRUE(test::waitUntil([&] { return frames.count() >= 3; }, 3000)) << "blinks again";
}

}  // namespace
}  // namespace quillarene
