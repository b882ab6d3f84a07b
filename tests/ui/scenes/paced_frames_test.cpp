#include <QQmlProperty>

#include "support/fake_clock.h"
#include "ui/scene.h"
#include "ui/style/scene_clock.h"

namespace quillarene {
namespace {

using test::Scene;

// The clock's colon dims on odd seconds; its glide shows on the pace clock's ticks.
const QByteArray kClock = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    id: root
    width: 560
    height: 240
    color: Theme.background
    property SceneClock clock: null
    property date moment: new Date(2026, 10, 18, 9, 5, 7)
    AnimatedClock { objectName: "clock"; x: 20; y: 20; size: 150; time: root.moment; pace: root.clock }
}
)";

// A field inside a layer's texture, its caret drawn over the layer by a host outside it.
const QByteArray kHostedCaret = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    id: root
    width: 420
    height: 180
    color: Theme.background
    property SceneClock clock: null
    Item {
        x: 10
        y: 10
        width: 400
        height: 160
        Item {
            anchors.fill: parent
            layer.enabled: true
            AppField {
                objectName: "field"
                x: 20
                y: 30
                width: 360
                label: "نام کاربری"
                autofocus: true
                pace: root.clock
                caretHost: host
            }
        }
        Item { id: host; objectName: "host"; anchors.fill: parent }
    }
}
)";

struct Case {
    const char* name;
    const QByteArray* qml;
    // Waits for something to show on the next ticks; false when nothing comes.
    bool (*arm)(Scene&);
    int ticksPerRound;  // how many ticks each show a change after one arming
};

bool colonGlides(Scene& scene) {
    // Each new second starts the colon's glide, which then moves on every tick.
    QQuickItem* colon = scene.find("colon");
    const QDateTime now = scene.root->property("moment").toDateTime();
    scene.root->setProperty("moment", now.addSecs(1));
    return colon != nullptr;
}

bool caretFlips(Scene& scene) {
    QQuickItem* caret = scene.find("fieldHostedCaret");
    if (!caret) return false;
    const double shown = caret->opacity();
    // The caret's timer flips it twice a second; the flip shows on the next tick.
    return test::waitUntil(
        [&] {
            QQuickItem* input = scene.find("fieldInput");
            for (QQuickItem* child : input->childItems())
                if (child->property("blink").isValid())
                    return child->property("blink").toDouble() != shown;
            return false;
        },
        3000);
}

// A texture whose content changes asks the window for one frame more: whatever moves on the
// pace clock must draw one frame a tick and no more.
TEST(PacedFrames, EachTickDrawsOneFrameOnly) {
    const Case cases[] = {
        {"the clock's colon", &kClock, colonGlides, 3},
        {"a hosted caret", &kHostedCaret, caretFlips, 1},
    };
    test::FakeClock time;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneClock pace(time);
        Scene scene(*c.qml, 300);
        ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
        scene.root->setProperty("clock", QVariant::fromValue(&pace));
        scene.settle(300);
        int frames = 0;
        QObject::connect(scene.window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
        int ticks = 0, extra = 0;
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(c.arm(scene));
            scene.settle(c.ticksPerRound > 1 ? 150 : 0);
            for (int tick = 0; tick < c.ticksPerRound; ++tick) {
                const int before = frames;
                emit pace.ticked();
                ASSERT_TRUE(test::waitUntil([&] { return frames > before; }, 2000))
                    << "the tick draws a frame";
                scene.settle(120);
                extra += frames - before - 1;
                ++ticks;
            }
        }
        EXPECT_EQ(extra, 0) << "over " << ticks << " ticks";
    }
}

// The hosted caret stands where the field's own caret would, and that one stays dark.
TEST(PacedFrames, AHostedCaretStandsAtTheCursor) {
    Scene scene(kHostedCaret, 500);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    QQuickItem* caret = scene.find("fieldHostedCaret");
    ASSERT_NE(caret, nullptr);
    EXPECT_EQ(caret->parentItem(), scene.find("host"));
    auto* input = scene.find("fieldInput");
    ASSERT_NE(input, nullptr);
    for (const char* text : {"", "player-1"}) {
        SCOPED_TRACE(text);
        input->setProperty("text", QString::fromLatin1(text));
        input->setProperty("cursorPosition", int(std::strlen(text)));
        ASSERT_TRUE(test::waitUntil([&] { return caret->isVisible(); }, 3000));
        const QRectF cursor = input->mapRectToScene(
            QQmlProperty::read(input, QStringLiteral("cursorRectangle")).toRectF());
        const QRectF drawn = Scene::sceneRect(caret);
        EXPECT_NEAR(drawn.x(), cursor.x(), 0.5);
        EXPECT_NEAR(drawn.y(), cursor.y(), 0.5);
        EXPECT_NEAR(drawn.height(), cursor.height(), 0.5);
        for (QQuickItem* child : input->childItems())
            if (child->property("blink").isValid()) EXPECT_EQ(child->opacity(), 0.0);
    }
}

}  // namespace
}  // namespace quillarene
