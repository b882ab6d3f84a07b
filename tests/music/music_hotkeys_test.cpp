/*
 * Checks how MusicHotkeys turns polled key states into actions, with a fake keyboard and a fake
 * clock. A Rig holds a set of keys, moves the clock by one poll interval and returns what fired,
 * so a table row pairs the keys of each tick with its actions. A binding fires when its keys go
 * down; the volume actions repeat while held, whereas next, mute and play/pause do not. That state
 * lives on between ticks, so each table case gets its own Rig.
 */
#include "music/music_hotkeys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/fake_clock.h"

namespace quillarene {
namespace {

using A = MusicKeyAction;

// Windows virtual-key codes, written as numbers so that no Windows header is needed.
constexpr int kShift = 0x10, kCtrl = 0x11, kAlt = 0x12, kLeftWin = 0x5B, kRightWin = 0x5C;
constexpr int kSpace = 0x20, kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28, kM = 0x4D;
constexpr int kPlayPause = 0xB3, kNextTrack = 0xB0, kPrevTrack = 0xB1;

// A keyboard whose keys the test holds down; it counts the reads of each tick.
struct Keyboard {
    std::set<int> down;
    int reads = 0;
    // The returned function points back to this object, so the Keyboard must stay in place for as
    // long as the hot keys can poll.
    MusicHotkeys::KeyReader reader() {
        return [this](int vk) {
            ++reads;
            return down.count(vk) > 0;
        };
    }
};

struct Rig {
    test::FakeClock clock;
    Keyboard keys;
    std::vector<A> fired;
    // Comes after the members it uses, so the clock, the keys and the list exist before it and
    // outlive it.
    MusicHotkeys hotkeys{[this](A a) { fired.push_back(a); }, clock, keys.reader()};

    // Holds the keys for one tick and answers what fired in it.
    std::vector<A> tick(std::set<int> down) {
        keys.down = std::move(down);
        // Cleared before the clock moves, so the count and the list describe this tick alone.
        keys.reads = 0;
        fired.clear();
        clock.advance(MusicHotkeys::kPollMs);
        return fired;
    }
};

struct Case {
    std::string name;
    // Both lists need the same length: the loop runs over ticks and uses the same index in
    // expected.
    std::vector<std::set<int>> ticks;      // keys held in each tick
    std::vector<std::vector<A>> expected;  // actions fired in each tick
};

TEST(MusicHotkeys, BindingTable) {
    // The media key and Ctrl+Alt+Space both mean playPause; when both go down in one tick the
    // action is reported once. Different actions in one tick are all reported, next before
    // volumeUp.
    const std::vector<Case> cases = {
        {"ctrl alt right skips once per press",
         {{kCtrl, kAlt, kRight}, {kCtrl, kAlt, kRight}, {}, {kCtrl, kAlt, kRight}},
         {{A::next}, {}, {}, {A::next}}},
        {"shift spoils the combination", {{kCtrl, kAlt, kShift, kRight}}, {{}}},
        {"left windows key spoils it", {{kCtrl, kAlt, kLeftWin, kRight}}, {{}}},
        {"right windows key spoils it", {{kCtrl, kAlt, kRightWin, kSpace}}, {{}}},
        {"ctrl alone is not enough", {{kCtrl, kRight}, {kAlt, kLeft}}, {{}, {}}},
        {"volume up repeats while held",
         {{kCtrl, kAlt, kUp}, {kCtrl, kAlt, kUp}, {kCtrl, kAlt, kUp}, {kCtrl, kAlt}},
         {{A::volumeUp}, {A::volumeUp}, {A::volumeUp}, {}}},
        {"volume down repeats while held",
         {{kCtrl, kAlt, kDown}, {kCtrl, kAlt, kDown}},
         {{A::volumeDown}, {A::volumeDown}}},
        {"mute and previous",
         {{kCtrl, kAlt, kM}, {kCtrl, kAlt, kM, kLeft}},
         {{A::mute}, {A::previous}}},
        {"media keys ignore modifiers",
         {{kNextTrack, kCtrl, kShift, kLeftWin}, {}, {kNextTrack}},
         {{A::next}, {}, {A::next}}},
        {"media play pause and previous",
         {{kPlayPause}, {kPrevTrack}},
         {{A::playPause}, {A::previous}}},
        {"one action fires once per tick",
         {{kPlayPause, kCtrl, kAlt, kSpace}, {kPlayPause, kCtrl, kAlt, kSpace}},
         {{A::playPause}, {}}},
        {"releasing ctrl releases the binding",
         {{kCtrl, kAlt, kRight}, {kAlt, kRight}, {kCtrl, kAlt, kRight}},
         {{A::next}, {}, {A::next}}},
        {"the media key held keeps the space press from firing it again",
         {{kPlayPause}, {kPlayPause, kCtrl, kAlt, kSpace}},
         {{A::playPause}, {A::playPause}}},
        {"two different actions in one tick",
         {{kCtrl, kAlt, kRight, kUp}},
         {{A::next, A::volumeUp}}},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.hotkeys.start();
        for (std::size_t t = 0; t < c.ticks.size(); ++t) {
            EXPECT_EQ(rig.tick(c.ticks[t]), c.expected[t]) << c.name << ", tick " << t;
            // The limit equals the number of key codes named above: 5 modifiers, 6 plain keys and
            // 3 media keys. Reading all five modifiers anew for each of the six combinations would
            // take 30 reads and break it.
            EXPECT_LE(rig.keys.reads, 14) << c.name;
        }
    }
}

TEST(MusicHotkeys, NothingPollsUntilStartedAndAfterStop) {
    Rig rig;
    EXPECT_FALSE(rig.hotkeys.isPolling());
    EXPECT_EQ(rig.tick({kNextTrack}), std::vector<A>{});
    // No action alone would not prove that polling is off; zero reads show that the keyboard was
    // not even looked at.
    EXPECT_EQ(rig.keys.reads, 0);
    rig.hotkeys.start();
    rig.hotkeys.start();  // a second start keeps the one timer
    EXPECT_EQ(rig.clock.activeTimers(), 1);
    EXPECT_EQ(rig.tick({kNextTrack}), std::vector<A>{A::next});
    rig.hotkeys.stop();
    EXPECT_FALSE(rig.hotkeys.isPolling());
    EXPECT_EQ(rig.clock.activeTimers(), 0);
    EXPECT_EQ(rig.tick({kNextTrack}), std::vector<A>{});
    EXPECT_EQ(rig.keys.reads, 0);
    // A key held across the stop counts as a new press.
    rig.hotkeys.start();
    EXPECT_EQ(rig.tick({kNextTrack}), std::vector<A>{A::next});
}

TEST(MusicHotkeys, PollsEvery120Ms) {
    Rig rig;
    rig.hotkeys.start();
    rig.keys.down = {kCtrl, kAlt, kUp};
    rig.clock.advance(119);
    EXPECT_TRUE(rig.fired.empty());
    rig.clock.advance(1);
    EXPECT_EQ(rig.fired.size(), 1u);
    // 1200 ms are ten more intervals of 120 ms, and the held volume key fires in each: 1 + 10 =
    // 11.
    rig.clock.advance(1200);
    EXPECT_EQ(rig.fired.size(), 11u);
}

TEST(MusicHotkeys, AStopFromTheCallbackEndsTheTick) {
    test::FakeClock clock;
    Keyboard keys;
    std::vector<A> fired;
    // The callback has to reach the object it is passed to, which does not exist yet, so it goes
    // through a pointer that is set before start().
    MusicHotkeys* self = nullptr;
    MusicHotkeys hotkeys(
        [&](A a) {
            fired.push_back(a);
            self->stop();
        },
        clock, keys.reader());
    self = &hotkeys;
    hotkeys.start();
    // Two actions are due in this tick, next and volumeUp. The callback stops the polling on the
    // first, so the second must not follow in the same tick.
    keys.down = {kNextTrack, kCtrl, kAlt, kUp};
    clock.advance(MusicHotkeys::kPollMs);
    EXPECT_EQ(fired, std::vector<A>{A::next});
    // Started again, the held key is a new press.
    hotkeys.start();
    clock.advance(MusicHotkeys::kPollMs);
    EXPECT_EQ(fired, (std::vector<A>{A::next, A::next}));
}

TEST(MusicHotkeys, OffWindowsNoKeyIsDown) {
    const MusicHotkeys::KeyReader reader = MusicHotkeys::systemKeyReader();
    // Without Windows the system reader answers false for each bound key, so polling there finds
    // nothing to fire.
    for (const MusicKeyBinding& b : musicKeyBindings()) EXPECT_FALSE(reader(b.vk));
}

}  // namespace
}  // namespace quillarene
