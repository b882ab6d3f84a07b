/*
 * Checks the two constant palettes against literal ARGB values, then the arithmetic built on them,
 * and last the way a stored preference reaches the screen. A preference is read by a
 * ThemeController, a scope takes its palette from that controller, and paletteChanged tells
 * listeners when the scope holds another palette object. Object identity matters throughout: forId
 * must give back the constants themselves, while a fade makes new palettes with lerp. The fade
 * tests run in real time, so they wait on a condition with a limit of 3000 ms and compare exact
 * colours only once the fade has ended.
 */
#include "ui/style/palette.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>
#include <limits>

#include "base/preferences.h"
#include "support/wait.h"
#include "ui/style/palette_scope.h"

namespace quillarene {
namespace {

// Channels are doubles from 0 to 1, so each is scaled by 255 and rounded before packing; cutting
// off instead could lose one step where the product falls just under a whole number. A glass alpha
// of 18/255 comes back as 0x12 in the top byte. A channel above 1 would spill into its neighbour's
// bits.
quint32 argbOf(const Rgba& c) {
    auto byte = [](double v) { return quint32(std::lround(v * 255)); };
    return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

TEST(LauncherPalette, ConstantsHoldTheirSlots) {
    const LauncherPalette& dark = LauncherPalette::hubDark();
    const LauncherPalette& light = LauncherPalette::hubLight();
    struct Row {
        const char* slot;
        // The rows refer to the palettes' own fields instead of copying them, which works because
        // hubDark() and hubLight() return references that outlast the table.
        const Rgba& dark;
        const Rgba& light;
        quint32 darkArgb;
        quint32 lightArgb;
    };
    const Row rows[] = {
        {"background", dark.background, light.background, 0xFF09050F, 0xFFF6F2FF},
        {"surface", dark.surface, light.surface, 0xFF140A24, 0xFFFFFFFF},
        {"glass", dark.glass, light.glass, 0x12FFFFFF, 0xB3FFFFFF},
        {"glassStrong", dark.glassStrong, light.glassStrong, 0x26FFFFFF, 0xFFFFFFFF},
        {"stroke", dark.stroke, light.stroke, 0x2AC9A4FF, 0x337C3AED},
        {"text", dark.text, light.text, 0xFFF5F0FF, 0xFF1B1030},
        {"textDim", dark.textDim, light.textDim, 0xFFA99BC4, 0xFF6A5A8A},
        {"accent", dark.accent, light.accent, 0xFFB36BFF, 0xFF7C3AED},
        {"accentDeep", dark.accentDeep, light.accentDeep, 0xFF7C3AED, 0xFFA855F7},
        {"onAccent", dark.onAccent, light.onAccent, 0xFFFFFFFF, 0xFFFFFFFF},
        {"glow", dark.glow, light.glow, 0xFF7C3AED, 0xFFC4A5FF},
        {"cyan", dark.cyan, light.cyan, 0xFF22D3EE, 0xFF8BE3F5},
        {"danger", dark.danger, light.danger, 0xFFFF6B80, 0xFFDC2646},
        {"success", dark.success, light.success, 0xFF34D399, 0xFF0F9F6E},
        {"warning", dark.warning, light.warning, 0xFFFFC857, 0xFFB7791F},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(argbOf(row.dark), row.darkArgb) << row.slot;
        EXPECT_EQ(argbOf(row.light), row.lightArgb) << row.slot;
    }
    EXPECT_EQ(dark.label, "تیره");
    // The escape is a zero-width non-joiner, which could not be seen if it were typed directly. It
    // is part of the expected text, so a caption without it fails.
    EXPECT_EQ(dark.caption, QStringLiteral("بنفش گیمری، پیش\u200Cفرض"));
    EXPECT_EQ(light.label, "روشن");
    EXPECT_EQ(light.caption, "سفید و بنفش");
    EXPECT_TRUE(dark.isDark);
    EXPECT_FALSE(light.isDark);
    // Addresses are compared, not values: forId has to return the constant itself, and an equal
    // copy would fail here.
    EXPECT_EQ(&LauncherPalette::forId(ThemeId::hubDark), &dark);
    EXPECT_EQ(&LauncherPalette::forId(ThemeId::hubLight), &light);
}

TEST(LauncherPalette, LerpSwitchesNamesAtHalfAndBlendsEveryChannel) {
    const LauncherPalette& a = LauncherPalette::hubDark();
    const LauncherPalette& b = LauncherPalette::hubLight();
    // The id, label and isDark cannot be blended, so they come whole from one side: from a below
    // 0.5 and from b at 0.5 itself.
    const LauncherPalette early = LauncherPalette::lerp(a, b, 0.49);
    EXPECT_EQ(early.id, ThemeId::hubDark);
    EXPECT_EQ(early.label, "تیره");
    EXPECT_TRUE(early.isDark);
    const LauncherPalette late = LauncherPalette::lerp(a, b, 0.5);
    EXPECT_EQ(late.id, ThemeId::hubLight);
    EXPECT_EQ(late.label, "روشن");
    EXPECT_FALSE(late.isDark);
    // Not-a-number fails every ordered comparison, so a check such as t < 0.5 is false and the
    // second palette is picked.
    EXPECT_EQ(LauncherPalette::lerp(a, b, std::nan("")).id, ThemeId::hubLight);

    const LauncherPalette start = LauncherPalette::lerp(a, b, 0);
    const LauncherPalette end = LauncherPalette::lerp(a, b, 1);
    // Equality is exact at both ends, so a finished fade shows the target's colours with no
    // rounding remainder. The cross-fade test below relies on this at t = 1.
    for (int i = 0; i < LauncherPalette::kColorCount; ++i) {
        EXPECT_EQ(start.color(i), a.color(i)) << i;
        EXPECT_EQ(end.color(i), b.color(i)) << i;
    }
    // Channels stay real: a quarter of the way is not rounded to 8 bits.
    const LauncherPalette quarter = LauncherPalette::lerp(a, b, 0.25);
    // In numbers this is (6.75 + 61.5) / 255 = 68.25 / 255. Rounding to 8 bits would give 68 /
    // 255, a difference that EXPECT_DOUBLE_EQ notices.
    EXPECT_DOUBLE_EQ(quarter.background.r, (9 / 255.0) * 0.75 + (246 / 255.0) * 0.25);
}

TEST(LauncherPalette, LerpColourClampsAndMapsNotANumberToOne) {
    const Rgba black = Rgba::fromArgb(0xFF000000);
    const Rgba white = Rgba::fromArgb(0xFFFFFFFF);
    // Unclamped, t = 2 would give a red of 0 × (−1) + 1 × 2 = 2, outside the range of a channel.
    // The result has to stop at the nearer end colour.
    EXPECT_EQ(lerpColor(black, white, 2.0), white);
    EXPECT_EQ(lerpColor(black, white, -1.0), black);
    const Rgba odd = lerpColor(black, white, std::numeric_limits<double>::infinity());
    EXPECT_EQ(odd.r, 1.0);  // 0 × (1 − ∞) is not a number
}

TEST(LauncherPalette, CanvasIsGlassStrongOverSurface) {
    // The light glassStrong is fully opaque white, so nothing of the surface beneath it may show.
    EXPECT_EQ(LauncherPalette::hubLight().canvas(), Rgba::fromArgb(0xFFFFFFFF));
    const Rgba dark = LauncherPalette::hubDark().canvas();
    EXPECT_EQ(dark.a, 1.0);
    const double fa = 0x26 / 255.0;  // about 15 % of the way to white
    // With fa = 38 / 255, about 0.149, red is 0.149 + 0.078 × 0.851, about 0.216. The white on top
    // adds its full share and the surface keeps the rest.
    EXPECT_DOUBLE_EQ(dark.r, fa + (0x14 / 255.0) * (1 - fa));
    // A translucent background blends to a translucent result.
    const Rgba over = blendOver(Rgba::fromArgb(0x80FF0000), Rgba::fromArgb(0x800000FF));
    EXPECT_NEAR(over.a, 0.502 + 0.502 * 0.498, 1e-3);
    // A top colour with zero alpha must leave the bottom one exactly as it was, including its half
    // alpha. The hidden red may not tint the result.
    EXPECT_EQ(blendOver(Rgba::fromArgb(0x00FF0000), Rgba::fromArgb(0x800000FF)),
              Rgba::fromArgb(0x800000FF));
}

TEST(LauncherPalette, SteamStatesPickTheirSlots) {
    const LauncherPalette& p = LauncherPalette::hubDark();
    struct Row {
        SteamLinkState state;
        const Rgba& slot;
    };
    // Seven states share five slots: signedOut and stopped both warn, while notInstalled and
    // checking are both dimmed.
    const Row rows[] = {
        {SteamLinkState::ready, p.success},     {SteamLinkState::downloading, p.accent},
        {SteamLinkState::noInternet, p.danger}, {SteamLinkState::signedOut, p.warning},
        {SteamLinkState::stopped, p.warning},   {SteamLinkState::notInstalled, p.textDim},
        {SteamLinkState::checking, p.textDim}};
    for (const Row& row : rows) EXPECT_EQ(p.steamColor(row.state), row.slot) << int(row.state);
}

TEST(LauncherPalette, AccentGradientRunsFromTheRightEdgeToTheLeft) {
    const LauncherPalette& p = LauncherPalette::hubDark();
    const QLinearGradient g = p.accentGradient(QRectF(10, 20, 200, 40));
    // The rectangle spans x from 10 to 210 and y from 20 to 60, so the line runs along the middle
    // height, 20 + 40 / 2 = 40, and starts at the right edge.
    EXPECT_EQ(g.start(), QPointF(210, 40));
    EXPECT_EQ(g.finalStop(), QPointF(10, 40));
    EXPECT_EQ(g.stops().first().second, p.accent.toQColor());
    EXPECT_EQ(g.stops().last().second, p.accentDeep.toQColor());
}

TEST(ThemeController, ReadsOnlyTheExactThemeName) {
    struct Row {
        // The optional keeps a missing key apart from a key that holds an empty string. Both must
        // fall back to hubDark, but only the second may be found in the preferences afterwards.
        std::optional<QVariant> stored;
        ThemeId expected;
    };
    const Row rows[] = {{QVariant(QStringLiteral("hubLight")), ThemeId::hubLight},
                        {QVariant(QStringLiteral("hubDark")), ThemeId::hubDark},
                        {QVariant(QStringLiteral("HUBLIGHT")), ThemeId::hubDark},
                        {QVariant(QStringLiteral("hublight")), ThemeId::hubDark},
                        {QVariant(QStringLiteral(" hubLight")), ThemeId::hubDark},
                        {QVariant(QString()), ThemeId::hubDark},
                        {QVariant(1), ThemeId::hubDark},
                        {std::nullopt, ThemeId::hubDark}};
    for (const Row& row : rows) {
        // Each row gets fresh preferences, so no stored name leaks into the next one. They are
        // declared before the controller and therefore outlive it.
        MemoryPreferences prefs;
        if (row.stored) prefs.setValue(QStringLiteral("agent.theme"), *row.stored);
        ThemeController controller(prefs);
        EXPECT_EQ(controller.id(), row.expected)
            << (row.stored ? row.stored->toString().toStdString() : "none");
        // Nothing is written back.
        EXPECT_EQ(prefs.contains(QStringLiteral("agent.theme")), row.stored.has_value());
    }
}

TEST(PaletteScope, NotifiesOnlyForADifferentPaletteObject) {
    PaletteScope scope;
    QSignalSpy spy(&scope, &PaletteScope::paletteChanged);
    const PaletteScope::Handle same = scope.handle();
    scope.setPalette(same);
    EXPECT_EQ(spy.count(), 0);
    // Equal values in a new object still notify.
    scope.setPalette(std::make_shared<const LauncherPalette>(
        LauncherPalette::lerp(LauncherPalette::hubDark(), LauncherPalette::hubLight(), 0)));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(scope.accent(), LauncherPalette::hubDark().accent.toQColor());
}

// A controller that a test can switch, as a later theme picker would.
class SwitchableTheme : public ThemeController {
public:
    using ThemeController::ThemeController;
    void select(ThemeId id) { setId(id); }
};

TEST(AnimatedPaletteScope, CrossFadesToTheControllersTheme) {
    MemoryPreferences prefs;
    SwitchableTheme theme(prefs);
    AnimatedPaletteScope scope;
    scope.setController(&theme);
    EXPECT_EQ(scope.palette().id, ThemeId::hubDark);

    // Keeping the handles also keeps every frame's palette alive. If one were freed, a later frame
    // could get the same address, and the comparison of neighbours below would fail for no reason.
    std::vector<PaletteScope::Handle> frames;
    QObject::connect(&scope, &PaletteScope::paletteChanged,
                     [&] { frames.push_back(scope.handle()); });
    theme.select(ThemeId::hubLight);
    // Read straight after select, without running the event loop, so the fade has to be marked as
    // running before the call returns.
    EXPECT_TRUE(scope.fading());
    ASSERT_TRUE(test::waitUntil([&] { return !scope.fading(); }, 3000));

    ASSERT_GE(frames.size(), 2u);
    for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_NE(frames[i], frames[i - 1]);
    for (int i = 0; i < LauncherPalette::kColorCount; ++i)
        EXPECT_EQ(scope.palette().color(i), LauncherPalette::hubLight().color(i)) << i;
    EXPECT_EQ(scope.palette().id, ThemeId::hubLight);
    EXPECT_NE(&scope.palette(), &LauncherPalette::hubLight());  // a frame of its own
}

TEST(AnimatedPaletteScope, ASecondChangeFadesOnFromThePaletteShownNow) {
    AnimatedPaletteScope scope;
    scope.fadeTo(ThemeId::hubLight);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            // Dark red is 9 / 255, about 0.035, and light red about 0.965. The wait therefore ends
            // just past 0.085, which leaves most of the fade to go when the direction turns.
            return scope.palette().background.r > LauncherPalette::hubDark().background.r + 0.05;
        },
        3000));
    // The shown palette may still carry the id hubDark here, since names switch only at half way.
    // The turn must start a fade back all the same, or the background would not return to its
    // exact dark value.
    scope.fadeTo(ThemeId::hubDark);
    const double shownAtTurn = scope.palette().background.r;
    // The first frame of the new fade starts where the old one stood, not at either constant.
    EXPECT_GT(shownAtTurn, LauncherPalette::hubDark().background.r);
    EXPECT_LT(shownAtTurn, LauncherPalette::hubLight().background.r);
    ASSERT_TRUE(test::waitUntil([&] { return !scope.fading(); }, 3000));
    EXPECT_EQ(scope.palette().background, LauncherPalette::hubDark().background);
}

TEST(AnimatedPaletteScope, StopsFollowingAControllerThatIsGone) {
    AnimatedPaletteScope scope;
    {
        MemoryPreferences prefs;
        prefs.setValue(QStringLiteral("agent.theme"), QStringLiteral("hubLight"));
        SwitchableTheme theme(prefs);
        scope.setController(&theme);
        // Nothing waits between setController and this check, so the controller's current theme is
        // taken over at once and not faded in.
        EXPECT_EQ(scope.palette().id, ThemeId::hubLight);
    }
    // The theme was destroyed at the end of the block while the scope lives on, so the scope must
    // have dropped its pointer by itself.
    EXPECT_EQ(scope.controller(), nullptr);
}

}  // namespace
}  // namespace quillarene
