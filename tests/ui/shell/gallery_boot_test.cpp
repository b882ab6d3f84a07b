#include <cmath>
#include <numbers>

#include "features/shell/boot_painters.h"
#include "ui/scene.h"

namespace quillarene {
namespace {

using test::Scene;

TEST(GalleryBoot, TheRingsHeadAndTheAuroraBlobsStandWhereTheCycleSays) {
    Scene scene(R"(
import QtQuick
import QtQuick.Window
import Quillarene
Window {
    width: 640; height: 400
    color: "black"
    AuroraPainter { objectName: "aurora"; anchors.fill: parent; t: 0.25 }
    RingPainter { objectName: "ring"; x: 225; y: 105; width: 190; height: 190; t: 0.1 }
}
)");
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    const QImage image = scene.grab(QStringLiteral("boot_painters.png"));

    const double a = RingPainter::headAngle(0.1);
    EXPECT_NEAR(a, 2 * std::numbers::pi * 0.2, 1e-12);
    const QPointF centre(225 + 95, 105 + 95);
    const double r = 95 - 6;
    const QPointF head = centre + QPointF(r * std::cos(a), r * std::sin(a));
    EXPECT_GT(test::gray(image, head), 235);
    // Behind the head the arc is lit; ahead of it only the faint track.
    const QPointF behind = centre + QPointF(r * std::cos(a - 0.5), r * std::sin(a - 0.5));
    const QPointF ahead = centre + QPointF(r * std::cos(a + 0.9), r * std::sin(a + 0.9));
    EXPECT_GT(test::gray(image, behind), test::gray(image, ahead) + 40);

    // The violet blob's centre is brighter than the dark corner above it.
    const auto blob = AuroraPainter::blob(0, 0.25, 640, 400);
    const QRgb atBlob = image.pixel(blob.centre.toPoint());
    const QRgb corner = image.pixel(QPoint(630, 5));
    EXPECT_GT(qBlue(atBlob), qBlue(corner) + 20);
    EXPECT_GT(qBlue(atBlob), qGreen(atBlob));  // violet, not cyan

    EXPECT_NEAR(bootGlowBreath(0), 0.5, 1e-12);
    EXPECT_NEAR(bootGlowBreath(1.0 / 12), 1.0, 1e-12);  // three breaths per cycle
}

}  // namespace
}  // namespace quillarene
