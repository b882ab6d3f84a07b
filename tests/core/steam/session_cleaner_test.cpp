/*
 * Exercises the cleaner that picks one user's processes out of a tasklist listing and ends them,
 * on a fake PC and clock, with lookup tables standing in for what Windows knows about paths and
 * owners. Parsing is tested on its own first. The rest goes through a fixture whose make builds a
 * cleaner and whose clean drives the clock until the callback comes. Tests of selection feed
 * parsed rows to choose, while tests of a whole clean then read the recorded runs, where order,
 * arguments and time-outs count.
 */
#include "core/steam/session_cleaner.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QHash>

#include "core/steam/steam_account_guard.h"
#include "fixtures/persian_console_fixture.h"
#include "fixtures/persian_names_fixture.h"
#include "lan/qt_print.h"
#include "support/fake_clock.h"
#include "support/fake_steam_pc.h"
#include "support/test_files.h"

namespace quillarene {
namespace {

using test::FakeSteamPc;
using test::finishedWith;

// tasklist /V /FO CSV /NH in the form Windows writes it, with window titles holding commas
// and doubled quotes.
QByteArray recorded(const QString& name) {
    // The macro must expand to a string literal, since it is joined to the folder at compile time.
    return test::readBytes(
        QStringLiteral(QUILLARENE_TEST_SOURCE_DIR "/core/steam/fixtures/tasklist/") + name);
}

class TableImages final : public ProcessImagePaths {
public:
    std::optional<QString> imagePath(qint64 pid) const override {
        const auto it = paths.find(pid);
        // A process id missing from the table is how a test says that the path cannot be read.
        if (it == paths.end()) return std::nullopt;
        return *it;
    }
    QHash<qint64, QString> paths;
};

// The owners Windows tells, by process id.
class TableOwners final : public ProcessOwners {
public:
    std::optional<QString> owner(qint64 pid) const override {
        const auto it = owners.find(pid);
        // No entry means Windows does not tell the owner, and the cleaner then falls back to
        // tasklist's user column.
        if (it == owners.end()) return std::nullopt;
        return *it;
    }
    QHash<qint64, QString> owners;
};

// Keeps the order of the rows, so a comparison of ids also checks that choose leaves the listing's
// order alone.
QList<qint64> pidsOf(const QList<ProcInfo>& rows) {
    QList<qint64> out;
    for (const ProcInfo& r : rows) out << r.pid;
    return out;
}

TEST(TasklistFields, QuotedFieldsKeepCommasAndDoubledQuotes) {
    // A comma inside quotes stays in its field and a doubled quote becomes one, so this line gives
    // four fields, the last of them unquoted.
    EXPECT_EQ(tasklistFields(R"("a","b,c","say ""hi""",d)"),
              (QStringList{"a", "b,c", "say \"hi\"", "d"}));
    // An empty line has no fields rather than one empty field, while a trailing comma does open an
    // empty last field.
    EXPECT_EQ(tasklistFields(""), QStringList{});
    EXPECT_EQ(tasklistFields("x,"), (QStringList{"x", ""}));
}

TEST(ParseTasklist, ReadsTheRecordedListWithoutShiftingTheUserColumn) {
    const QList<ProcInfo> rows = parseTasklist(QString::fromUtf8(recorded("player.csv")));
    // Asserted, because the at() calls below would be out of range on a shorter list.
    ASSERT_EQ(rows.size(), 14);
    EXPECT_EQ(rows.at(0), (ProcInfo{"System Idle Process", 0, "NT AUTHORITY\\SYSTEM"}));
    EXPECT_EQ(rows.at(4), (ProcInfo{"chrome.exe", 6300, "PC-07\\player"}));
    EXPECT_EQ(rows.at(6), (ProcInfo{"game.exe", 7000, "PC-07\\Player"}));
    // Both lines are dropped: the first ends before the user column, and the second has its seven
    // fields but a process id that is not a number.
    EXPECT_EQ(parseTasklist("\"short\",\"1\"\r\n\"x\",\"nan\",\"a\",\"b\",\"c\",\"d\",\"e\"\r\n"),
              QList<ProcInfo>{});
}

class Cleaner : public ::testing::Test {
protected:
    // The lookup captures the fixture, so a cleaner must not outlive it. Without Steam the lookup
    // answers nullopt, still through the callback.
    SessionCleaner make(std::optional<QString> user, bool withSteam = true) {
        SessionCleaner::SteamExeLookup lookup;
        if (withSteam)
            lookup = [this](QObject*, std::function<void(std::optional<QString>)> done) {
                done(pc.steamExe());
            };
        else
            lookup = [](QObject*, std::function<void(std::optional<QString>)> done) {
                done(std::nullopt);
            };
        // The values follow the field order of Deps. The last one lists extra names to spare, in
        // mixed case so that a row named keep.exe shows that case is ignored.
        SessionCleaner::Deps deps{pc.runner,
                                  clock,
                                  lookup,
                                  images,
                                  std::move(user),
                                  "C:\\Windows",
                                  "C:\\Program Files\\Quillarene",
                                  {"Keep.EXE"}};
        // The pointer is taken here, so a test sets owners before it calls make. Left null, the
        // user column alone decides.
        deps.owners = owners;
        return SessionCleaner(std::move(deps));
    }
    std::optional<int> clean(SessionCleaner& cleaner, qint64* tookMs = nullptr) {
        // The outer optional tells whether the callback has come, the inner one is its answer.
        // Both empty states return nullopt, so the check of the time below is what sets a missing
        // callback apart.
        std::optional<std::optional<int>> got;
        cleaner.clean(4200, &context, [&](std::optional<int> n) { got = n; });
        const qint64 took = test::driveUntil(clock, [&] { return got.has_value(); });
        EXPECT_GE(took, 0);
        if (tookMs) *tookMs = took;
        return got.value_or(std::nullopt);
    }
    QStringList killed() const {
        QStringList out;
        // Argument 1 is the process id. Refused runs are listed too, so this can be longer than
        // the count that clean reports.
        for (const auto& c : pc.runner.callsTo("taskkill")) out << c.arguments.value(1);
        return out;
    }

    FakeSteamPc pc;
    test::FakeClock clock;
    TableImages images;
    const ProcessOwners* owners = nullptr;
    QObject context;
};

TEST_F(Cleaner, AProtectedNameIsSparedOnlyWhereTheRealProgramLives) {
    images.paths = {{5012, "C:\\Windows\\explorer.exe"},
                    {5200, "\\\\?\\C:\\WINDOWS\\System32\\sihost.exe"},
                    {7100, "C:\\Users\\Player\\AppData\\Roaming\\svchost.exe"},
                    {7200, "C:\\Users\\Player\\Downloads\\quillarene_agent.exe"},
                    {4200, "C:\\Program Files\\Quillarene\\quillarene_agent.exe"}};
    const SessionCleaner cleaner = make(QStringLiteral("Player"));
    const auto chosen =
        cleaner.choose(parseTasklist(QString::fromUtf8(recorded("player.csv"))), 4200);
    // conhost's path is unreadable: its name still spares it.
    EXPECT_EQ(pidsOf(chosen), (QList<qint64>{6300, 7000, 7100, 7200, 6120}));
    // The hub's own program keeps the name rule wherever it lives.
    images.paths.insert(8000, "C:\\Program Files\\Quillarene Hub\\quillarene_hub.exe");
    EXPECT_TRUE(cleaner.choose({{"quillarene_hub.exe", 8000, "PC-07\\Player"}}, 4200).isEmpty());
}

TEST_F(Cleaner, ThePidsOfTheAgentAndTheSystemAreNeverEnded) {
    const SessionCleaner cleaner = make(QStringLiteral("player"));
    // Each row but one has its own reason to be spared: the agent's own id, the ids 0 and 4, the
    // extra name, the two product names in either case, and an account that merely ends in
    // "player". Row 70 is left, which also shows that a user without a PC name in front matches.
    const QList<ProcInfo> rows = {{"anything.exe", 4200, "PC\\player"},
                                  {"idle.exe", 0, "PC\\player"},
                                  {"four.exe", 4, "PC\\player"},
                                  {"keep.exe", 50, "PC\\player"},
                                  {"QUILLARENE_AGENT.EXE", 60, "PC\\player"},
                                  {"quillarene_hub.exe", 65, "PC\\player"},
                                  {"mine.exe", 70, "player"},
                                  {"theirs.exe", 80, "PC\\otherplayer"}};
    EXPECT_EQ(pidsOf(cleaner.choose(rows, 4200)), (QList<qint64>{70}));
}

TEST_F(Cleaner, APersianAccountIsMatchedIgnoringCase) {
    const SessionCleaner cleaner = make(QStringLiteral("کاربر"));
    // The listing is decoded as UTF-8 here, so the test is about comparing names and not about the
    // console's code page.
    const auto chosen =
        cleaner.choose(parseTasklist(QString::fromUtf8(recorded("persian_account.csv"))), 1);
    EXPECT_EQ(pidsOf(chosen), (QList<qint64>{3300, 3400}));
}

TEST_F(Cleaner, ACleanAsksSteamToShutDownWaitsAndEndsTheCustomersPrograms) {
    pc.tasklistVerbose = recorded("player.csv");
    pc.refusedPids << "7000";
    SessionCleaner cleaner = make(QStringLiteral("Player"));
    qint64 took = 0;
    // Three programs are asked to end and 7000 refuses, which leaves 2.
    EXPECT_EQ(clean(cleaner, &took), 2);  // the refused one is not counted
    EXPECT_GE(took, 3000);
    const auto calls = pc.runner.calls();
    ASSERT_GE(calls.size(), 2);
    // Steam is asked to shut down before the list is taken, and by its full path.
    EXPECT_EQ(calls.at(0).program, pc.steamExe());
    EXPECT_EQ(calls.at(0).arguments, QStringList{"-shutdown"});
    EXPECT_EQ(calls.at(0).timeoutMs, 30'000);
    EXPECT_EQ(calls.at(1).program, "tasklist");
    EXPECT_EQ(calls.at(1).timeoutMs, 30'000);
    // Without a path table every protected name keeps its word.
    EXPECT_EQ(killed(), (QStringList{"6300", "7000", "6120"}));
    for (const auto& c : pc.runner.callsTo("taskkill")) {
        EXPECT_EQ(c.arguments.value(2), "/F");
        EXPECT_EQ(c.timeoutMs, 15'000);
    }
}

TEST_F(Cleaner, OnAPersianWindowsAPersianAccountsProgramsAreEnded) {
    // tasklist writes the console's code page 720 there, not the ANSI 1256.
    pc.runner.setPersianConsole(true);
    pc.tasklistVerbose =
        QByteArray(fixtures::kTasklistCp720.data(), qsizetype(fixtures::kTasklistCp720.size()));
    SessionCleaner cleaner =
        make(QString::fromStdU16String(std::u16string(fixtures::kPersianUser)));
    // The runner hands over raw bytes, so a match depends on the cleaner decoding them with the
    // console's code page.
    EXPECT_EQ(clean(cleaner), 1);
    EXPECT_EQ(killed(), QStringList{"7000"});
}

TEST_F(Cleaner, AnAccountWithLettersTheConsoleLosesIsMatchedByTheOwnersWindowsTells) {
    // tasklist writes each of پ چ ژ گ ک ی as "?": the account and another one with the same
    // other letters print alike.
    const QString account = QString::fromStdU16String(std::u16string(fixtures::kPersianAccount));
    const QString other = QString::fromUtf8("گچوای_پژکنک");
    pc.runner.setPersianConsole(true);
    pc.tasklistVerbose = recorded("persian_letters_cp720.csv");
    const QList<ProcInfo> rows =
        parseTasklist(pc.runner.text(pc.tasklistVerbose, OutputEncoding::ConsoleCodePage));
    ASSERT_EQ(rows.size(), 5);
    // Two different accounts come out as the same text, so the column cannot tell them apart.
    EXPECT_EQ(rows.at(2).user, rows.at(4).user);
    EXPECT_NE(rows.at(2).user, "PC-07\\" + account);

    // Without a word from Windows the column matches nobody.
    const SessionCleaner unaware = make(account);
    EXPECT_TRUE(unaware.choose(rows, 4200).isEmpty());

    TableOwners table;
    // The owner of 3400 has the PC's name in lower case and must match all the same.
    table.owners = {{4, "NT AUTHORITY\\SYSTEM"},
                    {5012, "PC-07\\" + account},
                    {3300, "PC-07\\" + account},
                    {3400, "pc-07\\" + account},
                    {3500, "PC-07\\" + other}};
    owners = &table;
    SessionCleaner cleaner = make(account);
    EXPECT_EQ(pidsOf(cleaner.choose(rows, 4200)), (QList<qint64>{3300, 3400}));
    EXPECT_EQ(clean(cleaner), 2);
    EXPECT_EQ(killed(), (QStringList{"3300", "3400"}));

    // Where Windows does not tell (the process is gone, or not ours to open), the column
    // decides.
    table.owners.remove(3400);
    table.owners.insert(3500, "PC-07\\" + account);
    EXPECT_EQ(pidsOf(cleaner.choose(rows, 4200)), (QList<qint64>{3300, 3500}));
    // Process 70 is not in the table, but its column holds the full name, so the fallback can also
    // match.
    const QList<ProcInfo> latin = {{"mine.exe", 70, "PC-07\\" + account}};
    EXPECT_EQ(pidsOf(cleaner.choose(latin, 4200)), (QList<qint64>{70}));
}

TEST_F(Cleaner, WithoutASteamFolderNothingIsRunByABareName) {
    pc.tasklistVerbose = recorded("player.csv");
    SessionCleaner cleaner = make(QStringLiteral("Player"), false);
    clean(cleaner);
    // Looks at the arguments and not the program, so a shutdown sent under whatever name would be
    // caught.
    for (const auto& c : pc.runner.calls()) EXPECT_NE(c.arguments, QStringList{"-shutdown"});
}

TEST_F(Cleaner, WithoutAUserNameNothingIsEndedButSteamStillGetsItsGrace) {
    pc.tasklistVerbose = recorded("player.csv");
    SessionCleaner cleaner = make(std::nullopt);
    qint64 took = 0;
    // A missing user gives a count of 0, not the nullopt of a list that never came.
    EXPECT_EQ(clean(cleaner, &took), 0);
    EXPECT_GE(took, 3000);
    EXPECT_EQ(pc.runner.callsTo(pc.steamExe()).size(), 1);
    EXPECT_TRUE(killed().isEmpty());
}

TEST_F(Cleaner, AFailingOrHangingListEndsNothing) {
    SessionCleaner failing = make(QStringLiteral("Player"));
    // A list that fails with an exit code counts as nothing ended, so the answer is 0.
    pc.runner.answer("tasklist", {"/V", "/FO", "CSV", "/NH"}, finishedWith("ERROR", 1));
    EXPECT_EQ(clean(failing), 0);

    test::FakeSteamPc hanging;
    // Just tasklist hangs, and its time-out must end the clean with nullopt in place of a count.
    hanging.runner.hangWhen([](const QString& p, const QStringList&) { return p == "tasklist"; });
    SessionCleaner cleaner(
        {hanging.runner,
         clock,
         [](QObject*, std::function<void(std::optional<QString>)> done) { done(std::nullopt); },
         images,
         QStringLiteral("Player"),
         "C:\\Windows",
         "C:\\Agent",
         {}});
    std::optional<std::optional<int>> got;
    cleaner.clean(1, &context, [&](std::optional<int> n) { got = n; });
    const qint64 took = test::driveUntil(clock, [&] { return got.has_value(); });
    EXPECT_EQ(*got, std::nullopt);
    // The bound is the 3000 ms grace plus the list's 30'000 ms time-out, with 200 ms to spare.
    EXPECT_LE(took, 33'200);
}

}  // namespace
}  // namespace quillarene
