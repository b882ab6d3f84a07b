// The Windows start over recorded calls: what the entry does, in which order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host_calls.h"

namespace quillarene {
namespace {

class RecordedCalls final : public WindowsHostCalls {
public:
    bool parentConsole = true;
    bool debugger = false;
    bool splashWanted = true;
    std::vector<std::string> args;
    std::vector<std::string> log;

    bool attachParentConsole() override {
        log.push_back("attachParentConsole");
        return parentConsole;
    }
    bool debuggerPresent() override { return debugger; }
    void attachDebugConsole() override { log.push_back("debugConsole"); }
    bool shouldShowSplash() override { return splashWanted; }
    void startSplash() override { log.push_back("startSplash"); }
    void closeSplash() override { log.push_back("closeSplash"); }
    void initCom() override { log.push_back("initCom"); }
    void uninitCom() override { log.push_back("uninitCom"); }
    std::vector<std::string> arguments() override { return args; }
    void followSystemTheme(std::uintptr_t window) override {
        log.push_back("theme " + std::to_string(window));
    }
};

TEST(WindowsHost, StartsInOrderAndClosesTheSplashOnTheFirstFrame) {
    RecordedCalls calls;
    calls.args = {"--shell", "\xD8\xB9\xD9\x84\xDB\x8C"};  // Persian text as UTF-8
    std::vector<std::string> seen;
    const int code = runWindowsHost(
        calls, [&](const std::vector<std::string>& args, std::function<void()> firstFrame,
                   std::function<void(std::uintptr_t)> windowCreated) {
            seen = args;
            calls.log.push_back("agent");
            windowCreated(0x1234);
            // The splash stays until the window has drawn.
            EXPECT_EQ(std::count(calls.log.begin(), calls.log.end(), "closeSplash"), 0);
            firstFrame();
            return 7;
        });
    EXPECT_EQ(code, 7);
    EXPECT_EQ(seen, calls.args);
    EXPECT_EQ(calls.log,
              (std::vector<std::string>{"attachParentConsole", "startSplash", "initCom", "agent",
                                        "theme 4660", "closeSplash", "closeSplash", "uninitCom"}));
}

TEST(WindowsHost, ConsoleAndSplashFollowTheirGates) {
    struct Case {
        bool parentConsole, debugger, splashWanted;
        bool debugConsole, splash;
    };
    const Case cases[] = {{true, true, true, false, true},
                          {false, true, false, true, false},
                          {false, false, true, false, true}};
    for (const Case& c : cases) {
        RecordedCalls calls;
        calls.parentConsole = c.parentConsole;
        calls.debugger = c.debugger;
        calls.splashWanted = c.splashWanted;
        runWindowsHost(calls, [](auto&&...) { return 0; });
        const auto has = [&](const char* what) {
            return std::find(calls.log.begin(), calls.log.end(), what) != calls.log.end();
        };
        EXPECT_EQ(has("debugConsole"), c.debugConsole);
        EXPECT_EQ(has("startSplash"), c.splash);
    }
}

TEST(WindowsHost, AnEarlyExitStillClosesTheSplashAndEndsCom) {
    RecordedCalls calls;
    const int code = runWindowsHost(calls, [](auto&&...) { return 0; });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"attachParentConsole", "startSplash", "initCom",
                                                   "closeSplash", "uninitCom"}));
}

}  // namespace
}  // namespace quillarene
