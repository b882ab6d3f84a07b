/*
 * Checks the weather display at three levels: the texts, kind and tint that WeatherFace::of
 * derives from a WeatherInfo, the picture that paintWeatherGlyph draws, and the finished
 * WeatherCard in a QML scene. The painter tests render through glyphImage and probe pixels or
 * compare whole images, and the same painter then serves as the reference for WeatherGlyph items
 * grabbed from a window. The card tests go through CardScene, which turns a WeatherInfo into a
 * face, hands it to the card and lets the scene settle before anything is read. The kind numbers 0
 * to 8 tie it together: the code table, the name table, the WxKind casts and the loops must keep
 * one order and one length.
 */
#include <QPainter>
#include <QQmlProperty>
#include <cmath>
#include <numbers>

#include "core/runtime/perf_mode.h"
#include "ui/cards/weather_face.h"
#include "ui/cards/weather_glyph.h"
#include "ui/scene.h"

namespace quillarene {
namespace {

using test::Scene;

// Must stay equal to the window colour in kGlyphs, since grabbed cells are compared with images
// filled with this. Its channels 15, 16 and 32 also appear in the dim bolt's expected blend.
constexpr QRgb kBackground = 0xFF0F1020;

// A WMO code of every kind, in the glyph's index order.
constexpr int kCodes[] = {0, 2, 3, 45, 51, 61, 65, 71, 95};
// Indexed by the same kind number as kCodes; the names end up in failure messages and in the file
// names of saved pictures.
const char* const kKindNames[] = {"clear", "partly",    "cloudy", "fog",    "drizzle",
                                  "rain",  "heavyRain", "snow",   "thunder"};

// Builds a reading with a fixed moment, so that callers passing w.at as the current time get the
// same face on each run. An empty optional stands for a value the reading lacks, which is not the
// same as 0.
WeatherInfo info(double t, std::optional<double> f, std::optional<int> h, QString city,
                 bool day = true, int code = 0) {
    WeatherInfo w;
    w.t = t;
    w.f = f;
    w.h = h;
    w.city = std::move(city);
    w.d = day;
    w.c = code;
    w.at = QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);
    return w;
}

// The opaque fill comes first, so smoothed edges and translucent parts blend with a known colour
// and two images can be compared pixel by pixel.
QImage glyphImage(QSizeF size, WxKind kind, bool day, double phase) {
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(kBackground);
    QPainter p(&image);
    paintWeatherGlyph(&p, size, kind, day, phase);
    return image;
}

TEST(WeatherFace, TextsOfTheCard) {
    struct Case {
        double t;
        std::optional<double> f;
        std::optional<int> h;
        const char* city;
        const char* temperature;
        const char* details;
    };
    // Halves round away from zero: -3.5 gives -۴, 33.5 gives ۳۴ and -10.5 gives -۱۱, while 30.49
    // stays at ۳۰. A value that rounds to zero loses its minus, as -0.4 does. A humidity of 0 is
    // still written; only an empty optional drops its part along with the separator.
    const Case cases[] = {
        {21.6, 20.4, 35, "", "۲۲°", "حس ۲۰° · رطوبت ۳۵٪"},
        {21.6, {}, {}, "", "۲۲°", ""},
        {-3.5, {}, {}, "", "-۴°", ""},
        {-0.4, -0.4, 0, "", "۰°", "حس ۰° · رطوبت ۰٪"},
        {30.49, 33.5, {}, "تهران", "۳۰°", "تهران · حس ۳۴°"},
        {12, {}, 80, "Rasht", "۱۲°", "Rasht · رطوبت ۸۰٪"},
        {5, -10.5, {}, "", "۵°", "حس -۱۱°"},
    };
    for (const Case& c : cases) {
        const WeatherInfo w = info(c.t, c.f, c.h, QString::fromUtf8(c.city));
        const WeatherFace face = WeatherFace::of(w, w.at);
        EXPECT_EQ(face.temperature, QString::fromUtf8(c.temperature)) << c.t;
        EXPECT_EQ(face.details, QString::fromUtf8(c.details)) << c.t;
        // The free function and the face must give the same line for the same reading.
        EXPECT_EQ(weatherDetailsLine(w), face.details);
    }
}

TEST(WeatherFace, KindDayFlagTintAndTagline) {
    // One evening hour serves both flags, so isDay has to come from the reading and not from the
    // clock.
    const QDateTime time(QDate(2026, 12, 15), QTime(19, 30));
    for (int k = 0; k < 9; ++k) {
        for (bool day : {true, false}) {
            const WeatherInfo w = info(10, {}, {}, {}, day, kCodes[k]);
            const WeatherFace face = WeatherFace::of(w, time);
            EXPECT_TRUE(face.valid);
            EXPECT_EQ(face.kind, k);
            EXPECT_EQ(face.isDay, day);
            EXPECT_EQ(face.condition, w.conditionText());
            EXPECT_EQ(face.tagline, w.tagline(time));
            // The tint depends on the day flag alone: amber by day and light blue by night, for
            // each of the nine kinds.
            EXPECT_EQ(face.tint.rgba(), day ? 0xFFFBBF24u : 0xFF93C5FDu);
        }
    }
}

// ---- the glyph --------------------------------------------------------------------------

TEST(WeatherGlyph, SunByDayMoonByNight) {
    const double a = 200;
    const QPointF c(100, 100);
    // The probes are fractions of these radii, here 48 and 56 pixels. The sun's body is read at
    // (129, 114), off the centre to miss the highlight, and the lit part of the moon at (55, 111).
    const double sunR = 0.24 * a;
    const double moonR = 0.28 * a;
    const QImage day = glyphImage({a, a}, WxKind::clear, true, 0);
    const QImage night = glyphImage({a, a}, WxKind::clear, false, 0);
    // The sun's body; at the centre its highlight lies over it.
    EXPECT_LE(test::colourDistance(day.pixel((c + QPointF(0.6, 0.3) * sunR).toPoint()), 0xFFFACC15),
              6);
    EXPECT_LE(test::colourDistance(day.pixel(c.toPoint()), qRgb(252, 225, 115)), 8);
    // The crescent: lit on its left, bitten out on its upper right.
    EXPECT_LE(
        test::colourDistance(night.pixel((c + QPointF(-0.8, 0.2) * moonR).toPoint()), 0xFFE0E7FF),
        6);
    // The point (117, 94) lies well inside the moon's radius, so only the bite can keep it from
    // the moon's colour.
    EXPECT_GT(
        test::colourDistance(night.pixel((c + QPointF(0.3, -0.1) * moonR).toPoint()), 0xFFE0E7FF),
        300);
    // Only clear and partly know day from night.
    for (WxKind k : {WxKind::cloudy, WxKind::fog, WxKind::rain, WxKind::snow, WxKind::thunder})
        EXPECT_EQ(glyphImage({a, a}, k, true, 1.3), glyphImage({a, a}, k, false, 1.3));
    // Both images share phase 0, so the day flag is the only thing that can make them differ.
    EXPECT_NE(glyphImage({a, a}, WxKind::partly, true, 0),
              glyphImage({a, a}, WxKind::partly, false, 0));
}

TEST(WeatherGlyph, BoltFlickersWithThePhase) {
    const double a = 200;
    // With a side of 200 this is the pixel (104, 148), a spot the bolt covers.
    const QPoint probe = (QPointF(100, 100) + QPointF(0.02, 0.24) * a).toPoint();
    struct Case {
        double phase;
        bool bright;
    };
    const double pi = std::numbers::pi;
    // The cases fit a level of sin(5 * phase) somewhere between 0.15 (phase 0.03, dim) and 0.25
    // (phase 0.05, bright). The sine peaks at pi/10, peaks again one period of 2 * pi/5 later, and
    // is lowest at 3 * pi/10.
    const Case cases[] = {
        {pi / 10, true},     {0, false}, {0.05, true}, {0.03, false}, {pi / 10 + 2 * pi / 5, true},
        {3 * pi / 10, false}};
    for (const Case& c : cases) {
        const QRgb px = glyphImage({a, a}, WxKind::thunder, true, c.phase).pixel(probe);
        // A dim bolt is still drawn, at opacity 0.3 over the background: red is 0.3 * 250 + 0.7 *
        // 15 = 85.5, cut to 85, and the whole colour comes to (85, 72, 28). The tolerance takes up
        // the rounding.
        if (c.bright)
            EXPECT_LE(test::colourDistance(px, 0xFFFACC15), 6) << c.phase;
        else
            EXPECT_LE(
                test::colourDistance(px, qRgb(int(0.3 * 250 + 0.7 * 15), int(0.3 * 204 + 0.7 * 16),
                                              int(0.3 * 21 + 0.7 * 32))),
                8)
                << c.phase;
    }
}

TEST(WeatherGlyph, SizedByTheShorterSideAndCentred) {
    for (int k = 0; k < 9; ++k) {
        const QImage square = glyphImage({100, 100}, WxKind(k), true, 2.5);
        const QImage wide = glyphImage({160, 100}, WxKind(k), true, 2.5);
        const QImage tall = glyphImage({100, 140}, WxKind(k), true, 2.5);
        // The spare 60 pixels of width split into 30 on each side, and the spare 40 of height
        // below into 20. Both offsets are whole pixels, so edges are smoothed alike and the images
        // can be compared exactly.
        EXPECT_EQ(wide.copy(30, 0, 100, 100), square) << kKindNames[k];
        EXPECT_EQ(tall.copy(0, 20, 100, 100), square) << kKindNames[k];
    }
}

TEST(WeatherGlyph, DrizzleAndRainDifferOnlyInTheirDrops) {
    const double a = 200;
    for (double phase : {0.0, 0.4, 3.3}) {
        const QImage drizzle = glyphImage({a, a}, WxKind::drizzle, true, phase);
        const QImage rain = glyphImage({a, a}, WxKind::rain, true, phase);
        EXPECT_NE(drizzle, rain);
        // Above the drops' band everything is the same.
        const int top = int(100 + 0.2 * a - 0.035 * a);
        // With a side of 200 the band starts at 100 + 40 - 7 = 133, so rows 0 to 132 must match
        // exactly at each phase.
        EXPECT_EQ(drizzle.copy(0, 0, int(a), top), rain.copy(0, 0, int(a), top));
    }
}

// Indices 0 to 8 form the day row and 9 to 17 the night row, each in kind order, and the tests
// find items by the name "glyph" plus index. All phases are bound to the window's wxPhase, so one
// property moves the whole gallery. A bleed of 25 on each side leaves 130 of the 180 pixels for
// the glyph itself.
const QByteArray kGlyphs = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    width: 9 * 180 + 20
    height: 2 * 180 + 20
    color: "#0F1020"
    property real wxPhase: 0
    Grid {
        x: 10; y: 10
        columns: 9
        Repeater {
            model: 18
            WeatherGlyph {
                objectName: "glyph" + index
                width: 180; height: 180
                bleed: 25
                kind: index % 9
                isDay: index < 9
                phase: wxPhase
            }
        }
    }
}
)";

TEST(WeatherGlyph, GalleryOfEveryKindByDayAndNight) {
    Scene scene(kGlyphs, 200);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    for (double phase : {0.0, 7.5}) {
        scene.root->setProperty("wxPhase", phase);
        scene.settle(150);
        const QImage all = scene.grab(QStringLiteral("glyph-weather-all-t%1.png").arg(phase));
        // Item rectangles are in logical units but the grabbed image is in device pixels, so each
        // cell's rectangle is scaled before it is cut out.
        const qreal dpr = all.devicePixelRatio();
        for (int i = 0; i < 18; ++i) {
            auto* glyph = scene.find<WeatherGlyph>(QStringLiteral("glyph%1").arg(i));
            ASSERT_TRUE(glyph);
            const QRectF r = Scene::sceneRect(glyph);
            const QImage cell = all.copy(QRect(int(r.x() * dpr), int(r.y() * dpr),
                                               int(r.width() * dpr), int(r.height() * dpr)));
            cell.save(QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery/glyph-weather-%1-%2-t%3.png")
                          .arg(QLatin1String(kKindNames[i % 9]),
                               i < 9 ? QStringLiteral("day") : QStringLiteral("night"))
                          .arg(phase));
            // The window draws what the painter draws, the glyph inside the bleed.
            QImage reference(r.size().toSize(), QImage::Format_ARGB32_Premultiplied);
            reference.fill(kBackground);
            {
                QPainter p(&reference);
                // Repeats the item's geometry by hand: 25 is the bleed set in kGlyphs, and 50 is
                // that bleed on both sides. Change them together.
                p.translate(25, 25);
                paintWeatherGlyph(&p, r.size() - QSizeF(50, 50), WxKind(i % 9), i < 9, phase);
            }
            // The reference is painted in logical pixels, so it lines up with the cell only at a
            // ratio of 1. At other ratios the pictures are saved but not compared.
            if (dpr == 1) {
                int far = 0;
                for (int y = 0; y < cell.height(); ++y)
                    for (int x = 0; x < cell.width(); ++x)
                        if (test::colourDistance(cell.pixel(x, y), reference.pixel(x, y)) > 24)
                            ++far;
                // Fewer than one pixel in a hundred may be clearly off: under 324 of a cell's 180
                // * 180. That leaves room for small differences along edges.
                EXPECT_LT(far, cell.width() * cell.height() / 100) << kKindNames[i % 9];
            }
        }
    }
}

TEST(WeatherGlyph, RepaintsOnlyWhenPhaseKindOrDayChange) {
    Scene scene(kGlyphs, 200);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    // Index 8 is thunder in the day row, starting at phase 0.
    auto* glyph = scene.find<WeatherGlyph>(QStringLiteral("glyph8"));
    ASSERT_TRUE(glyph);
    const int before = glyph->paints();
    // Writing back the current values must not cause a paint, or each unchanged binding update
    // would cost a redraw.
    glyph->setPhase(glyph->phase());
    glyph->setKind(glyph->kind());
    glyph->setIsDay(glyph->isDay());
    scene.settle(100);
    EXPECT_EQ(glyph->paints(), before);
    glyph->setPhase(1.25);
    // Settling after each change gives it a frame of its own; Qt Quick can merge updates made
    // before the same frame, and the count would then fall short.
    scene.settle(100);
    EXPECT_EQ(glyph->paints(), before + 1);
    // Thunder looks the same by day and by night, yet a changed flag still counts as one paint.
    glyph->setIsDay(false);
    scene.settle(100);
    EXPECT_EQ(glyph->paints(), before + 2);
}

// ---- the card ---------------------------------------------------------------------------

const QByteArray kCard = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    width: 460
    height: 240
    color: "#1B1530"
    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        WeatherCard {
            objectName: "card"
            x: 30; y: 30
            width: 400
        }
    }
}
)";

// Holds one card in its own window, already showing the given reading. If the card was not found
// the constructor stops early, so each test checks scene.ok() and card before it goes on.
struct CardScene {
    explicit CardScene(const WeatherInfo& w, double width = 400)
        : scene(kCard, 150), card(scene.find("card")) {
        if (!card) return;
        // Width and face are both set before the wait, so the layout that tests measure already
        // reflects them.
        card->setWidth(width);
        QQmlProperty::write(card, QStringLiteral("face"),
                            QVariant::fromValue(WeatherFace::of(w, w.at)));
        scene.settle(250);
    }
    QQuickItem* item(const char* name) const { return scene.find(QString::fromLatin1(name)); }
    // Gives an empty string when the item is missing, so a text comparison fails instead of
    // crashing.
    QString text(const char* name) const {
        QQuickItem* i = item(name);
        return i ? i->property("text").toString() : QString();
    }
    // Must stay declared before card: members are initialised in this order, and card is looked up
    // in the scene.
    Scene scene;
    QQuickItem* card;
};

TEST(WeatherCard, DayWithFeelsLikeAndHumidity) {
    AgentPerf::overrideForTests(true);  // the glyph rests at phase 0 for the picture
    CardScene s(info(21.6, 20.4, 35, QString(), true, 2));
    ASSERT_TRUE(s.scene.ok() && s.card) << s.scene.error.toStdString();
    // The text begins with an invisible left-to-right mark, which the face's own temperature text
    // does not have.
    EXPECT_EQ(s.text("weatherTemperature"), QString::fromUtf8("\u200e۲۲°"));
    QQuickItem* details = s.item("weatherDetails");
    ASSERT_TRUE(details);
    EXPECT_TRUE(details->isVisible());
    EXPECT_EQ(details->property("text").toString(), QString::fromUtf8("حس ۲۰° · رطوبت ۳۵٪"));
    // rgb() leaves out the alpha, so the border may be translucent as long as its hue is the
    // face's tint.
    EXPECT_EQ(s.item("weatherFill")->property("borderColor").value<QColor>().rgb(),
              QColor::fromRgba(0xFFFBBF24).rgb());
    EXPECT_EQ(s.item("weatherGlyph")->property("isDay").toBool(), true);
    EXPECT_EQ(s.item("weatherGlyph")->property("phase").toDouble(), 0);
    // Right to left: the glyph box stands at the card's right, the texts to its left.
    const QRectF glyph = Scene::sceneRect(s.item("weatherGlyphBox"));
    const QRectF temp = Scene::sceneRect(s.item("weatherTemperature"));
    EXPECT_GT(glyph.left(), temp.right());
    // The mirrored card keeps its 18 pixels of padding between the glyph box and its right edge.
    EXPECT_NEAR(Scene::sceneRect(s.card).right() - glyph.right(), 18, 0.5);
    s.scene.grab(QStringLiteral("card-weather-day-partly.png"));
    AgentPerf::overrideForTests(false);
}

TEST(WeatherCard, NoDetailsLineWithoutCityFeelsLikeOrHumidity) {
    CardScene s(info(21.6, {}, {}, QString(), true, 0));
    ASSERT_TRUE(s.scene.ok() && s.card) << s.scene.error.toStdString();
    QQuickItem* details = s.item("weatherDetails");
    ASSERT_TRUE(details);
    // The line stays in the scene and is only hidden, which is why it can still be found above.
    EXPECT_FALSE(details->isVisible());
    // The texts column holds only the temperature row.
    QQuickItem* row = s.item("weatherTemperatureRow");
    ASSERT_TRUE(row && row->parentItem() && row->parentItem()->parentItem());
    // Two levels above the row sits the texts column. Its height equals that of the row's holder,
    // so the hidden details line leaves behind neither height nor spacing.
    EXPECT_NEAR(row->parentItem()->parentItem()->height(), row->parentItem()->height(), 0.01);
    s.scene.grab(QStringLiteral("card-weather-no-details.png"));
}

TEST(WeatherCard, BelowZeroKeepsTheMinusOnTheLeft) {
    CardScene s(info(-3.5, -8, 90, QStringLiteral("تبریز"), true, 71));
    ASSERT_TRUE(s.scene.ok() && s.card) << s.scene.error.toStdString();
    // In right-to-left text a leading minus would be placed to the right of the digits; the mark
    // before it keeps it on their left.
    EXPECT_EQ(s.text("weatherTemperature"), QString::fromUtf8("\u200e-۴°"));
    s.scene.grab(QStringLiteral("card-weather-below-zero.png"));
}

TEST(WeatherCard, LongConditionScalesTheRowDown) {
    // Thunder's condition name in a narrow card: the row must shrink, not wrap.
    WeatherInfo w = info(38.2, 41, 12, QStringLiteral("بندرعباس"), true, 95);
    // At the full width of 400 the same reading fits unscaled, which shows that the shrinking
    // below comes from the width alone.
    CardScene wide(w);
    ASSERT_TRUE(wide.scene.ok() && wide.card) << wide.scene.error.toStdString();
    QQuickItem* wideRow = wide.item("weatherTemperatureRow");
    ASSERT_TRUE(wideRow);
    EXPECT_DOUBLE_EQ(wideRow->scale(), 1.0);

    CardScene narrow(w, 200);
    ASSERT_TRUE(narrow.scene.ok() && narrow.card);
    QQuickItem* row = narrow.item("weatherTemperatureRow");
    ASSERT_TRUE(row);
    EXPECT_LT(row->scale(), 1.0);
    // Compared in scene coordinates, because an item's own width does not change with its scale.
    const QRectF shown = Scene::sceneRect(row);
    const QRectF column = Scene::sceneRect(row->parentItem());
    EXPECT_LE(shown.width(), column.width() + 0.5);
    EXPECT_GE(shown.left(), column.left() - 0.5);
    EXPECT_LE(shown.right(), column.right() + 0.5);
    // A wrapped text could pass the width checks above as well, so the line counts are checked on
    // their own.
    EXPECT_EQ(narrow.item("weatherTemperature")->property("lineCount").toInt(), 1);
    EXPECT_EQ(narrow.item("weatherCondition")->property("lineCount").toInt(), 1);
    narrow.scene.grab(QStringLiteral("card-weather-narrow.png"));
}

TEST(WeatherCard, NeverWiderThanFourHundred) {
    // The card is asked to be 430 wide, and its box must stop at 400.
    CardScene s(info(9, {}, 70, QString(), true, 3), 430);
    ASSERT_TRUE(s.scene.ok() && s.card) << s.scene.error.toStdString();
    QQuickItem* box = s.item("weatherBox");
    ASSERT_TRUE(box);
    EXPECT_DOUBLE_EQ(box->width(), 400);
    // Padding 16 on the left and 18 on the right in either direction.
    const QRectF outer = Scene::sceneRect(box);
    const QRectF tagline = Scene::sceneRect(s.item("weatherTagline"));
    // The uneven padding does not swap sides when the layout is mirrored. The tagline fills all
    // that is left between the two, 400 - 16 - 18 = 366.
    EXPECT_NEAR(tagline.left() - outer.left(), 16, 0.01);
    EXPECT_NEAR(outer.right() - tagline.right(), 18, 0.01);
}

TEST(WeatherCard, NightTintAndNightGlyph) {
    // Code 0 is clear, one of the two kinds whose picture depends on the day flag.
    CardScene s(info(14, 12, 60, QStringLiteral("شیراز"), false, 0));
    ASSERT_TRUE(s.scene.ok() && s.card) << s.scene.error.toStdString();
    EXPECT_EQ(s.item("weatherFill")->property("borderColor").value<QColor>().rgb(),
              QColor::fromRgba(0xFF93C5FD).rgb());
    EXPECT_FALSE(s.item("weatherGlyph")->property("isDay").toBool());
    s.scene.grab(QStringLiteral("card-weather-night-clear.png"));
}

TEST(WeatherCard, GalleryOfEveryKindByDayAndNight) {
    // Holds the glyph at phase 0, so the saved pictures do not depend on when they are taken.
    AgentPerf::overrideForTests(true);
    for (int k = 0; k < 9; ++k) {
        for (bool day : {true, false}) {
            CardScene s(info(18.4, 17, 40, QStringLiteral("تهران"), day, kCodes[k]));
            ASSERT_TRUE(s.scene.ok() && s.card) << s.scene.error.toStdString();
            EXPECT_EQ(s.item("weatherGlyph")->property("kind").toInt(), k);
            // Kind and day flag both go into the name, so the eighteen pictures do not overwrite
            // each other.
            s.scene.grab(QStringLiteral("card-weather-%1-%2.png")
                             .arg(QLatin1String(kKindNames[k]),
                                  day ? QStringLiteral("day") : QStringLiteral("night")));
        }
    }
    AgentPerf::overrideForTests(false);
}

}  // namespace
}  // namespace quillarene
