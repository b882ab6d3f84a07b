/*
 * Runs the music code with real playback, libmpv with test outputs fed by local fake servers:
 * first under the queue alone, then under AgentMusic with its settings, hot keys and session
 * state. In the queue tests timeouts and the watchdog follow a fake clock while loading and
 * decoding take real time, so the tests alternate clock steps with real waits. The last test runs
 * on the real clock and measures how soon a locked session ends the music.
 */
#include "music/agent_music.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "base/preferences.h"
#include "core/areas/agent_view.h"
#include "core/cloud/music_proxy.h"
#include "music/music_texts.h"
#include "music/stream_player.h"
#include "support/audio_fixture.h"
#include "support/fake_clock.h"
#include "support/fake_cloud.h"
#include "support/signin_rig.h"
#include "support/wait.h"

namespace quillarene {
namespace {

using test::CloudAnswer;

MusicTrackRef song(const QString& url, bool live = false) {
    // A track is given 5 seconds, the length of the fixture it mostly plays; a station has no
    // length and gets 0.
    return std::make_shared<const MusicTrack>(live ? MusicSource::radio : MusicSource::audius, url,
                                              "t", "", url, std::nullopt, live ? 0 : 5, live);
}

// The queue over the real stream player (libmpv, silent output) on a fake clock.
struct RealQueue : ::testing::Test {
    test::FakeClock clock;
    test::FakeCloud web;
    std::unique_ptr<StreamMusicPlayer> player;
    std::unique_ptr<LocalMusicController> c;
    void SetUp() override {
        configureMusicProxy(std::nullopt, std::nullopt);
        ASSERT_TRUE(web.listen());
        web.answer("GET", "/tone.mp3",
                   CloudAnswer{200, test::fiveSecondMp3(), QByteArray("audio/mpeg")});
        StreamMusicPlayer::Options o;
        // mpv's null output needs no sound device but keeps the playback speed, so the position
        // advances as it would with speakers.
        o.audioOutput = "null";
        player = std::make_unique<StreamMusicPlayer>(clock, o);
        // No function for storing the volume is passed, as these tests do not look at it.
        c = std::make_unique<LocalMusicController>(*player, nullptr, 0.7, clock);
    }
    void TearDown() override {
        // The controller works on a reference to the player, so it has to go first. A test that
        // replaces the two must keep the same order.
        c.reset();
        player.reset();
    }
    // Waits (real time) until the player's buffer has run dry: the position stands still.
    bool frozen() {
        // Starts as no position, so a player that reports none counts as standing still too. Each
        // change restarts the timer; 1.5 s without one means the buffer is empty. The limit is 30
        // s because audio already buffered plays on at normal speed first.
        std::optional<qint64> last;
        QElapsedTimer still;
        still.start();
        return test::waitUntil(
            [&] {
                const auto p = player->position();
                if (p != last) {
                    last = p;
                    still.restart();
                }
                return still.elapsed() > 1500;
            },
            30000);
    }
    // Fake seconds until the watchdog starts a reload.
    int secondsToReload(int limit) {
        // Returns the limit itself if no reload starts, so a caller that passes 15 and expects at
        // most 11 also notices a reload that never came.
        int waited = 0;
        while (!c->reconnecting() && waited < limit) {
            seconds(1);
            ++waited;
        }
        return waited;
    }
    // Moves the fake clock one second at a time, giving the real player time in between.
    void seconds(int n) {
        // One big step would run the watchdog's ticks back to back while the real player had no
        // time to move, and a healthy stream would look stalled.
        for (int i = 0; i < n; ++i) {
            clock.advance(1000);
            test::spinFor(30);
        }
    }
};

TEST_F(RealQueue, ThreeFailuresAreSkippedThenThePlayerPausesOnTheFourth) {
    MusicTrackList list;
    // The fake server has no answer set for these addresses, so each load fails.
    for (int i = 0; i < 5; ++i) list << song(web.baseUrl() + "/gone" + QString::number(i));
    c->playList(list, 0);
    ASSERT_TRUE(test::waitUntil([&] { return c->status() == LocalMusicStatus::paused; }, 20000));
    EXPECT_EQ(c->index(), 3);
    EXPECT_EQ(c->error(), texts::musicCannotLoad);
    // One request each for gone0 to gone3: a failed track is not tried twice, and the fifth is not
    // asked for.
    EXPECT_EQ(web.requests().size(), 4u);
    EXPECT_TRUE(test::waitUntil([&] { return player->idle(); }));
}

// Tracks that load but cannot reach the speakers (an unplugged headset, a device another
// program holds) fail like tracks that cannot load: three are skipped, the fourth pauses, and
// nothing counts on as if it played.
TEST_F(RealQueue, TracksThatCannotReachTheSpeakersAreSkippedThenPaused) {
    test::DeadAudioOutput dead;
    // The output is chosen when the player is built, so the pair from SetUp() is replaced,
    // controller first.
    c.reset();
    player.reset();
    StreamMusicPlayer::Options o;
    o.audioOutput = test::DeadAudioOutput::audioOutput();
    player = std::make_unique<StreamMusicPlayer>(clock, o);
    c = std::make_unique<LocalMusicController>(*player, nullptr, 0.7, clock);
    MusicTrackList list;
    for (int i = 0; i < 5; ++i) list << song(web.baseUrl() + "/tone.mp3");
    c->playList(list, 0);
    ASSERT_TRUE(test::waitUntil([&] { return c->status() == LocalMusicStatus::paused; }, 60000));
    EXPECT_EQ(c->index(), 3);
    // The file arrives, so the error is the one for playing and not the one for loading.
    EXPECT_EQ(c->error(), texts::musicCannotPlay);
    EXPECT_EQ(web.count("GET", "/tone.mp3"), 4);
    EXPECT_FALSE(player->ready());
    // 60 fake seconds must not move this value: a paused track does not count on with the clock.
    const qint64 at = c->position();
    seconds(60);
    EXPECT_EQ(c->status(), LocalMusicStatus::paused);
    EXPECT_EQ(c->position(), at);

    // A station on the same output is not reloaded for ever: it fails once and stays paused.
    test::LiveStation station;
    ASSERT_TRUE(station.listen());
    c->playList({song(station.url(), true)}, 0);
    ASSERT_TRUE(test::waitUntil([&] { return c->status() == LocalMusicStatus::paused; }, 20000));
    EXPECT_EQ(c->error(), texts::musicCannotPlay);
    // 30 s are more than three of the watchdog's 9 s windows, so a paused station that was still
    // watched would have opened a second connection.
    seconds(30);
    EXPECT_EQ(station.connections(), 1);
    EXPECT_EQ(c->status(), LocalMusicStatus::paused);
}

TEST_F(RealQueue, AHangingChoiceReplacedByAnotherTimesOutWithoutTouchingIt) {
    CloudAnswer hang;
    hang.hang = true;
    web.answer("GET", "/hangs", hang);
    c->playList({song(web.baseUrl() + "/hangs"), song(web.baseUrl() + "/tone.mp3")}, 0);
    // Waits until the request has reached the server, so the load is really under way when the
    // next choice replaces it.
    ASSERT_TRUE(test::waitUntil([&] { return web.count("GET", "/hangs") == 1; }, 10000));
    c->playAt(1);
    test::spinFor(200);
    clock.advance(20000);  // the first load times out
    ASSERT_TRUE(test::waitUntil([&] { return c->status() == LocalMusicStatus::playing; }, 10000));
    // Gives the failure of the replaced load real time to arrive; checked at once, the lines below
    // could pass before it had.
    test::spinFor(300);
    EXPECT_EQ(c->index(), 1);
    EXPECT_EQ(c->status(), LocalMusicStatus::playing);
    EXPECT_FALSE(c->error().has_value());
    EXPECT_TRUE(player->ready());
    // Playing is only the controller's view. A position above 200 ms shows that the second track
    // is really being played.
    ASSERT_TRUE(test::waitUntil([&] { return player->position().value_or(0) > 200; }));
}

TEST_F(RealQueue, AStalledStationIsReloadedOnceAfterNineSeconds) {
    test::LiveStation station;
    ASSERT_TRUE(station.listen());
    c->enqueue(song(station.url(), true));
    ASSERT_TRUE(test::waitUntil([&] { return c->status() == LocalMusicStatus::playing; }, 10000));
    ASSERT_TRUE(test::waitUntil([&] { return player->position().value_or(0) > 500; }, 10000));
    seconds(3);  // the watchdog sees it move
    station.stall();
    // Buffered audio plays on after the stall, and the 9 s count only from the moment the position
    // stops. Waiting for that in real time keeps the fake seconds below from being mixed with
    // playback.
    ASSERT_TRUE(frozen());
    const int waited = secondsToReload(15);
    // The window is 9 s and the clock moves in whole seconds between real waits, so up to two more
    // are allowed.
    EXPECT_GE(waited, 9);
    EXPECT_LE(waited, 11);
    ASSERT_TRUE(test::waitUntil([&] { return station.connections() == 2; }, 5000));
    // The new connection needs real time to deliver sound before the fake seconds run, or it could
    // be taken for a stall itself.
    test::spinFor(500);
    seconds(5);  // the new connection plays on: no further reload
    EXPECT_EQ(station.connections(), 2);
    EXPECT_EQ(c->status(), LocalMusicStatus::playing);
    EXPECT_FALSE(c->error().has_value());
}

TEST_F(RealQueue, AReloadThatHangsIsNeverJoinedByAnother) {
    test::LiveStation station;
    ASSERT_TRUE(station.listen());
    c->enqueue(song(station.url(), true));
    ASSERT_TRUE(test::waitUntil([&] { return player->position().value_or(0) > 500; }, 10000));
    seconds(2);
    // Set before the stall, so the connection the reload opens is the one that hangs.
    station.hangNew = true;
    station.stall();
    ASSERT_TRUE(frozen());
    EXPECT_LE(secondsToReload(15), 11);
    ASSERT_TRUE(test::waitUntil([&] { return station.connections() == 2; }, 5000));
    // 19 s hold two full windows of 9 s, yet stay below the 20 s after which a hanging load times
    // out in the test above.
    seconds(19);  // the watchdog fires twice more meanwhile
    EXPECT_EQ(station.connections(), 2);
    // A reload in progress does not change the status: the station still counts as playing.
    EXPECT_EQ(c->status(), LocalMusicStatus::playing);
    c->stop();
    seconds(30);
    EXPECT_EQ(station.connections(), 2);  // nothing reloads a stopped station
    EXPECT_TRUE(test::waitUntil([&] { return player->idle(); }));
}

// ---- the service ----

struct FakePoller : MusicHotkeyPolling {
    bool polling = false;
    // Counted so a test can tell polling that was started once from polling started again on each
    // change.
    int starts = 0;
    void start() override {
        polling = true;
        ++starts;
    }
    void stop() override { polling = false; }
    bool isPolling() const override { return polling; }
};

MusicSetup silentSetup(Clock& clock) {
    MusicSetup s;
    // Only the address is kept, so the clock must outlive the music built from this setup.
    s.clock = &clock;
    s.audioOutput = "null";
    return s;
}

TEST(MusicService, TheVolumeIsKeptAcrossARestartAndMustReadBackAsANumber) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("agent.ini");
    test::FakeClock clock;
    {
        // Each block stands for one run of the program. At its end the music goes first and then
        // the preferences, so only the ini file carries the volume to the next block.
        SettingsPreferences prefs(ini);
        AgentMusic music(
            true, prefs, [] { return true; }, silentSetup(clock));
        EXPECT_DOUBLE_EQ(music.local()->volume(), 0.7);
        music.local()->setVolume(0.35);
    }
    {
        SettingsPreferences prefs(ini);
        AgentMusic music(
            true, prefs, [] { return true; }, silentSetup(clock));
        EXPECT_DOUBLE_EQ(music.local()->volume(), 0.35);
        // Written after this run has read its volume, so it takes effect in the next block, where
        // text that is no number gives the default 0.7.
        prefs.setValue("music.volume", "loud");
    }
    {
        SettingsPreferences prefs(ini);
        AgentMusic music(
            true, prefs, [] { return true; }, silentSetup(clock));
        EXPECT_DOUBLE_EQ(music.local()->volume(), 0.7);
    }
    struct Case {
        QVariant stored;
        double expect;
    };
    // Numbers kept as text are accepted. Qt also reads "nan" as a valid double, so it needs a
    // check of its own to end at 0.7, and 2.5 is cut to 1.0.
    for (const Case& c : {Case{QVariant(), 0.7}, Case{"0.25", 0.25}, Case{"nan", 0.7},
                          Case{2.5, 1.0}, Case{"", 0.7}}) {
        MemoryPreferences prefs;
        // An invalid QVariant stands for a key that was never written.
        if (c.stored.isValid()) prefs.setValue("music.volume", c.stored);
        EXPECT_DOUBLE_EQ(storedMusicVolume(prefs), c.expect) << c.stored.toString().toStdString();
    }
}

TEST(MusicService, HotKeysActOnlyWhileATrackIsCurrentAndPollOnlyThen) {
    test::FakeClock clock;
    test::FakeCloud web;
    ASSERT_TRUE(web.listen());
    web.answer("GET", "/tone.mp3",
               CloudAnswer{200, test::fiveSecondMp3(), QByteArray("audio/mpeg")});
    MemoryPreferences prefs;
    AgentMusic music(
        true, prefs, [] { return true; }, silentSetup(clock));
    auto poller = std::make_unique<FakePoller>();
    // The music takes over the poller below, so this plain pointer is valid only as long as the
    // music keeps it.
    FakePoller* keys = poller.get();
    music.setHotkeys(std::move(poller));
    music.onHotkey(MusicKeyAction::volumeUp);  // nothing current: ignored
    EXPECT_DOUBLE_EQ(music.local()->volume(), 0.7);
    EXPECT_FALSE(keys->polling);
    music.local()->enqueue(song(web.baseUrl() + "/tone.mp3"));
    // Polling begins with the enqueue itself; it does not wait for the track to load.
    EXPECT_TRUE(keys->polling);
    music.onHotkey(MusicKeyAction::volumeUp);
    // One press adds 0.04, so 0.7 becomes 0.74, and the new value is in the preferences right
    // away.
    EXPECT_DOUBLE_EQ(music.local()->volume(), 0.74);
    EXPECT_DOUBLE_EQ(prefs.value("music.volume").toDouble(), 0.74);
    music.onHotkey(MusicKeyAction::mute);
    EXPECT_TRUE(music.local()->muted());
    music.onHotkey(MusicKeyAction::next);  // the last entry: stop
    EXPECT_FALSE(music.isActive());
    EXPECT_FALSE(keys->polling);
    // The volume and mute changes in between did not start the polling a second time.
    EXPECT_EQ(keys->starts, 1);

    MemoryPreferences devPrefs;
    AgentMusic dev(
        false, devPrefs, [] { return true; }, silentSetup(clock));
    dev.setHotkeys(std::make_unique<FakePoller>());
    EXPECT_EQ(dev.hotkeys(), nullptr);  // developer mode has none
}

TEST(MusicService, TheHubsLockedStateEndsTheMusicWithinASecond) {
    test::SigninRig rig;
    ASSERT_TRUE(rig.start());
    test::FakeCloud web;
    ASSERT_TRUE(web.listen());
    web.answer("GET", "/tone.mp3",
               CloudAnswer{200, test::fiveSecondMp3(), QByteArray("audio/mpeg")});
    MemoryPreferences prefs;
    AgentController* controller = rig.c();
    MusicSetup setup;
    setup.audioOutput = "null";  // the real clock: the player runs as in the product
    AgentMusic music(
        true, prefs,
        [controller] {
            const AgentView v = controller->view();
            return v == AgentView::Home || v == AgentView::Active;
        },
        std::move(setup));
    // This connection tells the music that the view has changed, so that it asks the function
    // above again.
    QObject::connect(controller, &AgentController::viewChanged, &music,
                     &AgentMusic::onSessionChanged);
    auto poller = std::make_unique<FakePoller>();
    FakePoller* keys = poller.get();
    music.setHotkeys(std::move(poller));

    rig.hub.sendSigned("state", {{"mode", "active"}, {"dev", "PC-07"}, {"rem", 3600}});
    ASSERT_TRUE(test::waitUntil([&] { return controller->view() == AgentView::Home; }));
    music.local()->enqueue(song(web.baseUrl() + "/tone.mp3"));
    music.openPanel();
    // The cast is not checked at run time; it relies on AgentMusic having built a
    // StreamMusicPlayer.
    auto* player = static_cast<StreamMusicPlayer*>(music.player());
    // Waits until sound is really running, so the lock has to end a live playback and not a
    // pending load.
    ASSERT_TRUE(test::waitUntil([&] { return player->position().value_or(0) > 100; }, 10000));
    ASSERT_TRUE(keys->polling);
    controller->enterWindows();  // home to active: the music goes on
    test::spinFor(100);
    EXPECT_TRUE(music.isActive());

    rig.hub.sendSigned("state", {{"mode", "locked"}});
    QElapsedTimer wall;
    wall.start();
    // Both are needed: an empty queue alone would not show that the player has let go of its
    // stream.
    ASSERT_TRUE(
        test::waitUntil([&] { return music.local()->queue().isEmpty() && player->idle(); }, 1000));
    EXPECT_LE(wall.elapsed(), 1000);
    EXPECT_EQ(music.local()->status(), LocalMusicStatus::idle);
    EXPECT_FALSE(music.panelOpen());
    EXPECT_FALSE(keys->polling);
    EXPECT_FALSE(music.isActive());
}

}  // namespace
}  // namespace quillarene
