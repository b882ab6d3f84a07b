/*
 * Checks the transfer drawing from single painted frames up to the whole QML item. The first tests
 * need no scene: lane() paints one frame into an image, pixel probes and brightRuns() read it, and
 * geometry functions are compared with worked numbers. The scene tests then load TransferFlow in
 * each phase and both directions, and finally drive one flow through phase changes. That last test
 * steps its animations by hand for the shake and lane checks, then returns to ordinary settling.
 */
#include <QPainter>
#include <QSignalSpy>
#include <optional>

#include "ui/cards/transfer_flow.h"
#include "ui/scene.h"
#include "ui/stepped_animations.h"

namespace quillarene {
namespace {

using test::Scene;

constexpr QRgb kDark = 0xFF101018;
const QColor kPhase(0xEF, 0x44, 0x44);
const QColor kPacket(0x22, 0xC5, 0x5E);
const QColor kTrack(0x40, 0x40, 0x48);

// The height of 44 puts the lane's centre line at y = 22, which the row numbers in the tests rely
// on. The opaque fill lets a bare gap be compared with kDark exactly.
QImage lane(double w, FlowLane::Phase phase, bool rtl, double t, double progress) {
    QImage image(int(w), 44, QImage::Format_ARGB32_Premultiplied);
    image.fill(kDark);
    QPainter p(&image);
    FlowLane::paintLane(&p, image.size(), t, progress, phase, rtl, kPhase, kPacket, kTrack);
    return image;
}

// Bright runs along one row: the packets (or dashes) the row crosses.
int brightRuns(const QImage& image, int row, int threshold) {
    // Thresholds are qGray levels: the background is 17, the track 65, the packet colour 124 and
    // the phase colour 126. A threshold of 70 therefore skips a plain track, and 30 catches nearly
    // anything painted.
    int runs = 0;
    bool in = false;
    for (int x = 0; x < image.width(); ++x) {
        const bool bright = qGray(image.pixel(x, row)) > threshold;
        if (bright && !in) ++runs;
        in = bright;
    }
    return runs;
}

TEST(TransferLane, PacketsOnePerFortyFourUnitsFromThreeToTen) {
    // The width is divided by 44, rounded down and held between 3 and 10: 131 gives 2 and is
    // raised to 3, 300 gives 6, and 500 gives 11 and is cut to 10.
    const std::pair<double, int> cases[] = {{60, 3},  {100, 3},  {131, 3},  {132, 3},  {176, 4},
                                            {300, 6}, {440, 10}, {500, 10}, {1200, 10}};
    for (const auto& [w, n] : cases) EXPECT_EQ(FlowLane::packetCount(w), n) << w;
    // Painted: row 24 lies below the 4-wide track and inside the 6-high packets.
    for (const auto& [w, n] : {std::pair{500.0, 10}, std::pair{100.0, 3}})
        for (bool rtl : {false, true})
            EXPECT_EQ(brightRuns(lane(w, FlowLane::Active, rtl, 0.013, 0), 24, 70), n)
                << w << " rtl " << rtl;
}

TEST(TransferLane, LaneStartsAtTheLeftEndUnderRightToLeft) {
    // The lane is inset by 6 at both ends, so a width of 300 runs between 6 and 294.
    EXPECT_EQ(FlowLane::startX(300, true), 6);
    EXPECT_EQ(FlowLane::endX(300, true), 294);
    EXPECT_EQ(FlowLane::startX(300, false), 294);
    EXPECT_EQ(FlowLane::endX(300, false), 6);
    // The progress line (phase colour at the start) covers 30 % from the start end only.
    const double w = 500, length = w - 12;
    // The lane is 488 long, so 30 % covers about 146 units from the start end. The probes fall at
    // x = 54, 250 and 445, well clear of where the line stops.
    for (bool rtl : {true, false}) {
        const QImage image = lane(w, FlowLane::Waiting, rtl, 0, 0.3);
        const auto from = [&](double f) {  // f of the lane, measured from its left end
            return image.pixel(int(6 + f * length), 22);
        };
        const QRgb nearLeft = from(0.1), middle = from(0.5), nearRight = from(0.9);
        const QRgb progress = rtl ? nearLeft : nearRight;
        const QRgb bare = rtl ? nearRight : nearLeft;
        // Red tells the two apart: 239 in the phase colour against 64 in the track.
        EXPECT_GT(qRed(progress), 150) << "rtl " << rtl;
        EXPECT_LT(test::colourDistance(bare, kTrack.rgb()), 90) << "rtl " << rtl;
        EXPECT_LT(test::colourDistance(middle, kTrack.rgb()), 90) << "rtl " << rtl;
    }
}

TEST(TransferLane, FailedAndCancelledDrawDashesOnly) {
    // Each pair holds a dash's start and end in drawing order, so the second number is the smaller
    // one when dashes run from the right.
    struct Case {
        double w;
        bool rtl;
        int count;
        std::pair<double, double> first, last;
    };
    // Dashes of 7 with gaps of 7 repeat every 14 units. At width 100 the seventh starts at 90 and
    // is cut at the lane's end, 94; at width 500 the 35th starts at 6 + 34 * 14 = 482 and fits
    // whole.
    const Case cases[] = {
        {100, true, 7, {6, 13}, {90, 94}},
        {100, false, 7, {94, 87}, {10, 6}},
        {500, true, 35, {6, 13}, {482, 489}},
    };
    for (const Case& c : cases) {
        const auto dashes = FlowLane::dashes(c.w, c.rtl);
        ASSERT_EQ(int(dashes.size()), c.count) << c.w;
        EXPECT_EQ(dashes.front(), c.first);
        EXPECT_EQ(dashes.back(), c.last);
    }
    for (FlowLane::Phase phase : {FlowLane::Failed, FlowLane::Cancelled}) {
        for (bool rtl : {true, false}) {
            // A time and a progress are passed although neither may show: these phases must ignore
            // both.
            const QImage image = lane(500, phase, rtl, 0.4, 0.7);
            // A dash at the start end, a gap after it, and no track or packets in the gaps.
            const double dash = rtl ? 9.5 : 500 - 9.5;
            // The first dash spans 6 to 13 and the gap 13 to 20, so 9.5 and 16.5 are their
            // middles, mirrored from 500 for the other direction.
            const double gap = rtl ? 16.5 : 500 - 16.5;
            EXPECT_GT(qRed(image.pixel(int(dash), 22)), 120) << phase << rtl;
            EXPECT_EQ(image.pixel(int(gap), 22), kDark) << phase << rtl;
            EXPECT_EQ(brightRuns(image, 22, 60), 35);
            EXPECT_EQ(brightRuns(image, 25, 30), 0) << "nothing beyond the 4-wide dashes";
        }
    }
}

TEST(TransferRing, OutlineRunsClockwiseFromTheLowerLeft) {
    // A 39-unit square inset by 1.75 on each side, which leaves 35.5.
    const QRectF box(1.75, 1.75, 35.5, 35.5);
    const double r = 0.28 * 39;
    const double full = TransferRing::outlineLength(box, r);
    // The tolerance is 5 % of the outline plus a little, so the length may follow the fraction
    // loosely but zero must stay nearly empty.
    for (double f : {0.0, 0.1, 0.25, 0.5, 0.8, 1.0})
        EXPECT_NEAR(TransferRing::outlinePart(box, r, f).length(), f * full, 0.05 * full + 0.2)
            << f;
    // The outline is about 123 long, so 5 % is about 6 units. The straight part of the left edge
    // is 13.7, so this piece ends before the first corner and x must not change.
    const QPainterPath some = TransferRing::outlinePart(box, r, 0.05);
    EXPECT_EQ(some.elementAt(0).x, box.left());
    EXPECT_DOUBLE_EQ(some.elementAt(0).y, box.bottom() - r);
    // Upwards along the left edge first.
    EXPECT_LT(some.currentPosition().y(), box.bottom() - r);
    EXPECT_EQ(some.currentPosition().x(), box.left());
}

// Names are "flow", then the side, then the phase, and side 0 is the mirrored one. The inner index
// hides the outer, hence side.index. Using index as the phase relies on the enum running from 0 to
// 4 in the order of kPhaseNames.
const QByteArray kFlows = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    width: 1000
    height: 5 * 90 + 20
    color: Theme.background
    Row {
        x: 10; y: 10
        spacing: 20
        Repeater {
            model: 2
            Column {
                id: side
                required property int index
                spacing: 26
                LayoutMirroring.enabled: index === 0
                LayoutMirroring.childrenInherit: true
                Repeater {
                    model: 5
                    TransferFlow {
                        required property int index
                        objectName: "flow" + side.index + index
                        width: 470
                        phase: index
                        progress: index === 2 ? 0.4 : 0.62
                        fromLabel: "PC-07"
                        toLabel: "این سیستم با نام بسیار بلند"
                        percentText: index === 1 ? Fa.digits(62) + "٪" : ""
                    }
                }
            }
        }
    }
}
)";

const char* const kPhaseNames[] = {"waiting", "active", "done", "failed", "cancelled"};

TEST(TransferFlowItem, AllPhasesBothDirections) {
    Scene scene(kFlows, 900);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    const QImage all = scene.grab(QStringLiteral("transfer-all.png"));
    // The grab is in device pixels while item rectangles are in scene units, so the crop is scaled
    // by the ratio.
    const qreal dpr = all.devicePixelRatio();
    for (int side = 0; side < 2; ++side) {
        const bool rtl = side == 0;
        for (int phase = 0; phase < 5; ++phase) {
            const QString name = QStringLiteral("flow%1%2").arg(side).arg(phase);
            QQuickItem* flow = scene.find(name);
            ASSERT_TRUE(flow) << name.toStdString();
            const QRectF r = Scene::sceneRect(flow).adjusted(-8, -8, 8, 8);
            all.copy(QRectF(r.topLeft() * dpr, r.size() * dpr).toRect())
                .save(QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery/transfer-%1-%2.png")
                          .arg(QLatin1String(kPhaseNames[phase]),
                               rtl ? QStringLiteral("rtl") : QStringLiteral("ltr")));

            QQuickItem* source = Scene::findItem(flow, QStringLiteral("transferSourceBox"));
            QQuickItem* dest = Scene::findItem(flow, QStringLiteral("transferDestinationBox"));
            // qobject_cast gives null for a missing item and for one of another type, so the
            // assertion below covers both.
            auto* laneItem =
                qobject_cast<FlowLane*>(Scene::findItem(flow, QStringLiteral("transferLane")));
            auto* ring =
                qobject_cast<TransferRing*>(Scene::findItem(flow, QStringLiteral("transferRing")));
            ASSERT_TRUE(source && dest && laneItem && ring);
            // The source stands at the start edge: the right under right-to-left direction.
            EXPECT_EQ(Scene::centre(source).x() > Scene::centre(dest).x(), rtl)
                << name.toStdString();
            EXPECT_EQ(laneItem->rtl(), rtl);
            EXPECT_EQ(laneItem->phase(), phase);
            // The parts beside the lane take 160 of the flow's width of 470.
            EXPECT_DOUBLE_EQ(laneItem->width(), 470 - 160);
            // The lane's centre line is level with the node boxes' centres.
            EXPECT_NEAR(Scene::centre(laneItem).y(), Scene::centre(source).y(), 1);
            // The ring: full once done, the progress otherwise.
            EXPECT_NEAR(ring->value(), phase == 2 ? 1.0 : 0.62, 1e-6) << name.toStdString();

            // A child that does not exist counts as hidden, so a flow may either hide the marks of
            // other phases or not create them.
            const auto shown = [&](const char* child) {
                QQuickItem* i = Scene::findItem(flow, QString::fromLatin1(child));
                return i && i->isVisible();
            };
            EXPECT_EQ(shown("transferCheck"), phase == 2);
            EXPECT_EQ(shown("transferFailed"), phase == 3);
            EXPECT_EQ(shown("transferCancelled"), phase == 4);
            EXPECT_EQ(shown("transferPercent"), phase == 1);
            EXPECT_EQ(shown("transferWaitingIcon"), phase == 0);
            if (phase == 2)
                EXPECT_DOUBLE_EQ(Scene::findItem(flow, QStringLiteral("transferCheck"))->scale(),
                                 1.0);
        }
    }
}

const QByteArray kOneFlow = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    width: 520
    height: 120
    color: Theme.background
    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        TransferFlow {
            objectName: "flow"
            x: 20; y: 20
            width: 480
            phase: FlowLane.Active
            fromLabel: "PC-03"
            toLabel: "PC-11"
        }
    }
}
)";

TEST(TransferFlowItem, FlowStopsInFinalPhasesAndFailureShakesOnEachEntry) {
    Scene scene(kOneFlow, 300);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    QQuickItem* flow = scene.find("flow");
    QQuickItem* dest = scene.find("transferDestination");
    auto* laneItem = scene.find<FlowLane>("transferLane");
    auto* ring = scene.find<TransferRing>("transferRing");
    ASSERT_TRUE(flow && dest && laneItem && ring);

    // Active without progress: packets travel, the ring stays empty.
    const double t0 = laneItem->t();
    // Compares with an earlier t instead of a fixed value, as this part runs in real time.
    EXPECT_TRUE(test::waitUntil([&] { return laneItem->t() != t0; }, 2000));
    EXPECT_EQ(ring->value(), 0);
    EXPECT_EQ(laneItem->progress(), 0);

    // The shakes and the lane are stepped: their frames come however busy the machine is.
    std::optional<test::SteppedAnimations> steps;
    // Held in an optional so that stepping can end before the test does.
    steps.emplace();
    // The signal is looked up by name because dest is a plain QQuickItem pointer, whose class has
    // no such member.
    QSignalSpy shakes(dest, SIGNAL(shakeValueChanged()));
    flow->setProperty("phase", int(FlowLane::Failed));
    EXPECT_TRUE(steps->stepUntil([&] { return dest->property("shakeValue").toDouble() == 1; }));
    // More than three changes on the way to 1 show a movement through several values, not a jump.
    EXPECT_GT(shakes.count(), 3);
    // Stopped where it stands.
    const double stopped = laneItem->t();
    steps->step(200);
    // The lane must freeze at its last position, not return to its start.
    EXPECT_EQ(laneItem->t(), stopped);

    // Failed again after another phase shakes again; a change that stays failed does not.
    flow->setProperty("phase", int(FlowLane::Waiting));
    steps->step(100);
    EXPECT_NE(laneItem->t(), stopped);
    // Drops the signals counted so far, so the next check sees only the second shake.
    shakes.clear();
    flow->setProperty("phase", int(FlowLane::Failed));
    EXPECT_TRUE(steps->stepUntil([&] { return shakes.count() > 3; }));
    // Lets the second shake run out; its remaining signals would otherwise count against the
    // progress change below.
    steps->step(600);
    shakes.clear();
    flow->setProperty("progress", 0.5);
    steps->step(200);
    EXPECT_EQ(shakes.count(), 0);
    // Ends the stepping before settle() has to carry the change to done.
    steps.reset();

    // Done with progress 0.4: full ring, full progress line, the check grows in.
    flow->setProperty("progress", 0.4);
    flow->setProperty("phase", int(FlowLane::Done));
    scene.settle(800);
    EXPECT_NEAR(ring->value(), 1.0, 1e-9);
    EXPECT_EQ(laneItem->progress(), 1.0);
    EXPECT_DOUBLE_EQ(scene.find("transferCheck")->scale(), 1.0);
}

}  // namespace
}  // namespace quillarene
