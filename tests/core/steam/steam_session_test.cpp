// The Steam side of customer sessions end to end: a fake hub and a fake cloud on loopback, the
// PC's Steam on a mapped C: drive with a registry answered through reg, and the fake clock.
#include "core/steam/steam_session.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include "core/areas/session_clock.h"
#include "core/controller/controller.h"
#include "core/steam/session_cleaner.h"
#include "core/steam/steam_link_probe.h"
#include "core/steam/steam_vault.h"
#include "core/steam/steam_vdf.h"
#include "lan/qt_print.h"
#include "support//fake_steam_pc.h"
#include "support/signin_rig.h"
#include "support/test_files.h"

namespace quillarene {
namespace {

using test::FakeSteamPc;

const QString kUsers = QStringLiteral(
    "\"users\"\n{\n\t\"76561198000000001\"\n\t{\n\t\t\"AccountName\"\t\t\"Kim_Player7\"\n"
    "\t\t\"PersonaName\"\t\t\"کیم\"\n\t\t\"MostRecent\"\t\t\"1\"\n\t}\n}\n");
const QString kCache = QStringLiteral(
    "\"ConnectCache\"\n\t\t\t\t{\n\t\t\t\t\t\"7a1\"\t\t\"0badc0ffee00ff11\"\n\t\t\t\t}");
const QString kConfig = QStringLiteral(
    "\"InstallConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n\t\t\t\"Steam\"\n"
    "\t\t\t{\n\t\t\t\t\"CurrentCellID\"\t\t\"52\"\n\t\t\t\t%1\n\t\t\t}\n\t\t}\n\t}\n}\n");

// Answers the chip's two questions as the test says, counting them.
class ScriptedProbe final : public SteamLinkProbe {
public:
    void online(QObject*, std::function<void(std::optional<bool>)> done) override {
        ++asked;
        done(onlineAnswer);
    }
    void downloads(QObject*, std::function<void(SteamDownloads)> done) override {
        done(downloadsAnswer);
    }
    std::optional<bool> onlineAnswer = true;
    SteamDownloads downloadsAnswer;
    int asked = 0;
};

struct Customer {
    QString token;
    QString id;
    QByteArray key;
    std::optional<QByteArray> blob;  // the cloud's sealed copy
};

class SteamSessions : public ::testing::Test {
protected:
    void SetUp() override {
        pc.installSteam();
        pc.tasklistVerbose =
            "\"explorer.exe\",\"5012\",\"Console\",\"1\",\"98,120 K\",\"Running\","
            "\"PC-07\\Player\",\"0:00:31\",\"Program Manager\"\r\n"
            "\"game.exe\",\"7000\",\"Console\",\"1\",\"1,200 K\",\"Running\",\"PC-07\\Player\","
            "\"0:12:00\",\"Game, \"\"The\"\" Title\"\r\n";
        customers = {{"acc-1", QString(32, 'a'), QByteArray(32, 'A'), {}},
                     {"acc-2", QString(32, 'b'), QByteArray(32, 'B'), {}}};
        rig.adjustConfig = [](AgentConfig& c) { c.cleanOnLock = true; };
        rig.adjustDeps = [this](ControllerDeps& d) {
            d.runner = &pc.runner;
            d.starter = &pc.starter;
            d.steam.files = pc.files;
            d.steam.protection = &pc.protection;
            d.steam.probe = &probe;
            d.steam.images = &images;
            d.steam.ownPid = 4200;
            d.steam.agentDir = QStringLiteral("C:\\Program Files\\Quillarene");
        };
        rig.cloud.handler =
            [this](const test::CloudRequest& r) -> std::optional<test::CloudAnswer> {
            Customer* c = nullptr;
            for (Customer& each : customers)
                if (r.header("authorization") == "Bearer " + each.token.toLatin1()) c = &each;
            if (!c || !r.path.startsWith("/users/me/steam-")) return std::nullopt;
            if (r.path == "/users/me/steam-session-key" && r.method == "GET")
                return test::CloudAnswer::json(
                    200, QJsonDocument(QJsonObject{{"id", c->id},
                                                   {"key", QString::fromLatin1(c->key.toBase64())}})
                             .toJson());
            if (r.path == "/users/me/steam-vault" && r.method == "GET") {
                if (!c->blob) return test::CloudAnswer::json(404, "{}");
                return test::CloudAnswer::json(
                    200,
                    QJsonDocument(QJsonObject{{"blob", QString::fromLatin1(c->blob->toBase64())}})
                        .toJson());
            }
            if (r.path == "/users/me/steam-vault" && r.method == "PUT") {
                if (refuseUploads) return test::CloudAnswer::json(500, R"({"message":"خطا"})");
                c->blob = QByteArray::fromBase64(
                    QJsonDocument::fromJson(r.body).object().value("blob").toString().toLatin1());
                return test::CloudAnswer::json(200, "{}");
            }
            return test::CloudAnswer::json(200, "{}");
        };
        ASSERT_TRUE(rig.start());
    }

    AgentController& c() { return *rig.c(); }

    // Fast fake time may outrun the hub's pings; the link then reconnects by itself and is
    // online again once the hub sends its state.
    void backOnline() {
        if (c().isOnline()) return;
        const qsizetype hellos = rig.hub.framesOf("hello").size();
        ASSERT_TRUE(test::waitUntil(
            [&] {
                rig.clock.advance(250);
                return rig.hub.framesOf("hello").size() > hellos;
            },
            20000));
        rig.hub.sendSigned("state", {{"mode", "locked"}, {"dev", "PC-07"}});
        ASSERT_TRUE(test::waitUntil(
            [&] {
                rig.clock.advance(0);
                return c().isOnline();
            },
            10000));
    }

    void login(const Customer& who) {
        backOnline();
        const QByteArray tokens =
            QStringLiteral(R"({"accessToken":"%1","refreshToken":"r-%1"})").arg(who.token).toUtf8();
        rig.cloud.answerOnce("POST", "/auth/login", test::CloudAnswer::json(200, tokens));
        std::optional<bool> done;
        c().loginWithPassword("someone@example.com", "pw", [&](bool ok) { done = ok; });
        ASSERT_TRUE(test::waitUntil(
            [&] {
                rig.clock.advance(0);
                return done.has_value();
            },
            10000));
        ASSERT_TRUE(*done);
    }
    void hubState(const char* mode) {
        rig.hub.sendSigned("state", {{"mode", mode}, {"rem", 3600}, {"dev", "PC-07"}});
        const bool active = QLatin1String(mode) == QLatin1String("active");
        ASSERT_TRUE(test::waitUntil(
            [&] {
                rig.clock.advance(0);
                return c().session()->isActive() == active;
            },
            10000));
    }
    // Steam signed in with a remembered password, as Steam leaves its files.
    void steamSignsIn(const QString& account) {
        pc.signIn(account);
        const QByteArray token =
            *pc.protection.crypt("token-of-" + account.toUtf8(), account.toLower().toUtf8(), true);
        pc.put(
            pc.localFile(),
            QStringLiteral("\"MachineUserConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n"
                           "\t\t{\n\t\t\t\"Steam\"\n\t\t\t{\n\t\t\t\t\"ConnectCache\"\n\t\t\t\t{\n"
                           "\t\t\t\t\t\"1a2B3c\"\t\t\"%1\"\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n")
                .arg(QString::fromLatin1(token.toHex()))
                .toUtf8());
        pc.put(pc.usersFile(), kUsers.toUtf8());
        pc.put(pc.configFile(), kConfig.arg(kCache).toUtf8());
    }
    // Those the hub received, then those still waiting for the link (fast fake time may outrun
    // the hub's pings).
    QList<QJsonObject> steamEvents() const {
        QList<QJsonObject> all;
        for (const Frame& f : rig.hub.framesOf("event")) all << f.d();
        for (const QJsonObject& e : rig.c()->queuedEvents()) all << e;
        QList<QJsonObject> out;
        for (const QJsonObject& e : all) {
            const QString kind = e.value("kind").toString();
            if (!kind.startsWith("steam-")) continue;
            QJsonObject data = e.value("data").toObject();
            data.remove("at");
            data.insert("kind", kind);
            out << data;
        }
        return out;
    }
    bool hasEvent(const QString& kind) const {
        for (const QJsonObject& e : steamEvents())
            if (e.value("kind") == kind) return true;
        return false;
    }
    qint64 driveUntilEvent(const QString& kind, qint64 maxMs = 600'000) {
        return test::driveUntil(
            rig.clock, [&] { return hasEvent(kind); }, maxMs);
    }
    QStringList calls() const {
        QStringList out;
        for (const auto& call : pc.runner.calls())
            out << call.program + " " + call.arguments.join(' ');
        return out;
    }
    QString vaultFile(const Customer& who) const {
        return rig.dir.filePath("steam-vault/" + who.id + ".qsv");
    }

    FakeSteamPc pc;
    ScriptedProbe probe;
    NoProcessImagePaths images;
    QList<Customer> customers;
    bool refuseUploads = false;
    test::SigninRig rig;
};

TEST_F(SteamSessions, ASessionSavesTheSignInAndTheNextRestoresIt) {
    const Customer& kim = customers[0];
    login(kim);
    EXPECT_EQ(rig.cloud.count("GET", "/users/me/steam-session-key"), 1);
    EXPECT_EQ(rig.cloud.count("GET", "/users/me/steam-vault"), 1);
    EXPECT_TRUE(c().hasVaultKey());
    EXPECT_FALSE(c().steamRemember());  // nothing saved yet: saving starts off
    hubState("active");
    c().setSteamRemember(true);
    steamSignsIn("Kim_Player7");

    hubState("locked");
    // The customer's tokens and Steam details leave with the session.
    EXPECT_EQ(c().auth()->accessToken(), std::nullopt);
    EXPECT_FALSE(c().hasVaultKey());
    EXPECT_FALSE(c().steamRemember());
    ASSERT_GE(driveUntilEvent("steam-signout"), 0);

    EXPECT_EQ(steamEvents(),
              (QList<QJsonObject>{{{"kind", "steam-vault-save"}, {"ok", true}, {"cloud", true}},
                                  {{"kind", "steam-signout"}, {"ok", true}}}));
    // The cleaner asked Steam to stop by its full path and ended the customer's game.
    EXPECT_TRUE(calls().contains(pc.steamExe() + " -shutdown"));
    EXPECT_TRUE(calls().contains("taskkill /PID 7000 /F"));
    EXPECT_FALSE(calls().contains("taskkill /PID 5012 /F"));
    // The file and the upload are the same bytes, sealed under the customer's key.
    const QByteArray file = test::readBytes(vaultFile(kim));
    ASSERT_TRUE(kim.blob.has_value());
    EXPECT_EQ(*kim.blob, file);
    const auto sealed = SteamVault::open(kim.key, file);
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(sealed->account, "Kim_Player7");
    EXPECT_EQ(sealed->users, kUsers);
    EXPECT_EQ(sealed->cache, kCache);
    ASSERT_EQ(sealed->tokens.size(), 1);
    EXPECT_EQ(sealed->tokens.at(0).bytes, "token-of-Kim_Player7");
    // The wipe: the registry and the files no longer sign anybody in.
    EXPECT_EQ(pc.reg(FakeSteamPc::kSteamKey, "AutoLoginUser"), std::nullopt);
    EXPECT_EQ(pc.reg(FakeSteamPc::kSteamKey, "RememberPassword"), QStringLiteral("0"));
    EXPECT_FALSE(pc.exists(pc.localFile()));
    EXPECT_FALSE(pc.exists(pc.usersFile()));
    EXPECT_EQ(pc.text(pc.configFile()),
              kConfig.arg(QString()).replace("\"52\"\n\t\t\t\t\n\t\t\t}", "\"52\"\n}"));
    // For the independent opening in Python.
    const QString checkDir = qEnvironmentVariable("QUILLARENE_SESSION_VAULT_DIR");
    if (!checkDir.isEmpty()) {
        QDir().mkpath(checkDir);
        test::writeBytes(checkDir + "/key.hex", kim.key.toHex());
        test::writeBytes(checkDir + "/session.qsv", file);
    }

    // The next session of the same customer puts it all back.
    pc.runner.clearCalls();
    login(kim);
    EXPECT_TRUE(c().steamSaved());
    EXPECT_TRUE(c().steamCloudSaved());
    EXPECT_TRUE(c().steamRemember());
    hubState("active");
    ASSERT_GE(driveUntilEvent("steam-vault-restore"), 0);
    EXPECT_FALSE(c().steamRestoring());
    EXPECT_EQ(steamEvents().last(), (QJsonObject{{"kind", "steam-vault-restore"}, {"ok", true}}));
    EXPECT_EQ(pc.text(pc.localFile()), buildLocalVdf(*sealed, std::nullopt, pc.protection));
    EXPECT_EQ(pc.text(pc.usersFile()), kUsers);
    const QString config = pc.text(pc.configFile()).value_or(QString());
    EXPECT_EQ(connectCacheBlock(config), kCache);
    EXPECT_TRUE(
        calls().contains("reg add HKCU\\Software\\Valve\\Steam /v AutoLoginUser /t REG_SZ "
                         "/d Kim_Player7 /f"));
    EXPECT_TRUE(
        calls().contains("reg add HKCU\\Software\\Valve\\Steam /v RememberPassword /t "
                         "REG_DWORD /d 1 /f"));
    ASSERT_FALSE(pc.starter.calls().isEmpty());
    EXPECT_EQ(pc.starter.calls().last().program, pc.steamExe());
    EXPECT_EQ(pc.starter.calls().last().arguments, QStringList{"-silent"});
}

TEST_F(SteamSessions, WithoutSavingTheSessionEndOnlyCleansAndWipes) {
    login(customers[0]);
    hubState("active");
    steamSignsIn("Kim_Player7");
    hubState("locked");
    ASSERT_GE(driveUntilEvent("steam-signout"), 0);
    EXPECT_EQ(steamEvents(), (QList<QJsonObject>{{{"kind", "steam-signout"}, {"ok", true}}}));
    EXPECT_FALSE(QFile::exists(vaultFile(customers[0])));
    EXPECT_EQ(rig.cloud.count("PUT", "/users/me/steam-vault"), 0);
}

TEST_F(SteamSessions, ASignOutThatFindsNoSteamIsReportedToTheHub) {
    login(customers[0]);
    hubState("active");
    steamSignsIn("Kim_Player7");
    pc.files.removeAll(pc.steamExe());  // an uninstall that left Steam's keys and files
    hubState("locked");
    ASSERT_GE(driveUntilEvent("steam-signout"), 0);
    EXPECT_EQ(steamEvents(), (QList<QJsonObject>{{{"kind", "steam-signout"}, {"ok", false}}}));
    EXPECT_EQ(pc.reg(FakeSteamPc::kSteamKey, "AutoLoginUser"), QStringLiteral("Kim_Player7"));
}

TEST_F(SteamSessions, TheNextCustomersRestoreWaitsForTheLastCustomersWipe) {
    Customer& kim = customers[0];
    Customer& bob = customers[1];
    SteamSnapshot bobs;
    bobs.account = "Bob_Player2";
    bobs.users = "\"users\"\n{\n}\n";
    bobs.tokens = {{"b0b", "token-of-bob", TokenEntropy::asWritten}};
    bob.blob = *SteamVault(rig.dir.filePath("other")).seal(bob.key, bobs);

    login(kim);
    hubState("active");
    c().setSteamRemember(true);
    steamSignsIn("Kim_Player7");
    hubState("locked");
    // Kim's session end is in its grace after asking Steam to stop.
    ASSERT_TRUE(test::waitUntil([&] {
        rig.clock.advance(0);
        return calls().contains(pc.steamExe() + " -shutdown");
    }));
    login(bob);
    hubState("active");
    EXPECT_TRUE(c().steamRestoring());
    EXPECT_FALSE(calls().join('\n').contains("Bob_Player2"));

    ASSERT_GE(driveUntilEvent("steam-vault-restore"), 0);
    const QStringList all = calls();
    const qsizetype wiped =
        all.indexOf("reg delete HKCU\\Software\\Valve\\Steam /v AutoLoginUser /f");
    const qsizetype restored = all.indexOf(
        "reg add HKCU\\Software\\Valve\\Steam /v AutoLoginUser /t REG_SZ /d Bob_Player2 /f");
    ASSERT_GE(wiped, 0);
    EXPECT_GT(restored, wiped);
    // Kim's upload holds Kim's sign-in, sent with Kim's tokens; Bob's vault was not touched.
    const auto puts = rig.cloud.requestsTo("PUT", "/users/me/steam-vault");
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(puts.at(0).header("authorization"), "Bearer acc-1");
    const auto uploaded = SteamVault::open(kim.key, *kim.blob);
    ASSERT_TRUE(uploaded.has_value());
    EXPECT_EQ(uploaded->account, "Kim_Player7");
    EXPECT_EQ(pc.reg(FakeSteamPc::kSteamKey, "AutoLoginUser"), QStringLiteral("Bob_Player2"));
}

TEST_F(SteamSessions, ASessionEndWhoseProgramsNeverAnswerStillEndsAndWipes) {
    login(customers[0]);
    hubState("active");
    c().setSteamRemember(true);
    steamSignsIn("Kim_Player7");
    pc.runner.hangWhen([this](const QString& p, const QStringList&) {
        return p == pc.steamExe() || p == "tasklist";
    });
    hubState("locked");
    const qint64 took = driveUntilEvent("steam-signout", SteamSession::kEndBoundMs + 10'000);
    ASSERT_GE(took, 0);
    EXPECT_LE(took, SteamSession::kEndBoundMs);
    EXPECT_TRUE(calls().contains("reg delete HKCU\\Software\\Valve\\Steam /v AutoLoginUser /f"));
    EXPECT_EQ(pc.reg(FakeSteamPc::kSteamKey, "AutoLoginUser"), std::nullopt);
    // The status read after the wipe has its own time-out; then the queue is free again.
    EXPECT_GE(test::driveUntil(
                  rig.clock, [&] { return c().steam()->queuedWork() == 0; }, 31'000),
              0);
}

TEST_F(SteamSessions, TurningSavingOffAlwaysDeletesTheCloudCopy) {
    login(customers[0]);  // the cloud had no copy
    EXPECT_FALSE(c().steamCloudSaved());
    c().setSteamRemember(true);
    c().setSteamRemember(false);
    ASSERT_TRUE(
        test::waitUntil([&] { return rig.cloud.count("DELETE", "/users/me/steam-vault") == 1; }));
}

TEST_F(SteamSessions, ForgettingEverywhereRevokesTheKey) {
    login(customers[0]);
    c().forgetSteamEverywhere();
    ASSERT_TRUE(test::waitUntil([&] { return !c().steamNoticeText().isEmpty(); }));
    EXPECT_EQ(c().steamNoticeText(), QStringLiteral("Steam تو از همهٔ کامپیوترها فراموش شد"));
    EXPECT_EQ(rig.cloud.count("DELETE", "/users/me/steam-session-key"), 1);
    EXPECT_FALSE(c().hasVaultKey());
}

TEST_F(SteamSessions, AFailedUploadStillSavesOnThisPc) {
    refuseUploads = true;
    login(customers[0]);
    hubState("active");
    c().setSteamRemember(true);
    steamSignsIn("Kim_Player7");
    hubState("locked");
    ASSERT_GE(driveUntilEvent("steam-signout"), 0);
    EXPECT_EQ(steamEvents().first(),
              (QJsonObject{{"kind", "steam-vault-save"}, {"ok", true}, {"cloud", false}}));
    EXPECT_TRUE(QFile::exists(vaultFile(customers[0])));
}

TEST_F(SteamSessions, ASignInSealedUnderAnOldKeyIsDroppedAndSavingTurnsOff) {
    SteamSnapshot old;
    old.account = "Kim_Player7";
    old.users = kUsers;
    customers[0].blob = *SteamVault(rig.dir.filePath("other")).seal(QByteArray(32, 'Z'), old);
    login(customers[0]);
    EXPECT_TRUE(c().steamSaved());
    hubState("active");
    ASSERT_GE(test::driveUntil(rig.clock, [&] { return c().steam()->queuedWork() == 0; }), 0);
    EXPECT_FALSE(c().steamRestoring());
    EXPECT_FALSE(c().steamSaved());
    EXPECT_FALSE(c().steamCloudSaved());
    EXPECT_FALSE(c().steamRemember());
    EXPECT_FALSE(hasEvent("steam-vault-restore"));
    EXPECT_FALSE(calls().join('\n').contains("AutoLoginUser /t REG_SZ"));
}

TEST_F(SteamSessions, TheConnectWatchEndsAfterFortyFiveReads) {
    login(customers[0]);
    hubState("active");
    c().connectSteam();
    ASSERT_TRUE(test::waitUntil([&] { return !pc.starter.calls().isEmpty(); }));
    EXPECT_EQ(pc.starter.calls().last().program, pc.steamExe());
    EXPECT_TRUE(pc.starter.calls().last().arguments.isEmpty());
    auto reads = [&] { return calls().filter("ActiveProcess").size(); };
    test::driveUntil(
        rig.clock, [] { return false; }, 200'000);
    const qsizetype after = reads();
    EXPECT_GE(after, 45);
    test::driveUntil(
        rig.clock, [] { return false; }, 40'000);
    EXPECT_EQ(reads(), after);  // neither the watch nor the session refresh reads any more
    EXPECT_FALSE(c().steamBusy());
}

TEST_F(SteamSessions, TheSavingSwitchNeedsASessionKey) {
    customers[0].id = "not-a-vault-id";
    login(customers[0]);
    EXPECT_FALSE(c().hasVaultKey());
    c().setSteamRemember(true);
    EXPECT_FALSE(c().steamRemember());
}

TEST_F(SteamSessions, TheLinkCheckFollowsSteamAndStandsStillInAdminMode) {
    SteamLinkNotifier* link = c().steamLink();
    c().startSteamPolling();
    ASSERT_TRUE(test::waitUntil([&] {
        rig.clock.advance(0);
        return link->value().state == SteamLinkState::stopped;
    }));
    EXPECT_EQ(probe.asked, 0);  // no network question while Steam is not signed in
    steamSignsIn("Kim_Player7");
    probe.downloadsAnswer = {42, 2};
    rig.clock.advance(SteamSession::kPollMs);
    ASSERT_TRUE(test::waitUntil([&] {
        rig.clock.advance(0);
        return link->value().state == SteamLinkState::downloading;
    }));
    EXPECT_EQ(link->value().account, QStringLiteral("کیم"));
    EXPECT_EQ(link->value().title(), QStringLiteral("Steam: دانلود ۴۲٪"));
    probe.onlineAnswer = false;
    c().enterAdminFromHub();
    ASSERT_TRUE(c().adminMode());
    const int asked = probe.asked;
    rig.clock.advance(SteamSession::kPollMs);
    test::spinFor(100);
    EXPECT_EQ(probe.asked, asked);
    EXPECT_EQ(link->value().state, SteamLinkState::downloading);
    c().endAdminMode();
    rig.clock.advance(SteamSession::kPollMs);
    ASSERT_TRUE(test::waitUntil([&] {
        rig.clock.advance(0);
        return link->value().state == SteamLinkState::noInternet;
    }));
}

}  // namespace
}  // namespace quillarene
