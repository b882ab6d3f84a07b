/*
 * Checks the small functions behind the music views with inputs at their edges: time text, bar
 * heights, volume icons, category lists and how much of the panel fits a height. The bars are also
 * tested as an item, in lite mode and in normal mode. That mode is a static override which
 * outlives a test, so it is set before the bars are built and the lite test puts it back.
 */
#include "features/music_views/music_view_parts.h"

#include <gtest/gtest.h>

#include <QTest>

#include "base/digits.h"
#include "core/runtime/perf_mode.h"
#include "features/music_views/music_eq_bars.h"

namespace quillarene {
namespace {

// Negative times count as zero and parts of a second are cut, not rounded: 59999 ms is 0:59. Hours
// appear from 3600000 ms on: 3725000 ms is 3725 s, that is 1 h, 2 min and 5 s, or 1:02:05.
TEST(TrackTimeText, Table) {
    const struct {
        qint64 ms;
        const char* latin;
    } cases[] = {
        {-5, "0:00"},         {0, "0:00"},          {59999, "0:59"},
        {75000, "1:15"},      {600000, "10:00"},    {3599999, "59:59"},
        {3600000, "1:00:00"}, {3725000, "1:02:05"}, {36000000, "10:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trackTimeText(c.ms), faDigits(QString::fromLatin1(c.latin))) << c.ms;
    // Written out in Persian digits, so a mistake in faDigits cannot hide by standing on both
    // sides as in the table.
    EXPECT_EQ(trackTimeText(75000), QStringLiteral("۱:۱۵"));
}

TEST(EqBars, BarHeightsStayInTheirBands) {
    for (int step = 0; step <= 200; ++step) {
        const double phase = step / 200.0;
        for (int i = 0; i < 5; ++i) {
            // At rest every bar is 16 % high.
            EXPECT_DOUBLE_EQ(eqBarFraction(i, phase, 0, 0.7), 0.16);
            // With the third argument at 1 the bars move fully, and the last one sets how high
            // they reach: about 0.467 at 0, the full height at 1. The floor of 0.18 is the same
            // for both.
            const double quiet = eqBarFraction(i, phase, 1, 0);
            const double loud = eqBarFraction(i, phase, 1, 1);
            EXPECT_GE(quiet, 0.18 - 1e-12);
            EXPECT_LE(quiet, 0.467 + 1e-3);
            EXPECT_GE(loud, 0.18 - 1e-12);
            EXPECT_LE(loud, 1.0 + 1e-12);
        }
    }
    // Bars differ from each other while moving.
    EXPECT_NE(eqBarFraction(0, 0.3, 1, 1), eqBarFraction(1, 0.3, 1, 1));
}

TEST(EqBars, LiteModeShowsStillBars) {
    // The inner block destroys the bars before the override is lifted, so they live in one mode
    // throughout.
    AgentPerf::overrideForTests(true);
    {
        MusicEqBars bars;
        bars.setPlaying(true);
        // Called by hand because no QML engine builds the item here.
        bars.componentComplete();
        EXPECT_FALSE(bars.moving());
        // Lite mode sets fixed levels: 0.6 while playing and 0.25 when stopped, where normal mode
        // sinks to 0.
        EXPECT_DOUBLE_EQ(bars.amplitude(), 0.6);
        bars.setPlaying(false);
        EXPECT_DOUBLE_EQ(bars.amplitude(), 0.25);
        EXPECT_FALSE(bars.moving());
    }
    AgentPerf::overrideForTests(false);
}

TEST(EqBars, BuiltStoppedTheBarsRestAndDoNotMove) {
    AgentPerf::overrideForTests(false);
    MusicEqBars bars;
    bars.componentComplete();
    EXPECT_FALSE(bars.moving());
    EXPECT_DOUBLE_EQ(bars.amplitude(), 0);
    bars.setPlaying(true);
    EXPECT_TRUE(bars.moving());
    bars.setPlaying(false);
    // The sink runs, then both animations stop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bars.moving(); }, 3000));
    EXPECT_DOUBLE_EQ(bars.amplitude(), 0);
}

TEST(MusicVolumeIcon, Table) {
    // Mute wins over a volume of 0.7. Unmuted, 0.49 is still down and 0.5 is already up.
    EXPECT_EQ(musicVolumeIcon(0.7, true), "volume_off");
    EXPECT_EQ(musicVolumeIcon(0, false), "volume_off");
    EXPECT_EQ(musicVolumeIcon(0.49, false), "volume_down");
    EXPECT_EQ(musicVolumeIcon(0.5, false), "volume_up");
    EXPECT_EQ(musicVolumeIcon(1, false), "volume_up");
}

TEST(MusicCategories, FirstKeysAndLabels) {
    // The panel's form selects the first category when a source is chosen, so reordering a list
    // changes what that source opens with.
    EXPECT_EQ(musicCategories(MusicCatalogueKind::radio).front().key, "ir");
    EXPECT_EQ(musicCategories(MusicCatalogueKind::radio).front().label,
              QStringLiteral("رادیوهای ایران"));
    EXPECT_EQ(musicCategories(MusicCatalogueKind::radio).size(), 9);
    EXPECT_EQ(musicCategories(MusicCatalogueKind::jamendo).front().key, "popular");
    EXPECT_EQ(musicCategories(MusicCatalogueKind::jamendo).size(), 7);
    EXPECT_EQ(musicCategories(MusicCatalogueKind::audius).front().key, "trending");
    EXPECT_EQ(musicCategories(MusicCatalogueKind::audius).front().label,
              QStringLiteral("پرطرفدارها"));
    EXPECT_EQ(musicCategories(MusicCatalogueKind::audius).size(), 4);
    // The combination stands in a left-to-right isolate, so its arrow stays at its end.
    EXPECT_EQ(musicKeyHelp()[4], QStringLiteral("کم\u200cصداتر: \u2066Ctrl + Alt + ↓\u2069"));
}

// The panel's heights as the shell and the home screen give them: the 640 x 760 box and the
// dialog 24 from the edges of a 1920x1080, 1280x720 and 1000x500 window.
TEST(MusicPanelFit, WhatGivesWayAtEachHeight) {
    // With 24 taken off at both ends, 720 leaves 672 and 500 leaves 452. A playing panel gives way
    // earlier: at 672 it has reached noVolume while an idle one is still full.
    const struct {
        double height;
        bool playing;
        // A larger enum value shows less, which the sweep at the end relies on.
        MusicPanelFit fit;
    } cases[] = {
        {760, true, MusicPanelFit::full},     {760, false, MusicPanelFit::full},
        {672, true, MusicPanelFit::noVolume}, {672, false, MusicPanelFit::full},
        {452, true, MusicPanelFit::compact},  {452, false, MusicPanelFit::compact},
        {700, true, MusicPanelFit::noFooter}, {540, false, MusicPanelFit::noFooter},
        {300, true, MusicPanelFit::compact},  {0, false, MusicPanelFit::compact},
    };
    // Names are compared instead of enum values, so a failure prints readable text.
    for (const auto& c : cases)
        EXPECT_EQ(musicPanelFitName(musicPanelFit(c.height, c.playing)), musicPanelFitName(c.fit))
            << c.height << (c.playing ? " playing" : " idle");
    // Taller never shows less.
    for (bool playing : {false, true})
        for (double h = 300; h < 900; h += 1)
            EXPECT_LE(int(musicPanelFit(h + 1, playing)), int(musicPanelFit(h, playing))) << h;
}

}  // namespace
}  // namespace quillarene
