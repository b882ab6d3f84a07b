// Card pictures cut to their box by the image provider against the same picture drawn by the
// rounded-picture program: the same pixels, and the shape carried safely in the source.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "support/wait.h"
#include "ui/images/agent_images.h"
#include "ui/images/game_pic.h"
#include "ui/images/picture_shape.h"
#include "ui/scene.h"

namespace quillarene {
namespace {

// The text must keep enough of 76.9 and 0.94 for the shape read back to equal the one written, so
// rounding in toText would fail here. The odd texts cover an empty string, too few parts, a zero,
// fractional or huge width, a radius that is not a number, a fifth part of 2, letters in the
// seventh part, a 2 in the last and a ninth part. Each must give no shape at all, not a repaired
// one.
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
    // Qt hands an image provider the id without the scheme and provider name, so the test cuts
    // that prefix off before parsing.
    ImageStore::Key key;
    ASSERT_TRUE(ImageStore::parseId(source.mid(QStringLiteral("image://agent/").size()), &key));
    EXPECT_EQ(key.width, 380);
    EXPECT_EQ(key.shape, shape.toText());
    EXPECT_EQ(key.address, "https://cdn.example/a.jpg");
    // A shape part that is not a shape makes the whole id odd.
    EXPECT_FALSE(ImageStore::parseId("380~eA/YQ", &key));
    // Two more refusals: a shape part made of characters that form no shape text, and an id with
    // two shape parts. Each is refused whole, not read as the same picture without a shape.
    EXPECT_FALSE(ImageStore::parseId("380~!!/YQ", &key));
    EXPECT_FALSE(ImageStore::parseId("380~YQ~YQ/YQ", &key));
}

TEST(PictureShape, CutsCornersShadesTheFootAndRingsTheEdge) {
    // The picture is wide and the box is tall, so the result has to be fitted to the box. One flat
    // colour keeps that from changing any pixel, which lets the middle be compared exactly.
    QImage picture(380, 178, QImage::Format_RGB32);
    picture.fill(QColor(200, 100, 50));
    PictureShape shape;
    shape.box = QSize(180, 266);
    shape.radius = 22;
    // With a box 266 high, a foot of 80 starts at row 186. The sample at row 100 is therefore
    // untouched, while the one at row 264 is shaded and still one row above the ring on row 265.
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
    // Under a black shade of 0.9, a red of 200 falls to about 20. The limit of 30 leaves room for
    // a row that has not quite reached full shade.
    EXPECT_LT(qRed(foot), 30);
    EXPECT_EQ(qAlpha(foot), 255);
    EXPECT_TRUE(shape.apply(QImage()).isNull());
}

// A picture with detail in both directions, so that crop and scale show.
QString writePicture(const QTemporaryDir& dir) {
    // A new QImage holds uninitialised pixels, so the tiles must cover all of it: 23 of 40 across
    // make 920 and 10 of 43 down make 430. Neighbours differ in hue and brightness; the tile at
    // 40, 43 has hue 53 and value 173.
    QImage image(920, 430, QImage::Format_RGB32);
    QPainter p(&image);
    for (int x = 0; x < 920; x += 40)
        for (int y = 0; y < 430; y += 43)
            p.fillRect(x, y, 40, 43, QColor::fromHsv((x / 4 + y) % 360, 180, 90 + (x + y) % 150));
    // The painter has to let go of the image before it is saved. The file lives only as long as
    // the caller's temporary folder, so the caller must keep that folder until the scene has
    // loaded the picture.
    p.end();
    const QString path = dir.filePath("card.png");
    image.save(path);
    return path;
}

// Both cards share one component and one row, and differ only in x and in the shaped flag, so any
// difference between them comes from the way they are drawn.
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
    ASSERT_TRUE(test::picturesShowing(scene, {"program", "shaped"}));
    const QImage image = scene.grab("shaped_picture.png");
    // The rectangle spans x 10 to 209, the card at 20 with ten pixels of window on either side.
    // The offset of 220 is 240 minus 20 and puts the same frame around the shaped card, so stray
    // pixels outside the edge count too.
    EXPECT_LE(test::worstDistance(image, QRect(10, 0, 200, 300), QPoint(220, 0)), 8);
    // And the two differ where they should differ from the background at all.
    EXPECT_GT(test::colourDistance(image.pixel(110, 150), image.pixel(5, 5)), 20);
}

// The mark is given exactly when no pixel outside the corner squares lets anything through.
TEST(PictureShape, MarksPicturesOpaqueOutsideTheirCorners) {
    QImage opaque(300, 200, QImage::Format_RGB32);
    opaque.fill(QColor(40, 90, 160));
    QImage holed(300, 200, QImage::Format_ARGB32);
    holed.fill(QColor(40, 90, 160));
    // The hole is at the exact centre of the 300 by 200 picture, so a crop about the middle cannot
    // remove it.
    holed.setPixelColor(150, 100, QColor(0, 0, 0, 0));
    // The copy brings the hole along, and the fill wipes it out again. Filling detaches the copy's
    // pixels, so holed itself keeps its hole.
    QImage cornerOnly = holed;
    cornerOnly.fill(QColor(40, 90, 160));
    cornerOnly.setPixelColor(0, 0, QColor(0, 0, 0, 0));  // lands in a corner square, cut anyway
    QImage faint(300, 200, QImage::Format_ARGB32);
    faint.fill(QColor(40, 90, 160, 128));
    // The cases hold pointers to the images above, which must stay in place until the loop ends. A
    // radius of 500 is far past 90, half the narrower side of the box, and checks that an
    // oversized radius still gives a mark that is true.
    struct Case {
        const char* what;
        const QImage* picture;
        double radius;
        double border;
        bool marked;
    } cases[] = {
        {"opaque, round", &opaque, 22, 1, true},
        {"opaque, half-pixel radius", &opaque, 22.5, 0, true},
        {"opaque, square", &opaque, 0, 1, true},
        {"opaque, radius past half the box", &opaque, 500, 2, true},
        {"a hole in the middle", &holed, 22, 1, false},
        {"a hole under a cut corner", &cornerOnly, 22, 1, true},
        {"see-through everywhere", &faint, 22, 0, false},
    };
    for (const Case& c : cases) {
        PictureShape shape;
        shape.box = QSize(180, 266);
        shape.radius = c.radius;
        shape.shadeHeight = 77;
        shape.shadeAlpha = 0.94;
        shape.borderWidth = c.border;
        shape.border = QColor(255, 255, 255, 33);
        const QImage out = shape.apply(*c.picture);
        EXPECT_EQ(opaqueInside(out), c.marked) << c.what;
        // Pictures without the mark promise nothing about their inside, so the pixel count below
        // applies only to marked ones.
        if (!opaqueInside(out)) continue;
        const int side = shape.cornerSide();
        int seeThrough = 0;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                // A pixel is in a corner square only if it is near a side edge and also near the
                // top or bottom. The strips between the corners count as inside: with a side of
                // 23, the pixel at 0, 100 must be opaque while 0, 0 may be clear.
                const bool corner =
                    (x < side || x >= out.width() - side) && (y < side || y >= out.height() - side);
                if (!corner && qAlpha(out.pixel(x, y)) != 255) ++seeThrough;
            }
        EXPECT_EQ(seeThrough, 0) << c.what;
    }
    EXPECT_FALSE(opaqueInside(QImage()));
    // Every pixel of this picture is opaque, yet it has no mark: the mark comes from being shaped
    // and is not worked out from the pixels when asked.
    EXPECT_FALSE(opaqueInside(opaque));  // a picture nobody shaped
}

// No pixel here is fully opaque. The patch is blended over the ground, so its alpha becomes 200 +
// 110 * 55 / 255, about 224, which is still below 255.
QString writeFaintPicture(const QTemporaryDir& dir) {
    QImage image(920, 430, QImage::Format_ARGB32);
    image.fill(QColor(230, 200, 40, 110));
    QPainter p(&image);
    p.fillRect(300, 100, 300, 200, QColor(20, 160, 90, 200));
    p.end();
    const QString path = dir.filePath("faint.png");
    image.save(path);
    return path;
}

// Drawn in two parts, an opaque picture's inside without blending and a see-through one's
// blended, and unfiltered when asked: every way the same pixels as the program.
TEST(ShapedPicture, DrawsOpaqueInsidesUnblendedAndLooksTheSame) {
    QTemporaryDir dir;
    const QByteArray opaque = QUrl::fromLocalFile(writePicture(dir)).toString().toUtf8();
    const QByteArray faint = QUrl::fromLocalFile(writeFaintPicture(dir)).toString().toUtf8();
    // The top row shows the opaque picture and the bottom row the faint one, 300 lower. Across
    // each row stand the program's card, the shaped one and the exact one, 220 apart, and the
    // comparisons below rely on these steps.
    const QByteArray qml = R"(
import QtQuick
import QtQuick.Window
import Quillarene
Window {
    width: 900; height: 600; color: "#336699"
    component Card: GamePic {
        width: 180; height: 266
        radius: 22
        decodeWidth: 380
        shadeHeight: 77
        shadeAlpha: 0.94
        borderWidth: 1
        borderColor: Kit.alpha("white", 0.13)
    }
    Card { objectName: "opaqueProgram"; x: 20; y: 17; urls: [")" +
                           opaque + R"("] }
    Card { objectName: "opaqueShaped"; x: 240; y: 17; shaped: true; urls: [")" +
                           opaque + R"("] }
    Card { objectName: "opaqueExact"; x: 460; y: 17; shaped: true; exact: true
           urls: [")" + opaque +
                           R"("] }
    Card { objectName: "faintProgram"; x: 20; y: 317; urls: [")" +
                           faint + R"("] }
    Card { objectName: "faintShaped"; x: 240; y: 317; shaped: true; urls: [")" +
                           faint + R"("] }
    Card { objectName: "faintExact"; x: 460; y: 317; shaped: true; exact: true
           urls: [")" + faint +
                           R"("] }
}
)";
    test::Scene scene(qml, 0);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    const char* names[] = {"opaqueProgram", "opaqueShaped", "opaqueExact",
                           "faintProgram",  "faintShaped",  "faintExact"};
    // Looking each card up first names the one that is missing, and lets the drawer helper below
    // use the found item without a check.
    for (const char* name : names) ASSERT_TRUE(scene.find(name)) << name;
    ASSERT_TRUE(test::picturesShowing(scene, {"opaqueProgram", "opaqueShaped", "opaqueExact",
                                              "faintProgram", "faintShaped", "faintExact"}));
    const QImage image = scene.grab("shaped_picture_parts.png");
    // Finds the ShapedPicture among the direct children of a card, or gives null if there is none
    // there.
    auto drawer = [&](const char* name) -> ShapedPicture* {
        for (QQuickItem* child : scene.find(name)->childItems())
            if (auto* picture = qobject_cast<ShapedPicture*>(child)) return picture;
        return nullptr;
    };
    for (const char* name : {"opaqueShaped", "opaqueExact", "faintShaped", "faintExact"})
        ASSERT_TRUE(drawer(name)) << name;
    // The pixels are meant to be equal with or without blending, so a comparison alone cannot tell
    // which way was taken. The flag is read after the grab, once the cards have been painted.
    EXPECT_TRUE(drawer("opaqueShaped")->drewOpaque());
    EXPECT_TRUE(drawer("opaqueExact")->drewOpaque());
    EXPECT_FALSE(drawer("faintShaped")->drewOpaque());
    EXPECT_FALSE(drawer("faintExact")->drewOpaque());
    // Column by column against the program's card, the window's colour around them included.
    for (int row : {0, 300}) {
        // The frame starts at 10 in both rows and is compared with the cards 220 and 440 to its
        // right, so the program's card is the measure for the shaped and the exact one.
        for (int column : {220, 440}) {
            EXPECT_LE(test::worstDistance(image, QRect(10, row, 200, 300), QPoint(column, 0)), 8)
                << "row " << row << " column " << column;
        }
    }
    // The faint picture lets the window's colour through, the opaque one does not.
    const QColor window(0x33, 0x66, 0x99);
    EXPECT_GT(test::colourDistance(image.pixel(330, 150), window.rgb()), 20);
    // This point is 30 rows into the faint shaped card, above its shaded foot and above the green
    // patch. The yellow has a blue of 40 at alpha 110; over the window's 153 that gives about 104,
    // while an opaque yellow would stay at 40.
    const QRgb faintMiddle = image.pixel(260, 317 + 30);
    EXPECT_GT(qBlue(faintMiddle), 60);  // the window's blue shows through the yellow
}

// A picture whose addresses all fail leaves the fallback on show, never the picture of the
// item before it; and a picture on show holds no other.
TEST(GamePic, AFailedChainDropsThePictureBefore) {
    QTemporaryDir dir;
    const QByteArray first = QUrl::fromLocalFile(writePicture(dir)).toString().toUtf8();
    const QString second = QUrl::fromLocalFile(writeFaintPicture(dir)).toString();
    const QString missing = QUrl::fromLocalFile(dir.filePath("gone.png")).toString();
    for (bool shaped : {false, true}) {
        const QByteArray qml = R"(
import QtQuick
import QtQuick.Window
import Quillarene
Window {
    width: 300; height: 300; color: "#336699"
    GamePic {
        objectName: "pic"
        width: 180; height: 266
        radius: 22
        shaped: )" + QByteArray(shaped ? "true" : "false") +
                               R"(
        urls: [")" + first + R"("]
    }
}
)";
        test::Scene scene(qml, 0);
        ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
        QQuickItem* pic = scene.find("pic");
        ASSERT_TRUE(pic);
        // Counts the child images that still have a source, whether visible or not. The class is
        // matched by name because QQuickImage is not in Qt's public headers.
        auto held = [&] {
            int n = 0;
            for (QQuickItem* child : pic->childItems())
                if (child->inherits("QQuickImage") && !child->property("source").toUrl().isEmpty())
                    ++n;
            return n;
        };
        // The first picture has to be on show before the addresses change, or there would be no
        // earlier picture to drop.
        ASSERT_TRUE(test::waitUntil([&] { return pic->property("showing").toBool(); }, 10000));
        pic->setProperty("urls", QStringList{second});
        // The showing flag may still be true from the first picture, so the wait also asks for a
        // single held source and a finished reveal.
        ASSERT_TRUE(test::waitUntil(
            [&] {
                return pic->property("showing").toBool() && held() == 1 &&
                       pic->property("reveal").toDouble() == 1;
            },
            10000))
            << "shaped " << shaped << ", pictures held " << held();
        pic->setProperty("urls", QStringList{missing});
        EXPECT_TRUE(test::waitUntil([&] { return !pic->property("showing").toBool(); }, 10000))
            << "shaped " << shaped;
        // Hiding the old picture is not enough: its source must be empty too, and already so when
        // showing turns false, since nothing waits here.
        EXPECT_EQ(held(), 0) << "shaped " << shaped;
    }
}

}  // namespace
}  // namespace quillarene
