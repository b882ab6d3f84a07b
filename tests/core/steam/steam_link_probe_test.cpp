#include "core/steam/steam_link_probe.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>

#include "lan/qt_print.h"
#include "support//fake_clock.h"
#include "support/wait.h"

namespace quillarene {
namespace {

TEST(SteamDownloadsOf, CountsTheUpdatingGamesAndTakesTheFirstPercent) {
    const QJsonObject map{
        {"steam", QJsonObject{{"upd", 4},
                              {"list", QJsonArray{QJsonObject{{"s", "p"}, {"p", 10}},
                                                  QJsonObject{{"s", "u"}, {"p", 42.7}}, "odd",
                                                  QJsonObject{{"s", "u"}, {"p", 7}},
                                                  QJsonObject{{"s", "q"}, {"p", 1}}}}}}};
    EXPECT_EQ(steamDownloadsOf(map), (SteamDownloads{42, 2}));
    EXPECT_EQ(steamDownloadsOf({}), SteamDownloads{});
    EXPECT_EQ(steamDownloadsOf({{"steam", 3}}), SteamDownloads{});
    EXPECT_EQ(steamDownloadsOf({{"steam", QJsonObject{{"list", "x"}}}}), SteamDownloads{});
    const QJsonObject noPercent{
        {"steam", QJsonObject{{"list", QJsonArray{QJsonObject{{"s", "u"}}}}}}};
    EXPECT_EQ(steamDownloadsOf(noPercent), (SteamDownloads{std::nullopt, 1}));
}

quint16 closedPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

class Probe : public ::testing::Test {
protected:
    Probe() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (auto* socket = server.nextPendingConnection()) {
                ++connections;
                socket->deleteLater();
            }
        });
    }
    std::optional<bool> online(RealSteamLinkProbe& probe) {
        bool answered = false;
        std::optional<bool> got;
        probe.online(&context, [&](std::optional<bool> v) {
            answered = true;
            got = v;
        });
        EXPECT_TRUE(test::waitUntil([&] {
            clock.advance(0);
            return answered;
        }));
        return got;
    }
    SteamWebHost open() { return {"127.0.0.1", server.serverPort()}; }
    SteamWebHost refused() { return {"127.0.0.1", closedPort()}; }

    QTcpServer server;
    int connections = 0;
    test::FakeClock clock;
    QObject context;
};

TEST_F(Probe, OnlineWhenEitherHostTakesTheConnection) {
    struct Case {
        const char* name;
        QList<SteamWebHost> hosts;
        bool online;
    };
    const QList<Case> cases = {{"first", {open(), refused()}, true},
                               {"second", {refused(), open()}, true},
                               {"neither", {refused(), refused()}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RealSteamLinkProbe probe(nullptr, clock, c.hosts);
        EXPECT_EQ(online(probe), c.online);
    }
}

TEST_F(Probe, TheAnswerIsKeptForThirtySecondsOfMonotonicTime) {
    RealSteamLinkProbe probe(nullptr, clock, {open()});
    EXPECT_EQ(online(probe), true);
    ASSERT_TRUE(test::waitUntil([&] { return connections == 1; }));
    server.close();
    clock.shiftWall(-3'600'000);  // a wall clock set back changes nothing
    clock.advance(29'000);
    EXPECT_EQ(online(probe), true);
    EXPECT_EQ(connections, 1);
    clock.advance(1'000);
    EXPECT_EQ(online(probe), false);
}

TEST_F(Probe, ASecondAskWhileTheFirstRunsGetsTheStoredAnswer) {
    RealSteamLinkProbe probe(nullptr, clock, {open()});
    bool first = false;
    probe.online(&context, [&](std::optional<bool>) { first = true; });
    EXPECT_EQ(online(probe), std::nullopt);  // nothing yet
    EXPECT_TRUE(test::waitUntil([&] { return first; }));
}

}  // namespace
}  // namespace quillarene
