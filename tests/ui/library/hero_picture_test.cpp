// The library banner's picture comes cut to the banner by the image provider: it must look as
// the rounded-picture program draws the same picture, and the banner must draw no program.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QTemporaryDir>

#include "support/wait.h"
#include "ui/scene.h"

namespace quillarene {
namespace {

// A banner-shaped picture with detail in both directions, larger than the decode width, so
// that the decode, the crop to the top and the scale up to the banner all show.
QString writeBanner(const QTemporaryDir& dir) {
    QImage image(1920, 620, QImage::Format_RGB32);
    QPainter p(&image);
    for (int x = 0; x < 1920; x += 60)
        for (int y = 0; y < 620; y += 62)
            p.fillRect(x, y, 60, 62, QColor::fromHsv((x / 6 + y) % 360, 170, 80 + (x + y) % 160));
    p.end();
    const QString path = dir.filePath("banner.png");
    image.save(path);
    return path;
}

TEST(HeroPicture, ShapedBannerLooksAsTheProgramDrawsIt) {
    QTemporaryDir dir;
    const QByteArray url = QUrl::fromLocalFile(writeBanner(dir)).toString().toUtf8();
    // As the library's banner sets its picture: 1 px inside a 1840 x 292 banner.
    const QByteArray qml = R"(
import QtQuick
import QtQuick.Window
import Quillarene
Window {
    width: 1880; height: 640; color: "#336699"
    component Banner: GamePic {
        x: 21; width: 1838; height: 290
        radius: 27
        alignTop: true
        urls: [")" + url + R"("]
        decodeWidth: 1400
    }
    Banner { objectName: "program"; y: 21 }
    Banner { objectName: "shaped"; y: 331; shaped: true }
}
)";
    test::Scene scene(qml, 0);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    ASSERT_TRUE(test::picturesShowing(scene, {"program", "shaped"}));
    const QImage image = scene.grab("hero_picture.png");
    EXPECT_LE(test::worstDistance(image, QRect(0, 11, 1880, 310), QPoint(0, 310)), 8);
    // The picture is there at all, over the window's colour.
    EXPECT_GT(test::colourDistance(image.pixel(940, 100), image.pixel(5, 5)), 20);
}

}  // namespace
}  // namespace quillarene
