/*
 * Checks that AgentMusic closes its panel on a session change once the session callback answers
 * false, and that the Jamendo key is not requested again while a load runs or after one succeeds.
 */
#include "music/agent_music.h"

#include <gtest/gtest.h>

#include "base/preferences.h"

namespace quillarene {
namespace {

TEST(AgentMusic, LeavingTheSessionClosesThePanel) {
    MemoryPreferences prefs;
    bool session = true;
    AgentMusic music(true, prefs, [&] { return session; });
    music.setPanelOpen(true);
    music.onSessionChanged();
    EXPECT_TRUE(music.panelOpen());
    session = false;
    music.onSessionChanged();
    EXPECT_FALSE(music.panelOpen());
    EXPECT_FALSE(music.isActive());
}

TEST(AgentMusic, TheJamendoKeyLoadsOnceAndAFailureAllowsARetry) {
    MemoryPreferences prefs;
    AgentMusic music(false, prefs, [] { return false; });
    int calls = 0;
    std::function<void()> fail;
    std::function<void(std::optional<QString>)> answer;
    // Keeps both callbacks without calling them, so the test decides when a load ends and the
    // second request falls while the first is still pending.
    auto getter = [&](auto done, auto failed) {
        ++calls;
        answer = done;
        fail = failed;
    };
    music.loadJamendoKey(getter);
    music.loadJamendoKey(getter);  // one runs: nothing
    EXPECT_EQ(calls, 1);
    fail();
    music.loadJamendoKey(getter);
    EXPECT_EQ(calls, 2);
    answer(QString("key-1"));
    music.loadJamendoKey(getter);  // after a success: nothing
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(music.jamendoKey(), "key-1");
}

}  // namespace
}  // namespace quillarene
