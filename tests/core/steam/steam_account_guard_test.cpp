/*
 * Exercises the guard that finds Steam through the registry, reports who is signed in, stops or
 * opens the client and wipes a saved sign-in, on a fake PC that answers the commands from its own
 * registry, files and processes. The fixture turns the guard's callbacks into plain return values
 * by driving a fake clock until they come. It makes the guard on first use, so a test prepares the
 * PC's environment, temp folder and disabled flag before its first call. Results are then checked
 * both in the PC's state and in the list of programs run.
 */
#include "core/steam/steam_account_guard.h"

#include <gtest/gtest.h>

#include "fixtures/persian_console_fixture.h"
#include "fixtures/persian_names_fixture.h"
#include "lan/qt_print.h"
#include "support/fake_clock.h"
#include "support/fake_steam_pc.h"

namespace quillarene {
namespace {

using test::FakeSteamPc;
using test::finishedWith;

class SteamGuard : public ::testing::Test {
protected:
    SteamAccountGuard& guard() {
        // Made at the first call and kept, so later changes to the registry or files are seen by
        // the same guard, while a change of the PC's folders needs guard_ to be reset.
        if (!guard_)
            guard_ = std::make_unique<SteamAccountGuard>(SteamAccountGuard::Deps{
                pc.runner, pc.starter, clock, pc.files, pc.protection, disabled});
        return *guard_;
    }
    std::optional<QString> steamDir() {
        // Two levels, because no folder is a valid answer and must differ from a callback that has
        // not come yet.
        std::optional<std::optional<QString>> got;
        guard().steamDir(&context, [&](std::optional<QString> d) { got = d; });
        EXPECT_GE(test::driveUntil(clock, [&] { return got.has_value(); }), 0);
        return got.value_or(std::nullopt);
    }
    SteamWipeReport wipe() {
        std::optional<SteamWipeReport> got;
        guard().wipe(&context, [&](SteamWipeReport r) { got = r; });
        EXPECT_GE(test::driveUntil(clock, [&] { return got.has_value(); }), 0);
        // Without a callback this returns a default report; the expectation on the clock above is
        // what marks the test as failed.
        return got.value_or(SteamWipeReport{});
    }
    SteamStatus status() {
        std::optional<SteamStatus> got;
        guard().status(&context, [&](SteamStatus s) { got = s; });
        EXPECT_GE(test::driveUntil(clock, [&] { return got.has_value(); }), 0);
        return got.value_or(SteamStatus{});
    }
    // One string per run, program and arguments joined by spaces, for use with filter and
    // contains. Programs opened through the starter are not in it.
    QStringList programs() const {
        QStringList out;
        for (const auto& c : pc.runner.calls()) out << c.program + " " + c.arguments.join(' ');
        return out;
    }

    FakeSteamPc pc;
    test::FakeClock clock;
    QObject context;
    bool disabled = false;
    // Declared last and so destroyed first, before the fake PC and the clock it was made from.
    std::unique_ptr<SteamAccountGuard> guard_;
};

TEST(RegValueIn, FindsTheValueLineWhateverItsCaseAndTrimsIt) {
    const QString out = QStringLiteral(
        "\r\nHKEY_CURRENT_USER\\Software\\Valve\\Steam\r\n    autologinuser    REG_SZ    "
        "Kim_Player7   \r\n\r\n");
    EXPECT_EQ(regValueIn(out, "AutoLoginUser"), QStringLiteral("Kim_Player7"));
    // The name must match whole: AutoLogin is merely the start of the name that is there.
    EXPECT_EQ(regValueIn(out, "AutoLogin"), std::nullopt);
    EXPECT_EQ(regValueIn("    a.b    REG_SZ    x\r\n", "a.b"), QStringLiteral("x"));
    EXPECT_EQ(regValueIn("    axb    REG_SZ    x\r\n", "a.b"), std::nullopt);  // taken literally
    // A value with no text counts as not set, so callers need not tell an empty string from a
    // missing value.
    EXPECT_EQ(regValueIn("    Empty    REG_SZ    \r\n", "Empty"), std::nullopt);
}

TEST(RegNumber, ReadsDwordsAsRegPrintsThemAndDecimals) {
    // The prefix is accepted in either case and makes the digits hexadecimal; without it they are
    // decimal, and other text gives nullopt.
    EXPECT_EQ(regNumber("0x1"), 1);
    EXPECT_EQ(regNumber("0X00000000"), 0);
    EXPECT_EQ(regNumber("0x1a2b"), 0x1a2b);
    EXPECT_EQ(regNumber("12"), 12);
    EXPECT_EQ(regNumber("zz"), std::nullopt);
}

TEST(MostRecentSteamUser, PicksTheMostRecentBlockElseTheLast) {
    // Three blocks that differ in one point each: the first has a persona name but no mark, the
    // second is marked and spells its persona key in lower case, the third has just an account
    // name.
    const QString three = QStringLiteral(
        "\"users\"\n{\n\t\"76561198000000001\"\n\t{\n\t\t\"AccountName\"\t\t\"one\"\n\t\t"
        "\"PersonaName\"\t\t\"First\"\n\t}\n\t\"76561198000000002\"\n\t{\n\t\t\"AccountName\"\t\t"
        "\"two\"\n\t\t\"personaname\"\t\t\"کیمیا\"\n\t\t\"MostRecent\"\t\t\"1\"\n\t}\n\t"
        "\"76561198000000003\"\n\t{\n\t\t\"AccountName\"\t\t\"three\"\n\t}\n}\n");
    // The persona name wins over the account name "two", and its key is found whatever its case.
    EXPECT_EQ(mostRecentSteamUser(three), QStringLiteral("کیمیا"));
    QString noRecent = three;
    // A mark of 0 is no mark, so the choice falls to the last block, which has no persona name to
    // show.
    noRecent.replace("\"MostRecent\"\t\t\"1\"", "\"MostRecent\"\t\t\"0\"");
    EXPECT_EQ(mostRecentSteamUser(noRecent), QStringLiteral("three"));  // account name
    EXPECT_EQ(mostRecentSteamUser("\"users\" { }"), std::nullopt);
}

TEST_F(SteamGuard, TheSteamFolderComesFromTheMachineFirstAndOnlyWhereSteamExeIs) {
    // Only the user's value, written with forward slashes.
    pc.put(pc.steamExe(), "MZ");
    pc.setReg(FakeSteamPc::kSteamKey, "SteamPath", "REG_SZ", "C:/Program Files (x86)/Steam");
    // The forward slashes of the registry value come back as backslashes.
    EXPECT_EQ(steamDir(), FakeSteamPc::kSteamDir);

    // A user-written path to a folder of the customer's loses to the machine's install path.
    pc.put("C:\\Users\\Player\\evil\\steam.exe", "MZ");
    pc.setReg(FakeSteamPc::kSteamKey, "SteamPath", "REG_SZ", "C:\\Users\\Player\\evil");
    pc.setReg("HKLM\\SOFTWARE\\Valve\\Steam", "InstallPath", "REG_SZ", FakeSteamPc::kSteamDir);
    EXPECT_EQ(steamDir(), FakeSteamPc::kSteamDir);

    // A machine path without steam.exe is passed over.
    pc.setReg("HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam", "InstallPath", "REG_SZ", "C:\\Nothing");
    EXPECT_EQ(steamDir(), FakeSteamPc::kSteamDir);
    // Skips the reads of the first two look-ups: the first went through both machine keys to the
    // user's key, three reads, and the second stopped at the second machine key, two reads. The
    // third tries the WOW6432Node key, finds no steam.exe there and stops at the next, so the
    // user's key is not read.
    const QStringList reads = programs().filter("reg query").mid(5);
    EXPECT_EQ(reads,
              (QStringList{"reg query HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam /v InstallPath",
                           "reg query HKLM\\SOFTWARE\\Valve\\Steam /v InstallPath"}));
}

TEST_F(SteamGuard, NoSteamExeAnywhereIsNoFolder) {
    pc.setReg(FakeSteamPc::kSteamKey, "SteamPath", "REG_SZ", "C:\\Steam");
    EXPECT_EQ(steamDir(), std::nullopt);
    // With no folder found a wipe is reported as skipped.
    EXPECT_TRUE(wipe().skipped);
}

TEST_F(SteamGuard, AWipeStopsSteamClearsTheRegistryAndTheFiles) {
    pc.installSteam();
    pc.signIn("Kim_Player7");
    pc.put(pc.localFile(), "local");
    pc.put(FakeSteamPc::kLocalAppData + "\\Steam\\htmlcache\\Cache\\data_0", "x");
    pc.put(pc.usersFile(), "users");
    // ConnectCache stands between two other settings, so the test shows that its block can be cut
    // out without harm to its neighbours.
    pc.put(pc.configFile(),
           "\"InstallConfigStore\"\n{\n\t\"A\"\t\"1\"\n\t\"ConnectCache\"\n\t{\n\t\t\"k\"\t\"00\"\n"
           "\t}\n\t\"B\"\t\"2\"\n}\n");
    const SteamWipeReport report = wipe();
    EXPECT_TRUE(report.ok()) << report.errors.join("; ").toStdString();
    EXPECT_FALSE(pc.steamRunning);
    // The name is deleted, while RememberPassword stays as a value and is set to 0.
    EXPECT_EQ(pc.reg(FakeSteamPc::kSteamKey, "AutoLoginUser"), std::nullopt);
    EXPECT_EQ(pc.reg(FakeSteamPc::kSteamKey, "RememberPassword"), QStringLiteral("0"));
    EXPECT_FALSE(pc.exists(pc.localFile()));
    EXPECT_FALSE(pc.exists(FakeSteamPc::kLocalAppData + "\\Steam\\htmlcache"));
    EXPECT_FALSE(pc.exists(pc.usersFile()));
    // The whitespace after the block's closing brace goes with it, which is why B loses its tab.
    // The line break after A stays.
    EXPECT_EQ(pc.text(pc.configFile()),
              "\"InstallConfigStore\"\n{\n\t\"A\"\t\"1\"\n\"B\"\t\"2\"\n}\n");
    // Steam is run by its full path, never by a bare name.
    EXPECT_TRUE(programs().contains(pc.steamExe() + " -shutdown"));
    EXPECT_FALSE(programs().contains("steam.exe -shutdown"));
}

TEST_F(SteamGuard, AWipeWithoutLocalAppDataStillClearsSteamsOwnFiles) {
    pc.installSteam();
    // Replaces the whole environment, so LOCALAPPDATA is gone. It has to come before wipe, which
    // makes the guard.
    pc.files.setEnvironment(QHash<QString, QString>{{"USERNAME", "Player"}});
    pc.put(pc.localFile(), "local");
    pc.put(pc.usersFile(), "users");
    pc.put(pc.configFile(), "\"A\"\n{\n\t\"ConnectCache\"\n\t{\n\t}\n}\n");
    // The file that cannot be located is passed over and not reported as an error.
    EXPECT_TRUE(wipe().ok());
    EXPECT_TRUE(pc.exists(pc.localFile()));  // not known without the variable
    EXPECT_FALSE(pc.exists(pc.usersFile()));
    EXPECT_EQ(pc.text(pc.configFile()), "\"A\"\n{\n}\n");
}

TEST_F(SteamGuard, AWipeOfAPcWithoutASavedAccountIsStillOk) {
    pc.installSteam();
    EXPECT_TRUE(wipe().ok());  // the delete of an absent value is no error
}

TEST_F(SteamGuard, AWipeWhoseRegistryStepsFailSaysSo) {
    struct Case {
        const char* name;
        std::function<void(FakeSteamPc&)> breakIt;
        QString line;
    };
    // The first case has the write itself fail with an exit code. In the second the delete leaves
    // the value behind, which shows up because the guard reads it again afterwards.
    const QList<Case> cases = {
        {"RememberPassword refused", [](FakeSteamPc& p) { p.failingAdds << "RememberPassword"; },
         "registry: RememberPassword: exit code 1"},
        {"AutoLoginUser stays", [](FakeSteamPc& p) { p.deleteLeavesValue = true; },
         "registry: AutoLoginUser still set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new PC for each case, so that one case's broken step does not carry over into the
        // next.
        test::FakeSteamPc fresh;
        QObject ctx;
        fresh.installSteam();
        // The value must be there at the start, or there would be nothing to find still set.
        fresh.setReg(FakeSteamPc::kSteamKey, "AutoLoginUser", "REG_SZ", "Kim_Player7");
        c.breakIt(fresh);
        SteamAccountGuard g({fresh.runner, fresh.starter, clock, fresh.files, fresh.protection});
        std::optional<SteamWipeReport> got;
        g.wipe(&ctx, [&](SteamWipeReport r) { got = r; });
        // Asserted, since got is dereferenced below.
        ASSERT_GE(test::driveUntil(clock, [&] { return got.has_value(); }), 0);
        EXPECT_FALSE(got->ok());
        EXPECT_TRUE(got->errors.contains(c.line)) << got->errors.join("; ").toStdString();
    }
}

TEST_F(SteamGuard, StopSteamEndsAClientThatNeverStops) {
    pc.installSteam();
    pc.steamRunning = true;
    pc.ignoresShutdown = true;
    bool stopped = false;
    guard().stopSteam(&context, [&] { stopped = true; });
    const qint64 took = test::driveUntil(clock, [&] { return stopped; });
    // The client gets at least 12 seconds on the fake clock to leave by itself before it is ended
    // by force.
    EXPECT_GE(took, 12'000);
    // The web helper is ended by its own image name, after the client.
    EXPECT_EQ(programs().filter("taskkill"),
              (QStringList{"taskkill /IM steam.exe /F", "taskkill /IM steamwebhelper.exe /F"}));
}

TEST_F(SteamGuard, EveryRunHasItsTimeOut) {
    pc.installSteam();
    pc.signIn("Kim_Player7");
    wipe();
    for (const auto& call : pc.runner.calls()) {
        // Ending a process has the shorter limit; registry, tasklist and Steam's own runs share
        // the longer one.
        const int expected = call.program == "taskkill" ? 15'000 : 30'000;
        EXPECT_EQ(call.timeoutMs, expected) << call.program.toStdString();
    }
}

TEST_F(SteamGuard, ARunThatNeverAnswersEndsAtItsTimeOut) {
    pc.installSteam();
    pc.runner.hangWhen([](const QString& p, const QStringList&) { return p == "tasklist"; });
    std::optional<bool> running;
    guard().isSteamRunning(&context, [&](bool r) { running = r; });
    const qint64 took = test::driveUntil(clock, [&] { return running.has_value(); });
    // A list that never came is taken as Steam not running, so the caller goes on and does not
    // wait for ever.
    EXPECT_EQ(running, false);
    EXPECT_GE(took, 30'000);
    // The upper bound leaves 200 ms for the clock's steps and no room for a second try.
    EXPECT_LE(took, 30'200);
}

TEST_F(SteamGuard, TheStatusReadsTheActiveUserAndTheAccount) {
    pc.installSteam();
    // Installed but with nobody signed in: no account and no auto-login.
    EXPECT_EQ(status(), (SteamStatus{true, false, false, std::nullopt, false}));
    struct Case {
        QString active;
        bool signedIn;
    };
    // Zero means nobody is signed in, in the long form or the short one; 0x1a2b stands for a
    // signed-in user.
    for (const Case& c : QList<Case>{{"0x00000000", false}, {"0x1a2b", true}, {"0", false}}) {
        pc.signIn("Kim_Player7");
        // Written after signIn, so that this is the value the status reads.
        pc.setReg(FakeSteamPc::kActiveKey, "ActiveUser", "REG_DWORD", c.active);
        const SteamStatus s = status();
        EXPECT_EQ(s.signedIn, c.signedIn) << c.active.toStdString();
        // Without a users file the account is the auto-login name.
        EXPECT_EQ(s.account, c.signedIn ? std::optional<QString>("Kim_Player7") : std::nullopt);
        EXPECT_TRUE(s.autoLogin);
    }
}

TEST_F(SteamGuard, OnAPersianWindowsAPersianAccountAndFolderReadBack) {
    // reg writes the console's code page 720 there, not the ANSI 1256.
    pc.runner.setPersianConsole(true);
    const QString user = QString::fromStdU16String(std::u16string(fixtures::kPersianUser));
    const QString folder =
        "C:\\" + QString::fromStdU16String(std::u16string(fixtures::kPersianFolder)) + "\\Steam";
    pc.put(folder + "\\steam.exe", "MZ");
    pc.setReg(FakeSteamPc::kSteamKey, "SteamPath", "REG_SZ", folder);
    // These letters exist in the console's code page, so the folder comes through a plain reg
    // query unharmed.
    EXPECT_EQ(steamDir(), folder);
    pc.signIn(user);
    EXPECT_EQ(status().account, user);
}

TEST_F(SteamGuard, AFolderWithLettersTheConsoleLosesIsReadFromAnExport) {
    // reg query would print each of پ چ ژ گ ک ی as "?": the folder would not be found.
    pc.runner.setPersianConsole(true);
    const QString folder = "D:\\" +
                           QString::fromStdU16String(std::u16string(fixtures::kPersianGameFolder)) +
                           "\\Steam";
    // The folder is on another drive, which the fake PC has to know before files can be put there.
    pc.files.mapDrive(u'D', pc.root.path() + "/D");
    pc.put(folder + "\\steam.exe", "MZ");
    pc.setReg(FakeSteamPc::kSteamKey, "SteamPath", "REG_SZ", folder);
    pc.setReg(FakeSteamPc::kSteamKey, "AutoLoginUser", "REG_SZ", "kim_player7");
    pc.setReg(FakeSteamPc::kActiveKey, "ActiveUser", "REG_DWORD", "0x0");
    // Without a temp folder there is nowhere to write an export, so the guard relies on the query
    // and gets question marks in the path.
    EXPECT_EQ(steamDir(), std::nullopt);
    EXPECT_TRUE(pc.exportedTo.isEmpty());

    pc.giveTempFolder();
    guard_.reset();  // a guard takes the PC's folders as it is made
    // Forgets the runs of the failed look-up, so that the list below holds those of the second one
    // alone.
    pc.runner.clearCalls();
    EXPECT_EQ(steamDir(), folder);
    // The machine's keys first, then the user's; a key the export does not find is listed, as
    // only the listing tells it is not there; the export's file is gone once read.
    QStringList asked;
    // Keeps the verb and the key, and leaves out the export's file name and the query's value
    // name.
    for (const auto& c : pc.runner.callsTo("reg")) asked << c.arguments.mid(0, 2).join(' ');
    EXPECT_EQ(asked, (QStringList{"export HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam",
                                  "query HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam",
                                  "export HKLM\\SOFTWARE\\Valve\\Steam",
                                  "query HKLM\\SOFTWARE\\Valve\\Steam",
                                  "export HKCU\\Software\\Valve\\Steam"}));
    // Neither machine key exists on this PC, so their exports wrote nothing and the user's key
    // gave the one file.
    ASSERT_EQ(pc.exportedTo.size(), 1);
    EXPECT_TRUE(pc.exportedTo[0].startsWith(FakeSteamPc::kTemp + "\\"));
    EXPECT_FALSE(pc.exists(pc.exportedTo[0]));
}

TEST_F(SteamGuard, ATempThatNamesAFileStillFindsSteamAndSignsItOut) {
    pc.installSteam();
    pc.signIn("Kim_Player7");
    pc.put(pc.usersFile(), "users");
    // Comes before wipe, as the guard takes the temp folder when it is made.
    pc.giveTempThatIsAFile();
    const SteamWipeReport report = wipe();
    EXPECT_FALSE(report.skipped);
    EXPECT_TRUE(report.ok()) << report.errors.join("; ").toStdString();
    EXPECT_EQ(pc.reg(FakeSteamPc::kSteamKey, "AutoLoginUser"), std::nullopt);
    EXPECT_EQ(pc.reg(FakeSteamPc::kSteamKey, "RememberPassword"), QStringLiteral("0"));
    EXPECT_FALSE(pc.exists(pc.usersFile()));
    // The export could not write its file; the listing found the folder.
    EXPECT_FALSE(
        programs().filter("reg export HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam").isEmpty());
    EXPECT_TRUE(
        programs().contains("reg query HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam /v InstallPath"));
}

TEST_F(SteamGuard, OpeningSteamStartsItByItsFullPath) {
    // Run while Steam is not installed: openSteam answers with a message for the user, and with
    // nullopt once the start has worked.
    EXPECT_EQ(
        [&] {
            std::optional<std::optional<QString>> got;
            guard().openSteam({}, &context, [&](std::optional<QString> e) { got = e; });
            test::driveUntil(clock, [&] { return got.has_value(); });
            return got.value_or(std::nullopt);
        }(),
        QStringLiteral("Steam روی این کامپیوتر نصب نیست"));
    // The guard from the failed attempt is used again and now finds Steam, so a missing folder is
    // not remembered.
    pc.installSteam();
    std::optional<std::optional<QString>> got;
    guard().openSteam({"-silent"}, &context, [&](std::optional<QString> e) { got = e; });
    ASSERT_GE(test::driveUntil(clock, [&] { return got.has_value(); }), 0);
    EXPECT_EQ(*got, std::nullopt);
    // One call in total, so the attempt without Steam started nothing.
    ASSERT_EQ(pc.starter.calls().size(), 1);
    EXPECT_EQ(pc.starter.calls().at(0).program, pc.steamExe());
    EXPECT_EQ(pc.starter.calls().at(0).arguments, QStringList{"-silent"});
}

TEST_F(SteamGuard, ADisabledGuardDoesNothing) {
    disabled = true;
    pc.installSteam();
    // Steam is installed here, so skipped comes from the flag and not from a missing folder.
    EXPECT_TRUE(wipe().skipped);
    // Not even a registry read or a process list is run.
    EXPECT_TRUE(pc.runner.calls().isEmpty());
}

}  // namespace
}  // namespace quillarene
