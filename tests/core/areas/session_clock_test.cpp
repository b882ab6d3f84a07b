// The session clock over whatever numbers a hub state can carry: a countdown, a live balance
// and a played time that stop at the ends of their range instead of wrapping around.
#include "core/areas/session_clock.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTemporaryDir>
#include <limits>

#include "core/runtime/config.h"
#include "support/fake_clock.h"

namespace quillarene {
namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();

TEST(SessionClockExtremes, NumbersAtTheEndsOfTheRangeSaturate) {
    struct Row {
        const char* state;
        qint64 elapsedMs;
        std::optional<qint64> remaining;
        qint64 played;
        std::optional<qint64> balance;
        bool timeUp;
    };
    const Row rows[] = {
        // An ordinary session: 10000 - round(45 x 12000 / 3600).
        {R"({"mode":"active","rem":100,"bal":10000,"rate":12000,"played":30})", 45'000, 55, 75,
         9850, false},
        // A rate whose product with the elapsed seconds leaves the 64-bit range.
        {R"({"mode":"active","rem":600,"bal":1000000000,"rate":4e18})", 3000, 597, 3, 0, false},
        {R"({"mode":"active","rem":600,"bal":1e15,"rate":9.2e18})", 3000, 597, 3, 0, false},
        // A negative rate pays the customer; the balance stops at the top of the range.
        {R"({"mode":"active","rem":600,"bal":9.22e18,"rate":-9.2e18})", 3000, 597, 3, kMax, false},
        {R"({"mode":"active","rem":600,"bal":1000,"rate":-3.6e18})", 3000, 597, 3,
         1000 + 3'000'000'000'000'000, false},
        // Time left far below or above anything representable.
        {R"({"mode":"active","rem":-1e19})", 3000, 0, 3, std::nullopt, true},
        {R"({"mode":"active","rem":1e19})", 3000, kMax - 3, 3, std::nullopt, false},
        {R"({"mode":"active","rem":600,"played":1e19})", 3000, 597, kMax, std::nullopt, false},
        {R"({"mode":"active","rem":600,"bal":-1e19,"rate":-1e19})", 3000, 597, 3, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        test::FakeClock clock;
        QTemporaryDir dir;
        const AgentConfig config(QStringLiteral("ab").repeated(16), QStringLiteral("PC-1"));
        SessionClock session(clock, config, [&] { return dir.filePath("state.json"); });
        const auto state = AgentState::fromJson(QJsonDocument::fromJson(row.state).object());
        ASSERT_TRUE(state);
        session.takeState(*state);
        clock.advance(row.elapsedMs);
        EXPECT_EQ(session.remainingSeconds(), row.remaining);
        EXPECT_EQ(session.playedSeconds(), row.played);
        EXPECT_EQ(session.balance(), row.balance);
        EXPECT_EQ(session.isTimeUp(), row.timeUp);
    }
}

}  // namespace
}  // namespace quillarene
