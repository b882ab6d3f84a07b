// Card pictures cut to their box by the image provider against the same picture drawn by the
// rounded-picture program: the same pixels, and the shape carried safely in the source.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "scene.h"
#include "support/wait.h"
#include "ui/agent_images.h"
#include "ui/picture_shape.h"

namespace quillarene {
namespace {

TEST(PictureShape, TextCarriesTheShapeAndOddTextsAreRefused) {
    PictureShape shape;
    shape.box = QSize(180, 266);
    shape.radius = 22;
    shape.shadeHeight = 76.9;
    shape.shadeAlpha = 0.94;
    shape.borderWidth = 1;
    shape.border = QColor(255, 255, 255, 33);
    shape.top = true;
    const std::optional<PictureShape> back = PictureShape::fromText(shape.toText());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, shape);
    for (const char* bad :
         {"", "180,266", "0,266,22,0,0,0,0,0", "180,266,22,0,2,0,0,0", "180.5,266,22,0,0,0,0,0",
          "99999,266,22,0,0,0,0,0", "180,266,22,0,0,0,zz,0", "180,266,22,0,0,0,0,2",
          "180,266,nan,0,0,0,0,0", "180,266,22,0,0,0,0,0,0"})
        EXPECT_FALSE(PictureShape::fromText(QString::fromLatin1(bad))) << bad;

    // The shape rides in the image source and comes back as it went.
    const QString source =
        ImageStore::sourceFor("https://cdn.example/a.jpg", {}, 380, shape.toText());
    ImageStore::Key key;
    ASSERT_TRUE(ImageStore::parseId(source.mid(QStringLiteral("image://agent/").size()), &key));
    EXPECT_EQ(key.width, 380);
    EXPECT_EQ(key.shape, shape.toText());
    EXPECT_EQ(key.address, "https://cdn.example/a.jpg");
    // A shape part that is not a shape makes the whole id odd.
    EXPECT_FALSE(ImageStore::parseId("380~eA/YQ", &key));
    EXPECT_FALSE(ImageStore::parseId("380~!!/YQ", &key));
    EXPECT_FALSE(ImageStore::parseId("380~YQ~YQ/YQ", &key));
}

TEST(PictureShape, CutsCornersShadesTheFootAndRingsTheEdge) {
    QImage picture(380, 178, QImage::Format_RGB32);
    picture.fill(QColor(200, 100, 50));
    PictureShape shape;
    shape.box = QSize(180, 266);
    shape.radius = 22;
    shape.shadeHeight = 80;
    shape.shadeAlpha = 0.9;
    shape.borderWidth = 1;
    shape.border = QColor(255, 255, 255);
    const QImage out = shape.apply(picture);
    ASSERT_EQ(out.size(), QSize(180, 266));
    EXPECT_EQ(qAlpha(out.pixel(0, 0)), 0);              // outside the round corner
    EXPECT_EQ(out.pixel(90, 100), qRgb(200, 100, 50));  // the middle, as it was
    EXPECT_EQ(out.pixel(90, 0), qRgb(255, 255, 255));   // the ring
    const QRgb foot = out.pixel(90, 264);               // shaded nearly black
    EXPECT_LT(qRed(foot), 30);
    EXPECT_EQ(qAlpha(foot), 255);
    EXPECT_TRUE(shape.apply(QImage()).isNull());
}

// A picture with detail in both directions, so that crop and scale show.
QString writePicture(const QTemporaryDir& dir) {
    QImage image(920, 430, QImage::Format_RGB32);
    QPainter p(&image);
    for (int x = 0; x < 920; x += 40)
        for (int y = 0; y < 430; y += 43)
            p.fillRect(x, y, 40, 43, QColor::fromHsv((x / 4 + y) % 360, 180, 90 + (x + y) % 150));
    p.end();
    const QString path = dir.filePath("card.png");
    image.save(path);
    return path;
}

TEST(ShapedPicture, LooksAsTheProgramDrawsIt) {
    QTemporaryDir dir;
    const QString path = writePicture(dir);
    const QByteArray url = QUrl::fromLocalFile(path).toString().toUtf8();
    const QByteArray qml = R"(
import QtQuick
import QtQuick.Window
import Quillarene
Window {
    width: 440; height: 300; color: "#336699"
    component Card: GamePic {
        width: 180; height: 266; y: 17
        radius: 22
        urls: [")" + url + R"("]
        decodeWidth: 380
        shadeHeight: 77
        shadeAlpha: 0.94
        borderWidth: 1
        borderColor: Kit.alpha("white", 0.13)
    }
    Card { objectName: "program"; x: 20 }
    Card { objectName: "shaped"; x: 240; shaped: true }
}
)";
    test::Scene scene(qml, 0);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    QQuickItem* program = scene.find("program");
    QQuickItem* shaped = scene.find("shaped");
    ASSERT_TRUE(program && shaped);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return program->property("showing").toBool() && shaped->property("showing").toBool();
        },
        10000));
    test::spinFor(600);  // past any fade
    const QImage image = scene.grab("shaped_picture.png");
    int worst = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 200; ++x)
            worst = std::max(worst,
                             test::colourDistance(image.pixel(x + 10, y), image.pixel(x + 230, y)));
    EXPECT_LE(worst, 8);
    // And the two differ where they should differ from the background at all.
    EXPECT_GT(test::colourDistance(image.pixel(110, 150), image.pixel(5, 5)), 20);
}

}  // namespace
}  // namespace quillarene
