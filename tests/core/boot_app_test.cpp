#include "features/shell/boot_app.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "support/fake_clock.h"

namespace quillarene {
namespace {

// A builder whose steps the test drives by hand.
struct ScriptedBuilder {
    BootApp::Progress progress;
    std::function<void(BootApp::Outcome)> done;
    int runs = 0;

    BootApp::Builder builder() {
        return [this](BootApp::Progress p, std::function<void(BootApp::Outcome)> d) {
            ++runs;
            progress = std::move(p);
            done = std::move(d);
        };
    }
};

class BootAppTest : public ::testing::Test {
protected:
    test::FakeClock clock;
    ScriptedBuilder script;
    BootApp boot{script.builder(), 900, clock};
};

TEST_F(BootAppTest, StartsWithThePreparingStatusAndASliver) {
    boot.run();
    EXPECT_EQ(boot.status(), "در حال آماده‌سازی…");
    EXPECT_DOUBLE_EQ(boot.progress(), 0.04);
    EXPECT_FALSE(boot.loaded());
    EXPECT_EQ(script.runs, 1);
}

TEST_F(BootAppTest, ProgressNeverGoesBackAndIsClamped) {
    boot.run();
    script.progress("a", 0.45);
    script.progress("b", 0.15);
    EXPECT_EQ(boot.status(), "b");
    EXPECT_DOUBLE_EQ(boot.progress(), 0.45);
    script.progress("c", 7.0);
    EXPECT_DOUBLE_EQ(boot.progress(), 1.0);
    script.progress("d", -3.0);
    EXPECT_DOUBLE_EQ(boot.progress(), 1.0);
}

TEST_F(BootAppTest, AFastLoaderStillShowsTheBootScreenForTheMinimumTime) {
    boot.run();
    clock.advance(100);
    script.done(std::make_unique<QObject>());
    EXPECT_FALSE(boot.loaded());
    clock.advance(799);
    EXPECT_FALSE(boot.loaded());
    clock.advance(1);
    EXPECT_TRUE(boot.loaded());
    EXPECT_DOUBLE_EQ(boot.progress(), 1.0);
}

TEST_F(BootAppTest, ASlowLoaderShowsTheShellAtOnce) {
    boot.run();
    clock.advance(3000);
    script.done(std::make_unique<QObject>());
    EXPECT_TRUE(boot.loaded());
    EXPECT_NE(boot.shell(), nullptr);
}

TEST_F(BootAppTest, AFailureOffersARetryThatStartsAgainFromTheBeginning) {
    boot.run();
    script.progress("x", 0.8);
    script.done(QStringLiteral("disk on fire"));
    EXPECT_TRUE(boot.failed());
    EXPECT_EQ(
        boot.errorText(),
        "راه‌اندازی انجام نشد. اگر تکرار شد با مدیر سالن "
        "تماس "
        "بگیر.");
    EXPECT_EQ(boot.error(), "disk on fire");  // kept for diagnosis, never shown

    auto staleDone = script.done;
    auto staleProgress = script.progress;
    boot.run();
    EXPECT_EQ(script.runs, 2);
    EXPECT_FALSE(boot.failed());
    EXPECT_DOUBLE_EQ(boot.progress(), 0.04);
    EXPECT_EQ(boot.status(), "در حال آماده‌سازی…");

    // The failed run's late reports change nothing.
    staleProgress("old", 0.9);
    staleDone(std::make_unique<QObject>());
    clock.advance(2000);
    EXPECT_DOUBLE_EQ(boot.progress(), 0.04);
    EXPECT_FALSE(boot.loaded());

    script.done(std::make_unique<QObject>());
    EXPECT_TRUE(boot.loaded());
}

TEST_F(BootAppTest, AMissingShellCountsAsAFailure) {
    boot.run();
    script.done(std::unique_ptr<QObject>());
    EXPECT_TRUE(boot.failed());
}

TEST(BootAppLifetime, AnAnswerAfterTheScreenIsGoneDoesNothing) {
    test::FakeClock clock;
    ScriptedBuilder script;
    auto boot = std::make_unique<BootApp>(script.builder(), 900, clock);
    boot->run();
    boot.reset();
    script.progress("late", 0.5);
    script.done(std::make_unique<QObject>());
    clock.advance(1000);
    SUCCEED();
}

}  // namespace
}  // namespace quillarene
