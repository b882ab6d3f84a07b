/*
 * Checks which slide belongs to which counter, and how the state object walks through them,
 * without opening a window. livingSlideOf is given a counter, a library and a list of games and
 * answers with one slide; LivingBackdropState keeps the counter, its own shuffled list and the
 * timers, and works out the current slide from them. A fake clock drives the timers, so minutes
 * pass at once. The idle state and the lite mode are shared beyond one object, so tests that
 * change them wake the gate or lift the override again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QSet>
#include <QSignalSpy>

#include "core/runtime/idle_gate.h"
#include "core/runtime/perf_mode.h"
#include "support/fake_clock.h"
#include "ui/backdrops/living_backdrop.h"
#include "ui/images/heap_trim.h"
#include "ui/test_art.h"

namespace quillarene {
namespace {

using test::TestArt;

// "S2" scene 2, "G1" featured game 1 of the shuffled list, "A0" art slide 0, "X3" the scene
// standing in for an art slide without a picture in cycle 3.
QString keyOf(const QString& token, const QList<FeaturedGame>& featured, const TestArt& art) {
    // The digits after the letter are an index into the list that letter stands for. For a game or
    // art token that entry must exist, as neither lookup is guarded here.
    const int i = token.mid(1).toInt();
    switch (token.at(0).unicode()) {
        case 'S':
            return QStringLiteral("scene-%1").arg(i);
        case 'G':
            return QStringLiteral("game-%1").arg(featured.at(i).appId);
        case 'A':
            return QStringLiteral("art-") + art.slideAt(i)->key;
        default:
            return QStringLiteral("scene-x%1").arg(i);
    }
}

struct SequenceCase {
    const char* name;
    // 0 leaves the library present but empty, which selects the two-slide cycle; any other count
    // selects the three-slide one.
    int artSlides;
    int start;
    QStringList tokens;  // the slides of counters start, start + 1, ...
};

TEST(LivingSlides, FollowTheCycleFromEveryStartCounter) {
    const QList<FeaturedGame> featured = featuredGames();
    // The cycle is the counter divided by its length and the remainder picks the kind. With art,
    // counter 8 is cycle 2, remainder 2, and two art slides make that art 0. Without art, counter
    // 22 is cycle 11, which gives scene 11 % 5 = 1, and counter 23 gives game 11 % 11 = 0.
    const SequenceCase cases[] = {
        // With art the first slide is scene 0, game 0, art 0, scene 1 or game 1.
        {"art from 0", 2, 0, {"S0", "G0", "A0", "S1", "G1", "A1", "S2", "G2", "A0", "S3"}},
        {"art from 1", 2, 1, {"G0", "A0", "S1"}},
        {"art from 2", 2, 2, {"A0", "S1", "G1"}},
        {"art from 3", 2, 3, {"S1", "G1", "A1"}},
        {"art from 4", 2, 4, {"G1", "A1", "S2"}},
        // Without art: scene 0, game 0, scene 1, game 1 or scene 2.
        {"empty from 0", 0, 0, {"S0", "G0", "S1", "G1", "S2", "G2", "S3", "G3", "S4", "G4", "S0"}},
        {"empty from 1", 0, 1, {"G0", "S1", "G1"}},
        {"empty from 2", 0, 2, {"S1", "G1", "S2"}},
        {"empty from 3", 0, 3, {"G1", "S2", "G2"}},
        {"empty from 4", 0, 4, {"S2", "G2", "S3"}},
        // Scenes wrap after five cycles, games after eleven.
        {"art wraps", 2, 15, {"S0", "G5"}},
        {"games wrap", 0, 22, {"S1", "G0"}},
    };
    for (const SequenceCase& c : cases) {
        // Puts the case's name into each failure message, as the loops share one assertion.
        SCOPED_TRACE(c.name);
        TestArt art;
        QList<ArtSlide> slides;
        for (int i = 0; i < c.artSlides; ++i)
            slides.append({QUrl(QStringLiteral("file:///art/%1.jpg").arg(i)),
                           QStringLiteral("wall-%1").arg(i)});
        art.set(slides);
        for (int k = 0; k < c.tokens.size(); ++k) {
            // The games are passed in unshuffled, so the expected keys can be read straight from
            // the list.
            const LivingSlide slide = livingSlideOf(c.start + k, &art, featured);
            EXPECT_EQ(slide.key, keyOf(c.tokens.at(k), featured, art)) << "counter " << c.start + k;
        }
    }
}

TEST(LivingSlides, EachKindCarriesItsPictureDimAndCredit) {
    const QList<FeaturedGame> featured = featuredGames();
    TestArt art;
    art.set({{QUrl(QStringLiteral("file:///art/a.jpg")), QStringLiteral("a")},
             {std::nullopt, QStringLiteral("b")}});

    const LivingSlide scene = livingSlideOf(3, &art, featured);
    EXPECT_EQ(scene.kind, LivingSlide::Kind::scene);
    EXPECT_EQ(scene.scene, 1);
    EXPECT_FALSE(scene.dim);
    EXPECT_FALSE(scene.featured);
    // A slide without a credit still answers with a map that has a key, so whoever compares keys
    // needs no special case.
    EXPECT_EQ(scene.creditVariant().value("key").toString(), "no-credit");

    const LivingSlide game = livingSlideOf(4, &art, featured);
    EXPECT_EQ(game.kind, LivingSlide::Kind::image);
    EXPECT_TRUE(game.dim);
    EXPECT_EQ(game.scene, 1) << "the fallback is the scene of the cycle";
    // The address is built from the library's hosts, which is why a game slide needs a library for
    // its picture.
    EXPECT_EQ(game.image, QUrl(featured.at(1).heroUrl(art.hosts())));
    ASSERT_TRUE(game.featured);
    const QVariantMap credit = game.creditVariant();
    EXPECT_EQ(credit.value("key").toString(),
              QStringLiteral("credit-%1").arg(featured.at(1).appId));
    EXPECT_EQ(credit.value("title").toString(), featured.at(1).title);
    EXPECT_EQ(credit.value("studio").toString(), featured.at(1).studioLine());

    const LivingSlide picture = livingSlideOf(2, &art, featured);
    EXPECT_EQ(picture.key, "art-a");
    EXPECT_EQ(picture.kind, LivingSlide::Kind::image);
    EXPECT_TRUE(picture.dim);
    EXPECT_FALSE(picture.featured);

    // Cycle 1's art slide has no picture: the scene of that cycle, undimmed.
    const LivingSlide bare = livingSlideOf(5, &art, featured);
    // The key differs from the plain "scene-1" of the same cycle although both show scene 1, so
    // the two count as different slides.
    EXPECT_EQ(bare.key, "scene-x1");
    EXPECT_EQ(bare.kind, LivingSlide::Kind::scene);
    EXPECT_EQ(bare.scene, 1);
    EXPECT_FALSE(bare.dim);
    // 41 is cycle 13, remainder 2, and 13 % 2 picks the art slide without a picture. The key keeps
    // the whole cycle number, while the scene wraps to 13 % 5 = 3.
    EXPECT_EQ(livingSlideOf(41, &art, featured).key, "scene-x13");
    EXPECT_EQ(livingSlideOf(41, &art, featured).scene, 3);
}

TEST(LivingBackdropState, StartsAtARandomCounterWithAShuffledCopyOfTheGames) {
    QSet<int> starts;
    QSet<qint64> firstGames;
    // With five even chances, a given start would be missing from 200 draws with a probability of
    // 0.8 to the power of 200, so the exact comparison below does not fail by bad luck.
    for (int i = 0; i < 200; ++i) {
        LivingBackdropState state;
        starts.insert(state.counter());
        firstGames.insert(state.featured().first().appId);
        ASSERT_EQ(state.featured().size(), featuredGames().size());
    }
    EXPECT_EQ(starts, QSet<int>({0, 1, 2, 3, 4}));
    EXPECT_GT(firstGames.size(), 3) << "the list is shuffled for each backdrop";
}

TEST(LivingBackdropState, SwitchesToTheThreeSlideCycleAsSoonAsArtAppears) {
    test::FakeClock clock;
    TestArt art;
    LivingBackdropState state;
    state.useClock(clock);
    state.setLibrary(&art);
    // Counter 4 is cycle 2, remainder 0, without art, but cycle 1, remainder 1, with it. The same
    // counter thus means scene 2 first and game 1 afterwards.
    state.setCounter(4);
    EXPECT_EQ(state.current().key, "scene-2");
    QSignalSpy changes(&state, &LivingBackdropState::slideChanged);
    art.set({{QUrl(QStringLiteral("file:///art/a.jpg")), QStringLiteral("a")}});
    EXPECT_EQ(changes.count(), 1) << "without waiting for the interval";
    // The counter is kept and merely read against the new cycle length, so taking the art away
    // again leads back to the same scene.
    EXPECT_EQ(state.counter(), 4);
    EXPECT_EQ(state.current().key, QStringLiteral("game-%1").arg(state.featured().at(1).appId));
    art.set({});
    EXPECT_EQ(state.current().key, "scene-2");
}

TEST(LivingBackdropState, AdvancesEveryIntervalButHoldsWhileIdle) {
    test::FakeClock clock;
    LivingBackdropState state;
    state.useClock(clock);
    state.setInterval(18'000);
    state.start();
    // Replaces the random start, which would make the counts below unpredictable.
    state.setCounter(0);
    clock.advance(18'000);
    EXPECT_EQ(state.counter(), 1);
    clock.advance(36'000);
    EXPECT_EQ(state.counter(), 3);

    IdleGate gate(clock);
    clock.advance(IdleGate::kIdleAfterMs + IdleGate::kCheckEveryMs);
    ASSERT_TRUE(IdleState::instance().idle());
    const int held = state.counter();
    clock.advance(10 * 18'000);
    EXPECT_EQ(state.counter(), held) << "no slide changes while nobody is there";
    gate.recordInput();
    // Waking does not move the slide by itself; the change waits for the next tick of the timer.
    EXPECT_EQ(state.counter(), held);
    clock.advance(18'000);
    EXPECT_EQ(state.counter(), held + 1) << "the next tick after waking moves on";
}

TEST(LivingBackdropState, KeepsTheIntervalItStartedWith) {
    test::FakeClock clock;
    LivingBackdropState state;
    state.useClock(clock);
    state.setInterval(1000);
    state.start();
    state.setCounter(0);
    // The running timer keeps its 1000 ms, so 3000 ms give three steps. Had the new interval been
    // taken over, the counter would still be 0.
    state.setInterval(5000);
    clock.advance(3000);
    EXPECT_EQ(state.counter(), 3);
}

TEST(LivingBackdropState, ZoomsOnTheSceneClockAndRestsInLiteMode) {
    // Seconds and expected zoom for a leg of 22 s: up in the first leg, back down in the second,
    // and the same again from 44 s on.
    const double cases[][2] = {{0, 0}, {11, 0.5}, {22, 1}, {33, 0.5}, {44, 0}, {55, 0.5}};
    for (const auto& c : cases) EXPECT_NEAR(zoomAt(c[0], 22), c[1], 1e-9) << c[0];

    test::FakeClock clock;
    LivingBackdropState state;
    state.useClock(clock);
    // 262 ticks of 42 ms. The zoom is updated on ticks, so a time between two of them would leave
    // it slightly behind the formula.
    clock.advance(11'004);  // a whole number of 42 ms ticks
    EXPECT_NEAR(state.zoom(), zoomAt(11.004, 22), 1e-9);
    IdleGate gate(clock);
    clock.advance(IdleGate::kIdleAfterMs + IdleGate::kCheckEveryMs);
    const double held = state.zoom();
    clock.advance(5'040);
    EXPECT_EQ(state.zoom(), held) << "no zoom steps while idle";
    gate.recordInput();
    AgentPerf::overrideForTests(true);
    // The mode is looked at on the next tick, so one has to pass before the zoom drops to 0.
    clock.advance(42);
    EXPECT_EQ(state.zoom(), 0.0) << "lite mode: the picture rests";
    AgentPerf::overrideForTests(false);
}

TEST(LivingBackdropState, PicturesFollowTheZoomInWholeStepsOneAtATime) {
    test::FakeClock clock;
    LivingBackdropState state;
    state.useClock(clock);
    int ticks = 0, steps = 0;
    // Read before the connections are made, so the first change is measured from the true starting
    // point.
    double last = state.drawnZoom(), widest = 0;
    QObject::connect(&state, &LivingBackdropState::zoomChanged, [&] { ++ticks; });
    QObject::connect(&state, &LivingBackdropState::drawnZoomChanged, [&] {
        ++steps;
        widest = std::max(widest, std::abs(state.drawnZoom() - last));
        last = state.drawnZoom();
        const double inSteps = state.drawnZoom() * LivingBackdropState::kZoomSteps;
        EXPECT_EQ(inSteps, std::round(inSteps)) << "a whole step";
        // The drawn zoom is the exact one rounded to the nearest step, so it is at most half a
        // step away. The tiny extra allows for floating-point error.
        EXPECT_LE(std::abs(state.drawnZoom() - state.zoom()),
                  0.5 / LivingBackdropState::kZoomSteps + 1e-12);
    });
    // There and back: 44 s of 42 ms ticks.
    for (int i = 0; i < 1048; ++i) clock.advance(42);
    EXPECT_GT(ticks, 1000);
    // Each step once on the way up and once on the way down, never two at once.
    EXPECT_GE(steps, 2 * LivingBackdropState::kZoomSteps - 2);
    EXPECT_LE(steps, 2 * LivingBackdropState::kZoomSteps + 1);
    // The widest jump is exactly one step, so a tick never skips a step even though several ticks
    // may pass without one.
    EXPECT_DOUBLE_EQ(widest, 1.0 / LivingBackdropState::kZoomSteps);
}

TEST(LivingBackdropState, HandsTheHeapBackOnceTheScreenHasSettled) {
    test::FakeClock clock;
    LivingBackdropState state;
    state.useClock(clock);
    state.start();
    // The count covers the whole process and earlier tests may have raised it, so only the
    // difference is checked.
    const int before = heapTrims();
    clock.advance(LivingBackdropState::kSettledMs - 42);
    EXPECT_EQ(heapTrims(), before);
    // The first advance stops one tick short of the limit, and these two ticks go one past it.
    clock.advance(84);
    EXPECT_EQ(heapTrims(), before + 1);
    clock.advance(60'000);  // slide changes, none of them cross-fading here
    EXPECT_EQ(heapTrims(), before + 1) << "once";
}

}  // namespace
}  // namespace quillarene
