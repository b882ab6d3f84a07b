/*
 * Checks how AppLauncher turns a LaunchItem into a process start or refuses it. The fixture's
 * launch helper runs one item against a FakeProgramStarter and waits for the outcome; tests then
 * read the recorded program, arguments and folder. Launcher addresses go to cmd, file paths start
 * directly, and elevated items go through a PowerShell script. Refusals come back as Persian text,
 * with no start recorded. The fixture also counts how often the launcher asks whether the user is
 * an administrator.
 */
#include <gtest/gtest.h>

#include <QObject>

#include "game_share/library/app_launcher.h"
#include "game_share/library/powershell.h"
#include "support/fake_process_runner.h"
#include "support/wait.h"

using namespace quillarene;
using namespace quillarene::test;

namespace {

struct Launch {
    bool done = false;
    LaunchOutcome outcome;
};

class AppLauncherTest : public ::testing::Test {
protected:
    // The callback writes into the local result, so the wait has to come before the return. If
    // nothing arrives within 2000 ms the test fails and the caller gets an empty outcome.
    Launch launch(const LaunchItem& item, bool adminForAll = false) {
        Launch result;
        // Each question about the user's rights is counted, so a test can tell "not asked" from
        // "asked and answered no".
        AppLauncher launcher(starter, [this] {
            ++adminAsked;
            return userIsAdmin;
        });
        launcher.launch(item, adminForAll, &context, [&](const LaunchOutcome& o) {
            result.done = true;
            result.outcome = o;
        });
        EXPECT_TRUE(waitUntil([&] { return result.done; }, 2000));
        return result;
    }

    static LaunchItem item(QString target, QString args = {}) {
        LaunchItem i;
        i.id = "x";
        // The messages for a failed start quote this name.
        i.name = "Game X";
        i.target = std::move(target);
        i.args = std::move(args);
        return i;
    }

    QObject context;
    FakeProgramStarter starter;
    bool userIsAdmin = false;
    int adminAsked = 0;
};

// What cmd makes of an argument before "start" sees it: carets drop, the next character stays.
QString cmdUnescape(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the caret and copies the next character unread: a^&b gives a&b, and ^^ gives ^. A
        // caret at the very end has nothing to escape and is kept.
        if (text.at(i) == u'^' && i + 1 < text.size()) ++i;
        out += text.at(i);
    }
    return out;
}

// True when a cmd metacharacter stands without its caret.
bool hasBareCmdControl(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A caret and its partner are passed over together. In a^&b the & is covered; in a^^&b the
        // first caret covers the second and the & is bare.
        if (text.at(i) == u'^') {
            ++i;
            continue;
        }
        if (QStringLiteral("&|<>()%!").contains(text.at(i))) return true;
    }
    return false;
}

}  // namespace

TEST_F(AppLauncherTest, LauncherAddressesGoThroughCmdStart) {
    const QString addresses[] = {
        "STEAM://rungameid/570",
        "com.epicgames.launcher://apps/fn%3A4fe75bbc%3AFortnite?action=launch&silent=true",
        "uplay://launch/5266/0",
        "https://menu.example.ir/?a=(1)&b=!x!",
        "riotclient://launch-product=league_of_legends&launch-patchline=live",
    };
    for (const QString& address : addresses) {
        starter = FakeProgramStarter();
        // The blanks around the address have to be trimmed: an inner space changes how an address
        // is escaped, and the argument is compared with the bare address below.
        const Launch r = launch(item(" " + address + " "));
        EXPECT_FALSE(r.outcome.error) << address.toStdString();
        EXPECT_FALSE(r.outcome.process);  // cmd is not handed back
        ASSERT_EQ(starter.calls().size(), 1);
        const auto& call = starter.calls().first();
        EXPECT_EQ(call.program, "cmd");
        ASSERT_EQ(call.arguments.size(), 4);
        // start takes a quoted first argument as a window title, so an empty title stands in front
        // of the address.
        EXPECT_EQ(call.arguments.mid(0, 3), (QStringList{"/c", "start", ""}));
        EXPECT_FALSE(call.workingDirectory);
        // start receives the whole address, and nothing in it can end the command.
        EXPECT_EQ(cmdUnescape(call.arguments[3]), address);
        EXPECT_FALSE(hasBareCmdControl(call.arguments[3])) << call.arguments[3].toStdString();
    }
    // Addresses never reach the elevation question.
    EXPECT_EQ(adminAsked, 0);
}

TEST_F(AppLauncherTest, EpicAddressIsEscapedWhole) {
    // Without a space there will be no quotes around the address, so % and & each need a caret,
    // while : / ? and = stay as they are.
    launch(item("com.epicgames.launcher://apps/fn%3Aid%3AFortnite?action=launch&silent=true"));
    ASSERT_EQ(starter.calls().size(), 1);
    EXPECT_EQ(starter.calls().first().arguments[3],
              "com.epicgames.launcher://apps/fn^%3Aid^%3AFortnite?action=launch^&silent=true");
}

// An address with spaces (launch options after Steam's run address) goes to "start" whole:
// the starter quotes an argument that holds a space, as the Windows command line has it, and
// between those quotes cmd takes & | < > ^ as they are, so no caret is added.
TEST_F(AppLauncherTest, AnAddressWithSpacesReachesStartWholeBetweenQuotes) {
    const QString addresses[] = {
        "steam://run/730//-novid -console/",
        "steam://run/570 & calc",
        "https://menu.example.ir/a b?x=(1)&y=<2>|^z",
    };
    for (const QString& address : addresses) {
        SCOPED_TRACE(address.toStdString());
        starter = FakeProgramStarter();
        const Launch r = launch(item(address));
        EXPECT_FALSE(r.outcome.error);
        ASSERT_EQ(starter.calls().size(), 1);
        const auto& call = starter.calls().first();
        EXPECT_EQ(call.program, "cmd");
        EXPECT_EQ(call.arguments, (QStringList{"/c", "start", "", address}));
        EXPECT_EQ(windowsCommandLine(call.arguments.mid(2)), "\"\" \"" + address + "\"");
    }
}

// A refusal says why: a scheme that is not a launcher's, or a sign that cannot be handed to
// cmd safely (a double quote would end the quotes early; cmd expands %name% and !name!
// between quotes; other white space and control characters can split the command).
TEST_F(AppLauncherTest, RefusesOtherSchemesAndAddressesThatCouldSplit) {
    // This text says that the kind of address is not allowed; the next says that the address holds
    // a sign that cannot be run safely and asks the customer to tell the manager. The rows tell a
    // refused scheme from a refused character by them.
    const QString notAllowed = "این نوع آدرس مجاز نیست";
    // clang-format off
    const QString unsafe = "آدرس این برنامه نویسه‌ای دارد که نمی‌شود آن را بی‌خطر اجرا کرد؛ به مدیر خبر بده";
    // clang-format on
    const std::pair<QString, QString> refused[] = {
        {"file://C:/Windows/System32/cmd.exe", notAllowed},
        {"ms-settings://display", notAllowed},
        {"steam://run/570\" & calc", unsafe},
        {"steam://run/570\"", unsafe},
        {"steam://run/570 %COMSPEC%", unsafe},
        {"steam://run/570 !x!", unsafe},
        {"steam://run/570\tx", unsafe},
        {"steam://run/570\r\ncalc", unsafe},
        {QString("steam://run/") + QChar(0x7F), unsafe},
        {QString("steam://run/") + QChar(0x85) + "calc", unsafe},
        {QString("steam://run/") + QChar(0x3000) + "calc", unsafe},
    };
    // The last three rows hold the delete character, the next-line control and the ideographic
    // space, which a check for plain blanks, tabs and line ends would miss.
    for (const auto& [address, text] : refused) {
        const Launch r = launch(item(address));
        ASSERT_TRUE(r.outcome.error) << address.toStdString();
        EXPECT_EQ(*r.outcome.error, text) << address.toStdString();
    }
    // One starter serves all the rows, so an empty log shows that none of them started anything.
    EXPECT_TRUE(starter.calls().isEmpty());
}

TEST_F(AppLauncherTest, RefusesFilePathsWithShellControlSigns) {
    // File paths are refused for these signs, not escaped: % and & are accepted in an address but
    // not here.
    for (const QString& bad : {"C:\\G\\a&b.exe", "C:\\G\\a|b.exe", "C:\\G\\a<b.exe",
                               "C:\\G\\a>b.exe", "C:\\G\\a^b.exe", "C:\\%TEMP%\\x.exe"}) {
        const Launch r = launch(item(bad));
        ASSERT_TRUE(r.outcome.error);
        EXPECT_EQ(*r.outcome.error, "مسیر برنامه معتبر نیست");
    }
    EXPECT_TRUE(starter.calls().isEmpty());
}

TEST_F(AppLauncherTest, DirectStartsUseTheTargetFolder) {
    // A missing or blank workDir falls back to the target's folder, and game.exe has none to
    // offer. "D:\Save " is not blank and is passed on with its trailing space. The arguments are
    // split at spaces outside quotes, so a "b c" gives a and b c.
    const struct {
        QString target;
        std::optional<QString> workDir;
        QString args;
        std::optional<QString> expectedDir;
        QStringList expectedArgs;
    } rows[] = {
        {"C:\\Games\\x.exe", {}, "", "C:\\Games", {}},
        {"game.exe", {}, "-w", {}, {"-w"}},
        {"C:/Games/x.exe", {}, "a \"b c\"", "C:/Games", {"a", "b c"}},
        {"C:\\Games\\x.exe", "D:\\Save ", "", "D:\\Save ", {}},
        {"C:\\Games\\x.exe", "   ", "", "C:\\Games", {}},
    };
    for (const auto& row : rows) {
        starter = FakeProgramStarter();
        LaunchItem i = item(row.target, row.args);
        i.workDir = row.workDir;
        const Launch r = launch(i);
        EXPECT_FALSE(r.outcome.error);
        EXPECT_TRUE(r.outcome.process);
        ASSERT_EQ(starter.calls().size(), 1);
        EXPECT_EQ(starter.calls()[0].program, row.target);
        EXPECT_EQ(starter.calls()[0].arguments, row.expectedArgs);
        EXPECT_EQ(starter.calls()[0].workingDirectory, row.expectedDir) << row.target.toStdString();
        // Unlike the cmd route, a direct start hands back the very process the starter created.
        EXPECT_EQ(r.outcome.process, starter.processes()[0]);
    }
    EXPECT_EQ(adminAsked, 0);
}

TEST_F(AppLauncherTest, ElevatedStartRunsPowerShellThatWaits) {
    userIsAdmin = true;
    LaunchItem i = item(QString::fromUtf8("C:\\Program Files\\Tom’s Editor\\editor.exe"),
                        "--open \"C:\\My Files\\a b.txt\" --mode 'x'");
    i.runAsAdmin = true;
    const Launch r = launch(i);
    EXPECT_FALSE(r.outcome.error);
    // This process is PowerShell, not the editor. Its script waits for the editor and exits with
    // the same code, so whoever watches the process sees the program's own end.
    EXPECT_TRUE(r.outcome.process);
    EXPECT_EQ(adminAsked, 1);
    ASSERT_EQ(starter.calls().size(), 1);
    const auto& call = starter.calls()[0];
    EXPECT_EQ(call.program, "powershell.exe");
    // The folder travels inside the script as -WorkingDirectory.
    EXPECT_FALSE(call.workingDirectory);
    ASSERT_EQ(call.arguments.size(), 8);
    EXPECT_EQ(call.arguments.mid(0, 7),
              (QStringList{"-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden",
                           "-ExecutionPolicy", "Bypass", "-EncodedCommand"}));
    // The script puts values in single quotes, where a quote is written twice. PowerShell also
    // reads the curly ’ as a quote, so Tom’s becomes Tom’’s just as 'x' becomes ''x''. The double
    // quotes around the file path stay, keeping it one argument for the editor.
    EXPECT_EQ(encodedScriptOf(call.arguments),
              QString::fromUtf8("$ErrorActionPreference = 'Stop'; $p = Start-Process -FilePath "
                                "'C:\\Program Files\\Tom’’s Editor\\editor.exe' "
                                "-ArgumentList '--open \"C:\\My Files\\a b.txt\" --mode ''x''' "
                                "-WorkingDirectory 'C:\\Program Files\\Tom’’s Editor' "
                                "-Verb RunAs -PassThru; $p.WaitForExit(); exit $p.ExitCode"));
}

TEST_F(AppLauncherTest, ElevatedScriptWithoutArgumentsOrFolder) {
    EXPECT_EQ(AppLauncher::elevatedScript("C:\\It's\\a.exe", {}, std::nullopt),
              "$ErrorActionPreference = 'Stop'; $p = Start-Process -FilePath 'C:\\It''s\\a.exe' "
              "-Verb RunAs -PassThru; $p.WaitForExit(); exit $p.ExitCode");
    // One empty argument is not the same as no arguments: it is passed on as "". A blank folder,
    // however, is left out like a missing one.
    EXPECT_EQ(AppLauncher::elevatedScript("a.exe", {""}, QString("  ")),
              "$ErrorActionPreference = 'Stop'; $p = Start-Process -FilePath 'a.exe' "
              "-ArgumentList '\"\"' -Verb RunAs -PassThru; $p.WaitForExit(); exit $p.ExitCode");
}

TEST_F(AppLauncherTest, ElevationRule) {
    // Either flag raises the question once, and the start is elevated only if the answer is yes.
    // With {true, false, false} the user is asked about, is no administrator, and the game still
    // starts, just without elevation.
    const struct {
        bool runAsAdmin, adminForAll, isAdmin;
        bool elevated;
        int asked;
    } rows[] = {
        {false, false, true, false, 0}, {true, false, true, true, 1},
        {false, true, true, true, 1},   {true, true, true, true, 1},
        {true, false, false, false, 1}, {false, true, false, false, 1},
    };
    for (const auto& row : rows) {
        starter = FakeProgramStarter();
        adminAsked = 0;
        userIsAdmin = row.isAdmin;
        LaunchItem i = item("C:\\Games\\x.exe");
        i.runAsAdmin = row.runAsAdmin;
        launch(i, row.adminForAll);
        ASSERT_EQ(starter.calls().size(), 1);
        EXPECT_EQ(starter.calls()[0].program == "powershell.exe", row.elevated);
        EXPECT_EQ(adminAsked, row.asked);
    }
}

TEST_F(AppLauncherTest, MissingProgramGivesThePersianMessage) {
    starter.setMissing("C:\\Games\\gone.exe");
    const Launch r = launch(item("C:\\Games\\gone.exe"));
    ASSERT_TRUE(r.outcome.error);
    EXPECT_EQ(*r.outcome.error, "«Game X» پیدا یا اجرا نشد؛ به مدیر خبر بده");
    EXPECT_FALSE(r.outcome.process);

    // Now PowerShell is what cannot be started, yet the customer sees the same message with the
    // game's name.
    starter.setMissing("powershell.exe");
    userIsAdmin = true;
    LaunchItem elevated = item("C:\\Games\\there.exe");
    elevated.runAsAdmin = true;
    EXPECT_EQ(launch(elevated).outcome.error, "«Game X» پیدا یا اجرا نشد؛ به مدیر خبر بده");
}

TEST_F(AppLauncherTest, StartedProcessReportsItsExit) {
    const Launch r = launch(item("C:\\Games\\x.exe"));
    ASSERT_TRUE(r.outcome.process);
    int code = 0;
    // The code starts at 0, so the 3 checked below can only come from the signal. It is read
    // straight after markExited, which means the signal has to arrive during that call.
    QObject::connect(r.outcome.process.get(), &StartedProcess::exited, [&](int c) { code = c; });
    r.outcome.process->markExited(3);
    EXPECT_TRUE(r.outcome.process->hasExited());
    EXPECT_EQ(code, 3);
}
