/*
 * Loads small QML windows from strings into a Scene, changes their moment or turn property, and
 * checks the items by object name and the grabbed image by pixel. The usual order is set, settle,
 * grab: checks before settle see a change as it starts, and those after it see the resting state.
 * Idle and lite mode are process-wide switches held by scope objects, so a test must let them go
 * when it ends. The last test needs no window and runs the qsb tool on the baked shaders instead.
 */
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QQmlProperty>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "core/runtime/idle_gate.h"
#include "core/runtime/perf_mode.h"
#include "ui/cards/clock_face.h"
#include "ui/scene.h"

namespace quillarene {
namespace {

using test::Scene;

// The tests create this after a scene has come to rest, so that only the change that follows meets
// the idle state.
struct IdleScope {
    IdleScope() { IdleState::instance().set(true); }
    ~IdleScope() { IdleState::instance().set(false); }
};

// Declared before the Scene in both tests that use it, so the QML already finds lite mode on when
// it loads. Locals are destroyed in reverse order, so the mode also outlasts the scene.
struct LiteScope {
    LiteScope() { AgentPerf::overrideForTests(true); }
    ~LiteScope() { AgentPerf::overrideForTests(false); }
};

// JavaScript months start at 0, so month 10 is November and matches QDate(2026, 11, 18). One
// moment property drives all four clocks. Mirroring turns anchors and positioners around but not a
// plain x, so the three clocks stay where they are written; clockLtr sits outside the mirrored
// Item and keeps the left-to-right layout.
const QByteArray kClocks = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    width: 1320
    height: 280
    color: Theme.background
    property date moment: new Date(2026, 10, 18, 9, 5, 7)
    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        AnimatedClock { objectName: "clock150"; x: 20; y: 20; size: 150; time: moment }
        AnimatedClock { objectName: "clock112"; x: 560; y: 20; size: 112; time: moment }
        AnimatedClock { objectName: "clock92"; x: 980; y: 20; size: 92; time: moment }
    }
    AnimatedClock { objectName: "clockLtr"; x: 980; y: 150; size: 92; time: moment }
}
)";

// These must match the object names in kClocks, since the tests build "clock150" and so on from
// them. The left-to-right clock is checked on its own.
const int kSizes[] = {150, 112, 92};

// The search starts at one clock because all four hold parts with the same names; a search from
// the root could return another clock's part.
QQuickItem* part(QQuickItem* clock, const char* name) {
    return Scene::findItem(clock, QString::fromLatin1(name));
}

// During a flip digitIn already holds the new digit, so this gives the target and not what is
// fading out. The cell must exist, as the result is used unchecked.
QString shownDigit(QQuickItem* clock, const char* cell) {
    return Scene::findItem(part(clock, cell), QStringLiteral("digitIn"))
        ->property("text")
        .toString();
}

// The outgoing copy is visible just while a digit flips, which makes it the sign of a running
// flip.
bool outgoingShown(QQuickItem* clock, const char* cell) {
    return Scene::findItem(part(clock, cell), QStringLiteral("digitOut"))->isVisible();
}

// Plain source-over blending on an opaque ground; the alpha of top itself is ignored. With white
// at 0.12 over a channel of 0.1 the result is 0.12 + 0.088 = 0.208.
QColor over(const QColor& top, double a, const QColor& under) {
    return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)),
                            float(top.greenF() * a + under.greenF() * (1 - a)),
                            float(top.blueF() * a + under.blueF() * (1 - a)));
}

TEST(CardClock, ShowsTheMomentAtEverySize) {
    struct Case {
        QDateTime moment;
        const char* digits[4];
        double colon;
        double bar;
        const char* file;
    };
    // At second 0 the item shows the sliver of 0.004 and not 0. On the 450 px bar of the largest
    // clock that is 1.8 px, against 52.5 px at second 7.
    const Case cases[] = {
        {QDateTime(QDate(2026, 11, 18), QTime(9, 5, 7)),
         {"۰", "۹", "۰", "۵"},
         0.25,
         7 / 60.0,
         "0905"},
        {QDateTime(QDate(2026, 11, 19), QTime(0, 0, 0)), {"۰", "۰", "۰", "۰"}, 1.0, 0.004, "0000"},
    };
    // Same order as the digits of a case, as one index is used for both.
    const char* cells[] = {"hourTens", "hourOnes", "minuteTens", "minuteOnes"};
    Scene scene(kClocks);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    const auto& palette = AnimatedPaletteScope::application();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        scene.root->setProperty("moment", c.moment);
        // Longer than the 520 ms flip and the 450 ms colon fade, so the grab shows the digits and
        // the colon at rest.
        scene.settle(1100);
        const QImage image = scene.grab(QStringLiteral("card-clock-%1.png").arg(c.file));
        for (int size : kSizes) {
            SCOPED_TRACE(size);
            QQuickItem* clock = scene.find(QStringLiteral("clock%1").arg(size));
            ASSERT_TRUE(clock);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(shownDigit(clock, cells[i]), QString::fromUtf8(c.digits[i]));
                EXPECT_FALSE(outgoingShown(clock, cells[i]));
                QQuickItem* cell = part(clock, cells[i]);
                // The sizes scale with the clock: at 150 a cell is 93 wide and 168 high.
                EXPECT_DOUBLE_EQ(cell->width(), 0.62 * size);
                EXPECT_DOUBLE_EQ(cell->height(), 1.12 * size);
            }
            QQuickItem* colon = part(clock, "colon");
            EXPECT_DOUBLE_EQ(colon->width(), 0.34 * size);
            EXPECT_DOUBLE_EQ(colon->property("fade").toDouble(), c.colon);
            // The colon's shader dims it: an item opacity that moves would make the renderer
            // rebuild every batch of the window on each frame of the fade.
            EXPECT_DOUBLE_EQ(colon->opacity(), 1.0);

            // Left to right inside the right-to-left page.
            double lastX = -1;
            // Scene coordinates are compared because they include whatever mirroring did to the
            // row; an x inside the parent would not show the order on screen.
            for (const char* name : {"hourTens", "hourOnes", "colon", "minuteTens", "minuteOnes"}) {
                const double x = Scene::sceneRect(part(clock, name)).x();
                EXPECT_GT(x, lastX) << name;
                lastX = x;
            }

            // The bar fills from the right edge; the rest is the track.
            QQuickItem* bar = part(clock, "secondsBar");
            EXPECT_DOUBLE_EQ(bar->width(), 3.0 * size);
            EXPECT_DOUBLE_EQ(bar->property("fill").toDouble(), c.bar);
            const QRectF b = Scene::sceneRect(bar);
            // Scene coordinates are used directly as image pixels, so the grab must have one pixel
            // per unit. Four px in from the end is past the sliver, yet well inside the fill of
            // second 7, which is 32 px even on the smallest clock.
            const QRgb end = image.pixel(QPointF(b.right() - 4, b.center().y()).toPoint());
            const QRgb start = image.pixel(QPointF(b.left() + 4, b.center().y()).toPoint());
            // The limit parts the two cases: 7 / 60 is about 0.117 and lies above it, 0.004 lies
            // below.
            if (c.bar > 0.1)
                EXPECT_GT(test::colourDistance(end, start), 150) << "fill at the right end";
            else
                EXPECT_LT(test::colourDistance(end, start), 30) << "only a sliver at second 0";
            // The left end is empty in both cases, so it always shows the track: white at 0.12
            // over the page.
            EXPECT_LT(
                test::colourDistance(start, over(Qt::white, 0.12, palette.background()).rgb()), 24);

            // The mask shades the digits from white towards the deep accent downwards: the
            // most inked pixel of each row grows less green further down.
            const QRectF row = Scene::sceneRect(part(clock, "clockDigits"));
            std::vector<std::pair<int, QRgb>> inked;
            // Red finds the ink because the check expects the shading in green. Rows whose
            // strongest pixel stays under 190 are gaps or soft glyph edges and are left out.
            for (int y = int(row.top()); y < int(row.bottom()); ++y) {
                QRgb best = 0;
                for (int x = int(row.left()); x < int(row.right()); ++x)
                    if (qRed(image.pixel(x, y)) > qRed(best)) best = image.pixel(x, y);
                if (qRed(best) >= 190) inked.emplace_back(y, best);
            }
            // Two rows are skipped at either end to avoid blurred edges. With the minimum of 8
            // rows, indexes 2 and 5 are compared.
            ASSERT_GE(inked.size(), 8u) << "the digits have ink";
            const auto& [topY, top] = inked[2];
            const auto& [bottomY, bottom] = inked[inked.size() - 3];
            // The mask mixes in up to 45 % of the deep accent at the bottom of the row. Were its
            // green 55, half way down would give 255 - 0.5 * 0.45 * 200 = 210. The added 0.5 takes
            // the centre of the pixel row.
            const auto greenAt = [&](int y) {
                const double f = (y + 0.5 - row.top()) / row.height();
                return 255 - f * 0.45 * (255 - palette.accentDeep().green());
            };
            // Rows closer than this would differ too little in green for the comparison to mean
            // anything.
            EXPECT_GT(bottomY - topY, 10);
            EXPECT_NEAR(qGreen(top), greenAt(topY), 12);
            EXPECT_NEAR(qGreen(bottom), greenAt(bottomY), 12);
            EXPECT_GT(qGreen(top), qGreen(bottom));
        }

        // Left to right, the bar fills from the left edge.
        const QRectF ltr = Scene::sceneRect(part(scene.find("clockLtr"), "secondsBar"));
        // The same grab serves here, with the two ends in swapped roles.
        const QRgb left = image.pixel(QPointF(ltr.left() + 4, ltr.center().y()).toPoint());
        const QRgb right = image.pixel(QPointF(ltr.right() - 4, ltr.center().y()).toPoint());
        if (c.bar > 0.1)
            EXPECT_GT(test::colourDistance(left, right), 150);
        else
            EXPECT_LT(test::colourDistance(left, right), 30);
    }
}

TEST(CardClock, FlipsChangedDigitsAndStillChangesWhileIdle) {
    Scene scene(kClocks);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    QQuickItem* clock = scene.find("clock150");
    // The C++ object behind the item is read as well, so the text can be compared as a whole and
    // not digit by digit.
    auto* face = clock->property("face").value<ClockFace*>();
    ASSERT_TRUE(face);
    scene.root->setProperty("moment", QDateTime(QDate(2026, 11, 18), QTime(9, 59, 59)));
    // Everything must rest at 09:59:59 first, or a flip left from loading could pass for one
    // caused by the next moment.
    scene.settle(1100);
    scene.root->setProperty("moment", QDateTime(QDate(2026, 11, 18), QTime(10, 0, 0)));
    // There is no settle before this, so the bindings must have shown the outgoing digits by the
    // time setProperty returns.
    for (const char* cell : {"hourTens", "hourOnes", "minuteTens", "minuteOnes"})
        EXPECT_TRUE(outgoingShown(clock, cell)) << cell << " flips";
    EXPECT_DOUBLE_EQ(part(clock, "secondsBar")->property("fill").toDouble(), ClockFace::kBarSliver)
        << "the bar empties at once";
    // Short of the 520 ms flip, so the grab catches the digits half way; no pixel of it is
    // checked.
    scene.settle(120);
    scene.grab(QStringLiteral("card-clock-flip.png"));
    scene.settle(900);
    EXPECT_EQ(face->text(), QStringLiteral("۱۰:۰۰"));

    scene.root->setProperty("moment", QDateTime(QDate(2026, 11, 18), QTime(10, 0, 1)));
    for (const char* cell : {"hourTens", "hourOnes", "minuteTens", "minuteOnes"})
        EXPECT_FALSE(outgoingShown(clock, cell)) << cell << " keeps still";
    scene.settle(1100);
    // Second 1 is odd, so the colon rests at 0.25.
    EXPECT_DOUBLE_EQ(part(clock, "colon")->property("fade").toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(part(clock, "secondsBar")->property("fill").toDouble(), 1 / 60.0);

    IdleScope idle;
    // This moves the minute, the colon and the bar in one step, and the four checks below run
    // before any frame or timer can help them along.
    scene.root->setProperty("moment", QDateTime(QDate(2026, 11, 18), QTime(10, 1, 2)));
    EXPECT_EQ(shownDigit(clock, "minuteOnes"), QStringLiteral("۱"));
    EXPECT_FALSE(outgoingShown(clock, "minuteOnes")) << "no flip while idle";
    EXPECT_DOUBLE_EQ(part(clock, "colon")->property("fade").toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(part(clock, "secondsBar")->property("fill").toDouble(), 2 / 60.0);
    scene.settle(100);
    scene.grab(QStringLiteral("card-clock-idle.png"));
}

TEST(CardClock, TheGlowRestsAtItsBaseAlphaInLiteMode) {
    LiteScope lite;
    Scene scene(kClocks);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    const auto& palette = AnimatedPaletteScope::application();
    for (int size : kSizes) {
        QQuickItem* clock = scene.find(QStringLiteral("clock%1").arg(size));
        // A glow of 0 does not mean a dark one: the pixels below still expect the accent at an
        // alpha of 0.26, so the property counts from that base.
        EXPECT_DOUBLE_EQ(clock->property("glow").toDouble(), 0.0);
        // Digit ink on the sampled pixels would hide the colour of the glow.
        part(clock, "clockDigits")->setVisible(false);
    }
    scene.settle(200);
    const QImage image = scene.grab(QStringLiteral("card-clock-glow-lite.png"));
    for (int size : kSizes) {
        QQuickItem* glow = part(scene.find(QStringLiteral("clock%1").arg(size)), "clockGlow");
        const QRectF box = Scene::sceneRect(glow);
        // The centre carries the full base alpha: 26 % accent and 74 % background.
        EXPECT_LT(test::colourDistance(image.pixel(box.center().toPoint()),
                                       over(palette.accent(), 0.26, palette.background()).rgb()),
                  12)
            << size;
        // Beyond half the shorter side the glow is gone.
        EXPECT_LT(
            test::colourDistance(image.pixel(QPointF(box.left() + 4, box.center().y()).toPoint()),
                                 palette.background().rgb()),
            6)
            << size;
    }
}

// Month 10 is November here too, and noon keeps the moment far from a change of day. The card lies
// in a mirrored Item, which the right-to-left checks depend on.
const QByteArray kDateCard = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    width: 520
    height: 220
    color: Theme.background
    property date moment: new Date(2026, 10, 18, 12, 0, 0)
    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        DateCard { objectName: "card"; x: 60; y: 50; time: moment }
    }
}
)";

// An item without a text property gives an empty string, but a name that is not found is not
// caught.
QString textOf(QQuickItem* card, const char* name) {
    return Scene::findItem(card, QString::fromLatin1(name))->property("text").toString();
}

TEST(CardDate, ShowsBothCalendarsAndTurnsItsBorder) {
    struct Case {
        QDateTime moment;
        const char* day;
        QString weekday;
        const char* month;
        const char* gregorian;
        const char* file;
    };
    const Case cases[] = {
        {QDateTime(QDate(2026, 11, 18), QTime(12, 0)), "۲۷", QStringLiteral("چهارشنبه"),
         "آبان ۱۴۰۵", "18 Nov 2026", "20261118"},
        {QDateTime(QDate(2025, 3, 20), QTime(12, 0)), "۳۰",
         QStringLiteral("پنج") + QChar(0x200C) + QStringLiteral("شنبه"), "اسفند ۱۴۰۳",
         "20 Mar 2025", "20250320"},
        {QDateTime(QDate(2026, 11, 22), QTime(12, 0)), "۱", QStringLiteral("یکشنبه"), "آذر ۱۴۰۵",
         "22 Nov 2026", "20261122"},
        {QDateTime(QDate(2026, 11, 21), QTime(12, 0)), "۳۰", QStringLiteral("شنبه"), "آبان ۱۴۰۵",
         "21 Nov 2026", "20261121"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Loading a scene per case gives each one a card with its own entrance and no turn value
        // left over.
        Scene scene(kDateCard, 0);
        ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
        QQuickItem* card = scene.find("card");
        // The angle is set by hand for both grabs, so the comparison does not depend on how far
        // the border happens to have turned.
        QQmlProperty::write(card, QStringLiteral("turn"), 0.0);
        scene.root->setProperty("moment", c.moment);
        // A lift of 1.0 marks the end of the entrance. Positions and pixels are read after it,
        // when the card no longer changes.
        ASSERT_TRUE(
            test::waitUntil([&] { return card->property("lift").toDouble() == 1.0; }, 3000));
        EXPECT_DOUBLE_EQ(card->opacity(), 1.0);
        EXPECT_EQ(textOf(card, "dayIn"), QString::fromUtf8(c.day));
        EXPECT_EQ(textOf(card, "weekday"), c.weekday);
        EXPECT_EQ(textOf(card, "monthLine"), QString::fromUtf8(c.month));
        EXPECT_EQ(textOf(card, "gregorianLine"), QString::fromUtf8(c.gregorian));

        // Right to left: the tile at the right, the lines to its left, flush with its side.
        const QRectF tile = Scene::sceneRect(scene.find("dayTile"));
        const QRectF weekday = Scene::sceneRect(scene.find("weekday"));
        const QRectF gregorian = Scene::sceneRect(scene.find("gregorianLine"));
        EXPECT_DOUBLE_EQ(tile.width(), 62);
        // The gap runs from the left side of the tile to the right end of the text, which shows
        // that the text lies on the left.
        EXPECT_NEAR(tile.left() - weekday.right(), 14, 0.01);
        EXPECT_NEAR(weekday.right(), gregorian.right(), 0.01);
        const QRectF body = Scene::sceneRect(scene.find("dateBody"));
        EXPECT_NEAR(body.right() - tile.right(), 10, 0.01);

        scene.settle(100);
        const QImage still = scene.grab(QStringLiteral("card-date-%1.png").arg(c.file));
        // The tile's gradient runs from the accent at the top left to the deep one.
        const auto& palette = AnimatedPaletteScope::application();
        // Ten px into a 62 px tile the gradient has already moved on a little, hence the wide
        // limit of 60.
        EXPECT_LT(
            test::colourDistance(still.pixel(QPointF(tile.left() + 10, tile.top() + 10).toPoint()),
                                 palette.accent().rgb()),
            60);
        // The border: faint white at the left middle at turn 0, the deep accent a quarter
        // turn later.
        const QRectF ring = Scene::sceneRect(scene.find("dateBorder"));
        // The cast cuts off the fraction: with the ring at 60 this is column 60, its outermost
        // pixel, and with 60.5 it is 61. The line is thin, so a column further in could miss it.
        const QPoint left(int(ring.left() + 0.8), int(ring.center().y()));
        const QRgb faint = still.pixel(left);
        QQmlProperty::write(card, QStringLiteral("turn"), 0.25);
        scene.settle(100);
        const QRgb strong =
            scene.grab(QStringLiteral("card-date-%1-turned.png").arg(c.file)).pixel(left);
        // Both colours come from the same pixel, so the difference can come only from the turn.
        EXPECT_GT(test::colourDistance(faint, strong), 60);
    }
}

TEST(CardDate, MidnightSwitchesTheTileWithoutANewEntrance) {
    Scene scene(kDateCard);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    QQuickItem* card = scene.find("card");
    scene.root->setProperty("moment", QDateTime(QDate(2026, 11, 18), QTime(23, 59, 59)));
    // The first entrance has to be over, or the later check for a second one could not tell them
    // apart.
    ASSERT_TRUE(test::waitUntil([&] { return card->property("lift").toDouble() == 1.0; }, 3000));
    scene.root->setProperty("moment", QDateTime(QDate(2026, 11, 19), QTime(0, 0, 0)));
    // The pointer is kept for the rest of the test, which relies on the tile showing and hiding
    // one outgoing item and not making new ones.
    QQuickItem* out = scene.find("dayOut");
    EXPECT_TRUE(out->isVisible());
    EXPECT_EQ(out->property("text").toString(), QStringLiteral("۲۷"));
    EXPECT_EQ(textOf(card, "dayIn"), QStringLiteral("۲۸"));
    // Time is given for an entrance to start: if the new day set one off, lift would have left 1.0
    // by now.
    scene.settle(250);
    scene.grab(QStringLiteral("card-date-midnight.png"));
    EXPECT_DOUBLE_EQ(card->property("lift").toDouble(), 1.0) << "no second entrance";
    EXPECT_DOUBLE_EQ(card->opacity(), 1.0);
    // The old number must be gone before the idle step, whose check is that it stays hidden.
    ASSERT_TRUE(test::waitUntil([&] { return !out->isVisible(); }, 3000));

    IdleScope idle;
    scene.root->setProperty("moment", QDateTime(QDate(2026, 11, 20), QTime(0, 0, 0)));
    EXPECT_FALSE(out->isVisible()) << "while idle the tile switches at once";
    EXPECT_EQ(textOf(card, "dayIn"), QStringLiteral("۲۹"));
    EXPECT_DOUBLE_EQ(scene.find("dayIn")->opacity(), 1.0);
}

// The two counters tell where a click ended up. The small MouseArea covers x 150 to 190 and y 220
// to 280 of the window, right at the left edge of the panel; the large one lies under everything.
const QByteArray kRing = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    width: 700
    height: 560
    color: Theme.background
    property int clicks: 0
    property int clicksBelow: 0
    MouseArea { anchors.fill: parent; onClicked: clicksBelow++ }
    GlowRing {
        objectName: "ring"
        x: 150
        y: 130
        radius: 30
        period: 8000
        Rectangle {
            width: 400
            height: 300
            radius: 30
            color: Theme.surface
            MouseArea { x: 0; y: 90; width: 40; height: 60; onClicked: clicks++ }
        }
    }
}
)";

// The weakest channel decides: white gives 255, while a bright colour such as (255, 80, 200) gives
// just 80. Plain brightness would not part the two.
int whiteness(QRgb p) { return std::min({qRed(p), qGreen(p), qBlue(p)}); }

// Where the white highlight meets the outline of a 400 x 300 panel at turns 0 and 0.25.
const QPoint kHighlightAt0(150 + 171, 130 + 299);
// Both points are window positions made of the panel's origin (150, 130) and an offset. This one
// is on the leftmost column; the one above is on the bottom row, 299 of 300.
const QPoint kHighlightAtQuarter(150 + 0, 130 + 112);

TEST(CardRing, TheHighlightTurnsAndClicksPassThrough) {
    Scene scene(kRing);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    QQuickItem* ring = scene.find("ring");
    // The ring is given no width in the QML, so the 400 must come from the panel inside it.
    EXPECT_DOUBLE_EQ(ring->width(), 400);
    struct Case {
        double turn;
        QPoint white;
        QPoint coloured;
        const char* file;
    };
    // The two points swap roles between the turns. A highlight that stood still, or a ring white
    // all round, would fail one of the cases.
    const Case cases[] = {
        {0.0, kHighlightAt0, kHighlightAtQuarter, "card-ring-0.png"},
        {0.25, kHighlightAtQuarter, kHighlightAt0, "card-ring-90.png"},
    };
    for (const Case& c : cases) {
        QQmlProperty::write(ring, QStringLiteral("turn"), c.turn);
        scene.settle(100);
        const QImage image = scene.grab(QString::fromLatin1(c.file));
        EXPECT_GT(whiteness(image.pixel(c.white)), 200) << c.file;
        EXPECT_LT(whiteness(image.pixel(c.coloured)), 160) << c.file;
        // The glow reaches past the panel: a few px out it is tinted, far out it is gone.
        const QRgb bg = AnimatedPaletteScope::application().background().rgb();
        // The panel ends at y 430, so these samples lie 6 and 60 px below it.
        EXPECT_GT(test::colourDistance(image.pixel(150 + 200, 130 + 300 + 6), bg), 12);
        EXPECT_LT(test::colourDistance(image.pixel(150 + 200, 130 + 300 + 60), bg), 4);
    }

    // The control under the ring's edge still clicks; so does the page outside the panel.
    QTest::mouseClick(scene.window, Qt::LeftButton, {}, QPoint(151, 250));
    // The click at (151, 250) is one px inside the panel, at (1, 120) in its own coordinates, so
    // it lies under the drawn ring and within the small MouseArea.
    EXPECT_EQ(scene.root->property("clicks").toInt(), 1);
    // Four px left of the panel the click is on the glow. The expected count of exactly 1 also
    // shows that the first click did not reach the page.
    QTest::mouseClick(scene.window, Qt::LeftButton, {}, QPoint(146, 250));
    EXPECT_EQ(scene.root->property("clicksBelow").toInt(), 1);
}

TEST(CardRing, LiteModeDrawsTheRingOnceAtTheStartAngle) {
    LiteScope lite;
    Scene scene(kRing);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    QQuickItem* ring = scene.find("ring");
    EXPECT_DOUBLE_EQ(ring->property("turn").toDouble(), 0.0);
    // Counting starts once the scene is loaded, so frames drawn while loading do not matter. The
    // count is read before the grabs, because a grab renders the window itself.
    QSignalSpy frames(scene.window, &QQuickWindow::frameSwapped);
    scene.settle(500);
    EXPECT_EQ(frames.count(), 0) << "a still ring asks for no frames";
    const QImage first = scene.grab(QStringLiteral("card-ring-lite.png"));
    scene.settle(300);
    // A second rendering after a further 300 ms must match pixel for pixel, which a ring still
    // turning could not do.
    EXPECT_EQ(first, scene.window->grabWindow());
    EXPECT_GT(whiteness(first.pixel(kHighlightAt0)), 200);
}

TEST(CardShaders, EveryBakedShaderHoldsAnHlslVariant) {
    // The tool is looked for beside Qt's own binaries and then on the PATH. An empty result means
    // neither had it, and the test fails there.
    QString qsb = QLibraryInfo::path(QLibraryInfo::BinariesPath) + QStringLiteral("/qsb");
    if (!QFile::exists(qsb)) qsb = QStandardPaths::findExecutable(QStringLiteral("qsb"));
    ASSERT_FALSE(qsb.isEmpty());
    QTemporaryDir dir;
    for (const char* name : {"clock_mask.frag", "radial_glow.frag", "seconds_bar.frag",
                             "sweep_border.frag", "glow_ring.frag"}) {
        SCOPED_TRACE(name);
        // The baked shader is a resource inside the test program, which another process cannot
        // open, so it is copied to a real file first. The temporary directory removes the copies
        // at the end.
        QFile baked(QStringLiteral(":/shaders/%1.qsb").arg(QLatin1String(name)));
        ASSERT_TRUE(baked.open(QIODevice::ReadOnly));
        const QString path = dir.filePath(QLatin1String(name));
        QFile copy(path);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(baked.readAll());
        // Closing writes out the buffered bytes; otherwise qsb could read a file that is cut
        // short.
        copy.close();
        QProcess dump;
        dump.start(qsb, {QStringLiteral("--dump"), path});
        // This is false as well when the tool fails to start, so the output below is read after a
        // real run.
        ASSERT_TRUE(dump.waitForFinished(20000));
        const QString out = QString::fromUtf8(dump.readAllStandardOutput());
        // HLSL 50 is shader model 5.0, which the Direct3D backend needs; GLSL serves OpenGL. The
        // dump is printed on failure to show which variants are there.
        EXPECT_TRUE(out.contains(QStringLiteral("HLSL 50"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("GLSL"))) << out.toStdString();
    }
}

}  // namespace
}  // namespace quillarene
