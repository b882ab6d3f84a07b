/*
 * Drives LocalMusicController with a scripted player and a fake clock, so queue order, status,
 * volume and reload timing can be checked without sound. An operation is usually started through
 * settle(), which waits for its done callback; the test then compares the controller's state and
 * the player's log of calls. The player answers through zero-delay timers, so a load never ends
 * inside the call that asked for it. Positions and the station watchdog move only with
 * clock.advance().
 */
#include "music/local_music_controller.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTimer>

#include "music/music_texts.h"
#include "support/fake_clock.h"
#include "support/wait.h"

namespace quillarene {
namespace {

// A player whose loads end as their address says: "ok:..." loads, "fail:..." fails, "hang:..."
// waits for the test. Every call is recorded.
class ScriptedPlayer : public MusicPlayer {
public:
    quint64 setUrl(const QString& address, Done done) override {
        log << "load " + address;
        // Readiness drops as soon as a load is asked for, so a play() that comes before the load
        // ends is logged as "play (not ready)" and position() has no value meanwhile.
        ready_ = false;
        const quint64 id = ++next_;
        if (address.startsWith("hang:")) {
            // The callback is kept so the test can end the load later by calling it. That does not
            // set ready_, so even then the player has no position.
            hung.append({id, done});
            return id;
        }
        const bool ok = address.startsWith("ok:");
        QTimer::singleShot(0, this, [this, id, ok, done] {
            ready_ = ok;
            // fail() posts a further zero-delay timer, so done() runs first and the failed signal
            // follows: the controller sees the load end before it hears that it failed.
            if (!ok) fail(id, texts::musicCannotLoad);
            done();
        });
        return id;
    }
    void play(Done done) override { log << (ready_ ? "play" : "play (not ready)"), later(done); }
    void pause(Done done) override { log << "pause", later(done); }
    void stop(Done done) override {
        ready_ = false;
        log << "stop", later(done);
    }
    void seek(qint64 ms, Done done) override { log << "seek " + QString::number(ms), later(done); }
    // Kept in sentVolume and not in the log, so a volume change does not disturb the tests that
    // compare the log exactly.
    void setVolume(double v, Done done) override {
        sentVolume = v;
        later(done);
    }
    std::optional<qint64> position() const override {
        return ready_ ? reported : std::optional<qint64>();
    }
    bool ready() const override { return ready_; }

    void fail(quint64 id, const QString& text) {
        QTimer::singleShot(0, this, [this, id, text] { emit failed(id, text); });
    }
    // Emitted directly and not through a timer, so the controller has already reacted when this
    // returns.
    void complete() { emit completed(next_); }
    quint64 lastLoad() const { return next_; }
    void later(Done d) { QTimer::singleShot(0, this, d); }
    QStringList log;
    QList<std::pair<quint64, Done>> hung;
    double sentVolume = -1;
    std::optional<qint64> reported;  // none: the ticks leave the stamped position alone

private:
    quint64 next_ = 0;
    bool ready_ = false;
};

// Each call makes a new object and the refs compare by pointer, so two tracks with the same url
// are still different entries for indexOf().
MusicTrackRef track(const QString& url, bool live = false, qint64 seconds = 100) {
    return std::make_shared<const MusicTrack>(live ? MusicSource::radio : MusicSource::jamendo, url,
                                              url, "", url, std::nullopt, seconds, live);
}

struct Queue : ::testing::Test {
    test::FakeClock clock;
    ScriptedPlayer player;
    QList<double> stored;
    // Declared last because it uses the members above: they are built before it and destroyed
    // after it.
    LocalMusicController c{player, [this](double v) { stored << v; }, 0.7, clock};

    // The callback writes to a local, so op has to call it while the wait is running. A timeout
    // ends only this helper; the test itself goes on with a failure recorded.
    void settle(const std::function<void(LocalMusicController::Done)>& op) {
        bool done = false;
        op([&] { done = true; });
        ASSERT_TRUE(test::waitUntil([&] { return done; }));
    }
    MusicTrackList tracks(const QStringList& urls) {
        MusicTrackList out;
        for (const QString& u : urls) out << track(u);
        return out;
    }
};

TEST_F(Queue, EnqueueStartsAnIdleQueueAndOnlyAppendsWhilePlaying) {
    settle([&](auto d) { c.enqueue(track("ok:1"), d); });
    EXPECT_EQ(c.status(), LocalMusicStatus::playing);
    EXPECT_EQ(c.index(), 0);
    EXPECT_EQ(player.log, (QStringList{"stop", "load ok:1", "play"}));
    settle([&](auto d) { c.enqueue(track("ok:2"), d); });
    EXPECT_EQ(c.queue().size(), 2);
    EXPECT_EQ(c.index(), 0);
    // Still the three calls from before: appending to a playing queue does not touch the player.
    EXPECT_EQ(player.log.size(), 3);
}

TEST_F(Queue, ShuffleInsertsAfterTheCurrentEntryOnly) {
    settle([&](auto d) { c.playList(tracks({"ok:0", "ok:1", "ok:2", "ok:3", "ok:4"}), 2, d); });
    c.setShuffle(true);
    EXPECT_EQ(c.current()->url(), "ok:2");
    QSet<int> seen;
    // With entry 2 of 5 current, a new track may land at 3, 4 or 5, where 5 is the end. Removing
    // it again restores the five entries for the next round, and 200 rounds make it practically
    // impossible to miss one of three similarly likely places.
    for (int i = 0; i < 200; ++i) {
        const MusicTrackRef t = track("ok:new");
        c.enqueue(t);
        const int at = int(c.queue().indexOf(t));
        seen.insert(at);
        c.removeAt(at);
    }
    EXPECT_EQ(seen, (QSet<int>{3, 4, 5}));
    EXPECT_EQ(c.index(), 2);
}

TEST_F(Queue, PreviousNextAndRemove) {
    settle([&](auto d) { c.playList(tracks({"ok:0", "ok:1", "ok:2", "ok:3"}), 3, d); });
    // The player reports no position here, so the controller counts it from the clock. At 2500 ms
    // previous() goes from entry 3 to 2; at 3500 ms it stays on 2 and seeks to 0.
    clock.advance(2500);
    settle([&](auto d) { c.previous(d); });
    EXPECT_EQ(c.index(), 2);
    clock.advance(3500);
    player.log.clear();
    settle([&](auto d) { c.previous(d); });
    EXPECT_EQ(c.index(), 2);
    EXPECT_EQ(player.log, QStringList{"seek 0"});
    // Entry 0 has nothing before it, so even at 500 ms previous() can only go back to the start of
    // the track.
    settle([&](auto d) { c.playAt(0, d); });
    clock.advance(500);
    player.log.clear();
    settle([&](auto d) { c.previous(d); });
    EXPECT_EQ(player.log, QStringList{"seek 0"});
    const MusicTrackRef current = c.queue()[2];
    settle([&](auto d) { c.playAt(2, d); });
    // Entry 2 is current and cannot be removed, so the size stays 4. Removing entry 0 then moves
    // the index from 2 to 1 while the same track stays current.
    c.removeAt(2);
    EXPECT_EQ(c.queue().size(), 4);
    c.removeAt(0);
    EXPECT_EQ(c.index(), 1);
    EXPECT_EQ(c.current(), current);
    settle([&](auto d) { c.next(d); });
    EXPECT_EQ(c.index(), 2);
    // Going past the last entry (index 2 of 3) ends the music: the queue is emptied and the index
    // becomes -1.
    settle([&](auto d) { c.next(d); });
    EXPECT_EQ(c.status(), LocalMusicStatus::idle);
    EXPECT_TRUE(c.queue().isEmpty());
    EXPECT_EQ(c.index(), -1);
}

TEST_F(Queue, VolumeMuteAndThePositionBounds) {
    settle([&](auto d) { c.setMuted(true, d); });
    EXPECT_EQ(player.sentVolume, 0.0);
    EXPECT_DOUBLE_EQ(c.volume(), 0.7);
    settle([&](auto d) { c.setVolume(0.5, d); });
    EXPECT_FALSE(c.muted());
    EXPECT_DOUBLE_EQ(player.sentVolume, 0.5);
    settle([&](auto d) { c.stepVolume(0.8, d); });
    EXPECT_DOUBLE_EQ(c.volume(), 1.0);
    // 0.5 + 0.8 is cut to 1.0. Muting has stored nothing, so the level to return to is not
    // overwritten with 0.
    EXPECT_EQ(stored, (QList<double>{0.5, 1.0}));
    settle([&](auto d) { c.enqueue(track("ok:1", false, 5), d); });
    // The track is 5 s long, so 9 s on the clock still give 5000 ms; below, a seek to -20 ends at
    // 0.
    clock.advance(9000);
    EXPECT_EQ(c.position(), 5000);
    settle([&](auto d) { c.seek(-20, d); });
    EXPECT_EQ(c.position(), 0);
}

TEST_F(Queue, ThreeFailuresAreSkippedAndTheFourthPauses) {
    settle([&](auto d) {
        c.playList(tracks({"fail:0", "fail:1", "fail:2", "fail:3", "ok:4"}), 0, d);
    });
    // settle() does not cover the skips that follow, so the pause is awaited here. Entries 0 to 2
    // are skipped, entry 3 is the fourth failure, and "ok:4" is not reached.
    ASSERT_TRUE(test::waitUntil([&] { return c.status() == LocalMusicStatus::paused; }))
        << player.log.join(", ").toStdString() << " index " << c.index();
    EXPECT_EQ(c.index(), 3);
    EXPECT_EQ(c.error(), texts::musicCannotLoad);
    // Resume after the failed load loads the entry again instead of claiming to play.
    player.log.clear();
    c.resume();
    EXPECT_EQ(c.status(), LocalMusicStatus::loading);
    ASSERT_TRUE(test::waitUntil([&] { return player.log.contains("load fail:3"); }));
}

TEST_F(Queue, ALateFailureOfAReplacedLoadTouchesNothing) {
    settle([&](auto d) { c.playList(tracks({"ok:0", "ok:1", "ok:2"}), 0, d); });
    const quint64 first = player.lastLoad();
    settle([&](auto d) { c.playAt(1, d); });
    QSignalSpy changes(&c, &LocalMusicController::changed);
    player.fail(first, texts::musicCannotLoad);
    emit player.completed(first);
    // The failure is posted through a timer, so the event loop must run before the checks, or they
    // would pass without it having arrived. Signals carry the load's id, 1 here, while the current
    // load is 2.
    test::spinFor(50);
    EXPECT_EQ(c.index(), 1);
    EXPECT_EQ(c.status(), LocalMusicStatus::playing);
    EXPECT_FALSE(c.error().has_value());
    EXPECT_EQ(changes.size(), 0);
}

TEST_F(Queue, TheLastTrackEndingPausesAtItsStartLoadedAgain) {
    settle([&](auto d) { c.enqueue(track("ok:1"), d); });
    player.log.clear();
    player.complete();
    EXPECT_EQ(c.status(), LocalMusicStatus::paused);
    EXPECT_EQ(c.position(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return player.ready(); }));
    // The track is loaded again but not played, so the resume below needs no more than a play.
    EXPECT_EQ(player.log, (QStringList{"stop", "load ok:1"}));
    settle([&](auto d) { c.resume(d); });
    EXPECT_EQ(player.log.last(), "play");
}

TEST_F(Queue, AFrozenStationIsReloadedOnceAndAHangingReloadIsNeverJoinedByAnother) {
    // Not wrapped in settle(): this load hangs, so its done callback would not come in time.
    c.enqueue(track("hang:station", true));
    ASSERT_TRUE(test::waitUntil([&] { return player.hung.size() == 1; }));
    // The first load hangs: the step never finishes; let it go with a success.
    ASSERT_EQ(player.hung.size(), 1);
    player.hung.takeFirst().second();
    ASSERT_TRUE(test::waitUntil([&] { return c.status() == LocalMusicStatus::playing; }));
    player.log.clear();
    // No position at all (the player is not ready): the first tick opens the 9 s window.
    clock.advance(9000);
    test::spinFor(5);
    EXPECT_TRUE(player.hung.isEmpty());
    clock.advance(1000);
    ASSERT_TRUE(test::waitUntil([&] { return player.hung.size() == 1; }));
    EXPECT_TRUE(c.reconnecting());
    // 60 s are more than six windows of 9 s, so a watchdog that ignored the pending reload would
    // have asked for more.
    for (int i = 0; i < 60; ++i) {
        clock.advance(1000);
        test::spinFor(1);
    }
    EXPECT_EQ(player.hung.size(), 1);  // one reload in flight, however long it hangs
    EXPECT_EQ(player.log.count("load hang:station"), 1);
    // Stopped meanwhile: the hanging reload finishing must not play the station.
    c.stop();
    player.hung.takeFirst().second();
    test::spinFor(20);
    EXPECT_FALSE(player.log.contains("play"));
    EXPECT_EQ(c.status(), LocalMusicStatus::idle);
}

}  // namespace
}  // namespace quillarene
