// Gradient boxes of one look share one painted picture, and show it pixel for pixel.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "support/wait.h"
#include "ui/effects/gradient_box.h"
#include "ui/scene.h"

namespace quillarene {
namespace {

TEST(GradientBox, BoxesOfOneLookPaintOnceAndShowThePainterPixels) {
    const QByteArray qml = R"(
import QtQuick
import QtQuick.Window
import Quillarene
Window {
    width: 700; height: 300; color: "#203040"
    component Tile: GradientBox {
        y: 20; width: 180; height: 266; radius: 22
        startColor: "#b07040ff"; endColor: "#e0ff9040"
        borderColor: "#60ffffff"; borderWidth: 1
    }
    Tile { objectName: "a"; x: 10 }
    Tile { objectName: "b"; x: 210 }
    Tile { objectName: "c"; x: 410; startColor: "#ff20c080" }
}
)";
    test::Scene scene(qml);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    auto* a = scene.find<GradientBox>("a");
    auto* b = scene.find<GradientBox>("b");
    auto* c = scene.find<GradientBox>("c");
    ASSERT_TRUE(a && b && c);
    // Two looks, two pictures painted; a box of a look already shown paints nothing.
    EXPECT_EQ(a->paints() + b->paints(), 1);
    EXPECT_EQ(c->paints(), 1);

    const QImage shot = scene.grab("gradient_boxes.png");
    for (GradientBox* box : {a, b, c}) {
        // The box's own picture over the window's colour, where the window shows it.
        QImage expected(box->picture(1).size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(QColor("#203040"));
        QPainter p(&expected);
        p.drawImage(0, 0, box->picture(1));
        p.end();
        int worst = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                worst = std::max(
                    worst, test::colourDistance(expected.pixel(x, y),
                                                shot.pixel(int(box->x()) + x, int(box->y()) + y)));
        EXPECT_LE(worst, 2) << box->objectName().toStdString();
    }
    // A change of look paints anew; going back finds the shared picture again.
    c->setStartColor(QColor("#b07040ff"));
    test::spinFor(200);
    EXPECT_EQ(c->paints(), 1);
}

}  // namespace
}  // namespace quillarene
