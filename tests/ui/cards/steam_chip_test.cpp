// The Steam status chip and its glyph: every state with and without lite mode, the glyph's
// drawings at a phase, and when the glyph moves.
#include <QPainter>
#include <array>

#include "core/runtime/idle_gate.h"
#include "core/runtime/perf_mode.h"
#include "core/steam/steam_link.h"
#include "ui/controls/steam_glyph.h"
#include "ui/scene.h"
#include "ui/shown_text.h"

namespace quillarene {
namespace {

using test::Scene;

const QByteArray kChips = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    width: 420
    height: 460
    color: Theme.background
    Column {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        Repeater {
            model: 7
            Item {
                objectName: "slot-" + index
                width: parent.width
                height: 48
                SteamStatusChip { anchors.right: parent.right }
            }
        }
    }
}
)";

const QString kKim = QStringLiteral("kim");

// One value per state, in state order.
std::array<SteamLink, 7> oneOfEach() {
    return {{{SteamLinkState::checking, std::nullopt, 0, std::nullopt},
             {SteamLinkState::notInstalled, std::nullopt, 0, std::nullopt},
             {SteamLinkState::stopped, std::nullopt, 0, std::nullopt},
             {SteamLinkState::signedOut, std::nullopt, 0, std::nullopt},
             {SteamLinkState::noInternet, kKim, 0, std::nullopt},
             {SteamLinkState::ready, kKim, 0, std::nullopt},
             {SteamLinkState::downloading, kKim, 2, 42}}};
}

// A window of seven chips, each over its own notifier.
struct Chips {
    explicit Chips(const std::array<SteamLink, 7>& links) : scene(kChips, 100) {
        for (int i = 0; i < 7; ++i) {
            notifiers[i].set(links[i]);
            chip(i)->setProperty("notifier", QVariant::fromValue(&notifiers[i]));
        }
        QCoreApplication::processEvents();
    }
    QQuickItem* chip(int i) const {
        return Scene::findItem(scene.find(QStringLiteral("slot-%1").arg(i)),
                               QStringLiteral("steam-chip"));
    }
    QQuickItem* part(int i, const char* name) const {
        return Scene::findItem(chip(i), QString::fromLatin1(name));
    }
    QString title(int i) const {
        auto* fade = part(i, "steam-title");
        auto* shown = fade ? fade->property("current").value<QQuickItem*>() : nullptr;
        // The shown text leads with a right-to-left mark.
        const QString text = test::shownText(shown);
        return text.startsWith(QChar(0x200F)) ? text.mid(1) : QStringLiteral("(no mark) ") + text;
    }

    Scene scene;
    std::array<SteamLinkNotifier, 7> notifiers;
};

// Restores lite mode and the idle flag whatever the test did.
struct Restore {
    ~Restore() {
        AgentPerf::overrideForTests(false);
        IdleState::instance().set(false);
    }
};

TEST(SteamChip, EveryStateWithAndWithoutLiteMode) {
    Restore restore;
    const auto links = oneOfEach();
    for (const bool lite : {false, true}) {
        SCOPED_TRACE(lite ? "lite" : "full");
        AgentPerf::overrideForTests(lite);
        Chips chips(links);
        ASSERT_TRUE(chips.scene.ok()) << chips.scene.error.toStdString();
        chips.scene.settle(600);
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(i);
            QQuickItem* glyph = chips.part(i, "steam-glyph");
            ASSERT_TRUE(glyph);
            EXPECT_EQ(glyph->property("linkState").toInt(), i);
            const QColor tone = AnimatedPaletteScope::application().steamColor(i);
            EXPECT_EQ(glyph->property("color").value<QColor>(), tone);
            EXPECT_EQ(glyph->width(), 30);
            const bool moves = !lite && i != int(SteamLinkState::notInstalled);
            EXPECT_EQ(glyph->property("animating").toBool(), moves);
            EXPECT_EQ(glyph->property("running").toBool(), moves);
            if (!moves) EXPECT_EQ(glyph->property("phase").toDouble(), 0.0);
            EXPECT_EQ(chips.title(i), links[i].title());
            QQuickItem* detail = chips.part(i, "steam-detail");
            EXPECT_EQ(detail->isVisible(), !links[i].detailText().isEmpty());
            if (detail->isVisible())
                EXPECT_EQ(detail->property("text").toString(), "\u200E" + links[i].detailText());
        }
        // The detail line is absent for the first four states, present with an account.
        EXPECT_FALSE(chips.part(3, "steam-detail")->isVisible());
        EXPECT_TRUE(chips.part(5, "steam-detail")->isVisible());
        chips.scene.grab(lite ? QStringLiteral("steam-chip-states-lite.png")
                              : QStringLiteral("steam-chip-states.png"));
    }
}

QImage glyphAt(SteamLinkState state, double t, double side = 100) {
    QImage image{int(side), int(side), QImage::Format_ARGB32_Premultiplied};
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintSteamGlyph(&p, side, state, QColor(0x22, 0xC5, 0x5E), t);
    return image;
}

int alphaAt(const QImage& image, QPointF at) { return qAlpha(image.pixel(at.toPoint())); }

// The mean height of the drawn pixels within radius of the centre (the arc lies outside).
double inkCentreY(const QImage& image, double radius) {
    double sum = 0, weight = 0;
    const double c = image.width() / 2.0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (std::hypot(x + 0.5 - c, y + 0.5 - c) > radius) continue;
            const double a = qAlpha(image.pixel(x, y));
            sum += a * (y + 0.5);
            weight += a;
        }
    return weight > 0 ? sum / weight : -1;
}

TEST(SteamGlyph, FirstFramesShowArcsAtTheTopTheArrowHighAndTheDotLit) {
    // Canvas inset 2 px with the stroke centred on it: the arc's top is at y = 2 on a 100 px glyph.
    for (SteamLinkState state : {SteamLinkState::checking, SteamLinkState::downloading}) {
        SCOPED_TRACE(int(state));
        const QImage first = glyphAt(state, 0);
        EXPECT_GT(alphaAt(first, {52, 2}), 200) << "the arc starts at the top";
        EXPECT_LT(alphaAt(first, {50, 98}), 80) << "only the faint ring at the bottom";
        EXPECT_LT(alphaAt(first, {2, 50}), 80) << "nor on the left";
    }
    // The arrow bobs from 0.06 s above the centre (t = 0) to 0.06 s below (t = 0.5).
    const double high = inkCentreY(glyphAt(SteamLinkState::downloading, 0), 40);
    const double middle = inkCentreY(glyphAt(SteamLinkState::downloading, 0.25), 40);
    const double low = inkCentreY(glyphAt(SteamLinkState::downloading, 0.5), 40);
    EXPECT_NEAR(middle - high, 6, 1.5);
    EXPECT_NEAR(low - high, 12, 1.5);
    // The no-internet dot (0.2 s, 1 px in from the top right) is lit for the first half cycle.
    const QPointF dot(100 - 1 - 10, 1 + 10);
    EXPECT_GT(alphaAt(glyphAt(SteamLinkState::noInternet, 0), dot), 240);
    EXPECT_LT(alphaAt(glyphAt(SteamLinkState::noInternet, 0.3), dot), 100);
    EXPECT_GT(alphaAt(glyphAt(SteamLinkState::noInternet, 0.55), dot), 240);

    // A sheet of frames for the gallery: one row per state, t = 0, 0.25, 0.5, 0.75.
    QImage sheet(4 * 110, 7 * 110, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0x14, 0x09, 0x1F));
    QPainter p(&sheet);
    for (int s = 0; s < 7; ++s)
        for (int k = 0; k < 4; ++k)
            p.drawImage(k * 110 + 5, s * 110 + 5, glyphAt(SteamLinkState(s), k / 4.0));
    p.end();
    const QString dir = QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery");
    QDir().mkpath(dir);
    sheet.save(dir + "/steam-glyph-frames.png");
}

TEST(SteamChip, NotInstalledNeverMovesAndCheckingStartsAndStopsAtRest) {
    Restore restore;
    AgentPerf::overrideForTests(false);
    auto links = oneOfEach();
    links[0] = {SteamLinkState::notInstalled, std::nullopt, 0, std::nullopt};
    Chips chips(links);
    ASSERT_TRUE(chips.scene.ok());
    QQuickItem* glyph = chips.part(0, "steam-glyph");
    chips.scene.settle(300);
    EXPECT_FALSE(glyph->property("animating").toBool());
    EXPECT_EQ(glyph->property("phase").toDouble(), 0.0);

    chips.notifiers[0].set(SteamLink{});  // checking
    EXPECT_TRUE(glyph->property("animating").toBool());
    EXPECT_TRUE(glyph->property("running").toBool());
    ASSERT_TRUE(test::waitUntil([&] { return glyph->property("phase").toDouble() > 0; }));

    chips.notifiers[0].set({SteamLinkState::notInstalled, std::nullopt, 0, std::nullopt});
    EXPECT_FALSE(glyph->property("animating").toBool());
    EXPECT_FALSE(glyph->property("running").toBool());
    EXPECT_EQ(glyph->property("phase").toDouble(), 0.0);
}

TEST(SteamChip, ANewValueWithTheSameTitleChangesTheDetailWithoutAFade) {
    Restore restore;
    Chips chips(oneOfEach());
    ASSERT_TRUE(chips.scene.ok());
    chips.scene.settle(500);
    QQuickItem* fade = chips.part(6, "steam-title");
    QQuickItem* before = fade->property("current").value<QQuickItem*>();
    ASSERT_TRUE(before);

    // Another number of games at the same percent: same title.
    chips.notifiers[6].set({SteamLinkState::downloading, kKim, 3, 42});
    QCoreApplication::processEvents();
    EXPECT_EQ(chips.part(6, "steam-detail")->property("text").toString(), "\u200E۳ بازی");
    EXPECT_FALSE(fade->property("fading").toBool());
    EXPECT_EQ(fade->property("current").value<QQuickItem*>(), before);
    EXPECT_EQ(fade->property("count").toInt(), 1);

    // A new percent is a new title, which cross-fades.
    chips.notifiers[6].set({SteamLinkState::downloading, kKim, 3, 43});
    QCoreApplication::processEvents();
    EXPECT_TRUE(fade->property("fading").toBool());
    EXPECT_EQ(fade->property("duration").toInt(), 300);
    EXPECT_EQ(chips.title(6), QStringLiteral("Steam: دانلود ۴۳٪"));
}

TEST(SteamChip, LiteModeStopsARunningGlyphAtItsNextValueAndIdlePausesIt) {
    Restore restore;
    AgentPerf::overrideForTests(false);
    Chips chips(oneOfEach());
    ASSERT_TRUE(chips.scene.ok());
    QQuickItem* glyph = chips.part(6, "steam-glyph");
    ASSERT_TRUE(glyph->property("running").toBool());

    // The idle gate pauses the cycle and waking resumes it.
    IdleState::instance().set(true);
    EXPECT_FALSE(glyph->property("running").toBool());
    EXPECT_TRUE(glyph->property("animating").toBool());
    IdleState::instance().set(false);
    EXPECT_TRUE(glyph->property("running").toBool());

    // Lite mode is taken up at the next value, not through a loop of AgentPerf.
    AgentPerf::overrideForTests(true);
    EXPECT_TRUE(glyph->property("running").toBool());
    chips.notifiers[6].set({SteamLinkState::downloading, kKim, 3, 42});
    EXPECT_FALSE(glyph->property("running").toBool());
    EXPECT_FALSE(glyph->property("animating").toBool());
    EXPECT_EQ(glyph->property("phase").toDouble(), 0.0);
}

TEST(SteamChip, AGlyphMadeWhileIdleWaitsForInput) {
    Restore restore;
    AgentPerf::overrideForTests(false);
    IdleState::instance().set(true);
    Chips chips(oneOfEach());
    ASSERT_TRUE(chips.scene.ok());
    QQuickItem* glyph = chips.part(5, "steam-glyph");
    EXPECT_TRUE(glyph->property("animating").toBool());
    EXPECT_FALSE(glyph->property("running").toBool());
    IdleState::instance().set(false);
    EXPECT_TRUE(glyph->property("running").toBool());
}

}  // namespace
}  // namespace quillarene
