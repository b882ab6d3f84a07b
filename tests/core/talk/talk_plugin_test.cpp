/*
 * Checks how the companion program is found in the PC's folders and how a launch replaces a
 * running one. A launch ends the old process, waits 600 ms, writes the tokens to a session file
 * and starts the program with that file's path; 30 s later the file is removed. The PC's drive C
 * is a temporary folder, and processes and time are fakes, so nothing real is started and each
 * delay is stepped through by hand. The tests call launch() and then settle(), which lets the
 * queued work and the timers run.
 */
#include "core/talk/talk_plugin.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "core/runtime/core_texts.h"
#include "game_share/pc_files.h"
#include "support/fake_clock.h"
#include "support/fake_process_runner.h"

namespace quillarene {
namespace {

const QString kLocal = QStringLiteral("C:\\Users\\Player\\AppData\\Local");
const QString kProgramFiles = QStringLiteral("C:\\Program Files");
const QString kProgramFilesX86 = QStringLiteral("C:\\Program Files (x86)");

class TalkPluginTest : public ::testing::Test {
protected:
    TalkPluginTest() {
        // Paths on drive C now lead into the temporary folder. The environment is set by hand as
        // well, so a companion installed on the machine running the tests is not found.
        files.mapDrive(u'C', pc.path());
        files.setEnvironment(QHash<QString, QString>{{"LOCALAPPDATA", kLocal},
                                                     {"ProgramFiles", kProgramFiles},
                                                     {"ProgramFiles(x86)", kProgramFilesX86}});
        // No companion running: taskkill says so, which is no failure.
        runner.setFallback(test::finishedWith("ERROR: not found", 128));
    }

    // Puts the executable into the folder under a program root; answers its PC path.
    QString install(const QString& root, const QString& sub = QStringLiteral("Quillarene Talk")) {
        // The PC path is returned because locateTalkExe() answers in that form; the program
        // starter gets the local one, hence the toLocal() calls in the tests. An empty file is
        // enough, as only its presence counts.
        const QString pcPath = root + "\\" + sub + "\\quillarene_talk.exe";
        const QString local = files.toLocal(pcPath);
        QDir().mkpath(QFileInfo(local).absolutePath());
        QFile f(local);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return pcPath;
    }

    std::unique_ptr<TalkPlugin> make(bool developer = false) {
        // The getter's return type is written out because a lambda would otherwise deduce a plain
        // PcFiles and hand out a copy instead of the fixture's object.
        return std::make_unique<TalkPlugin>(
            TalkPlugin::Deps{[this] { return data.path(); }, starter, runner, clock,
                             [this]() -> const PcFiles& { return files; }, developer});
    }

    // Starts a launch; the answer lands in outcome once the clock and loop let it.
    void launch(TalkPlugin& plugin, const QString& access, const QString& refresh) {
        // An empty outcome means success but is also the initial value, so tests that compare
        // outcome check answered too.
        answered = false;
        plugin.launch(access, refresh, nullptr, [this](std::optional<QString> r) {
            outcome = r;
            answered = true;
        });
    }
    // Moves the clock by ms once, after a first pass of the event loop, so that work already
    // queued can set its timers before time passes. The further rounds move no time; they let each
    // step that queues another one finish.
    void settle(qint64 ms = 0) {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            clock.advance(i == 0 ? ms : 0);
        }
        QCoreApplication::processEvents();
    }
    QStringList sessionFiles() const {
        return QDir(data.path()).entryList({"talk-session*"}, QDir::Files);
    }
    QString sessionArgumentFile(int start) const {
        // value(0) yields an empty string when there is no argument, so the check below reports it
        // instead of the access failing.
        const QString arg = starter.calls().at(start).arguments.value(0);
        EXPECT_TRUE(arg.startsWith("--agent-session="));
        return arg.mid(QStringLiteral("--agent-session=").size());
    }

    QTemporaryDir pc, data;
    PcFiles files;
    test::FakeClock clock;
    test::FakeProcessRunner runner;
    test::FakeProgramStarter starter;
    std::optional<QString> outcome;
    bool answered = false;
};

TEST_F(TalkPluginTest, TheFoldersAreSearchedInOrderEachOnlyWithItsVariable) {
    EXPECT_EQ(locateTalkExe(files), std::nullopt);
    // The copies are added from the lowest rank to the highest, so each new one has to win over
    // those already there.
    const QString x86 = install(kProgramFilesX86);
    EXPECT_EQ(locateTalkExe(files), x86);
    const QString x64 = install(kProgramFiles);
    EXPECT_EQ(locateTalkExe(files), x64);
    const QString mine = install(kLocal, "Programs\\Quillarene Talk");
    EXPECT_EQ(locateTalkExe(files), mine);
    // A folder whose variable is not set is not looked at.
    files.setEnvironment(QHash<QString, QString>{{"ProgramFiles(x86)", kProgramFilesX86}});
    // The other two executables still exist on disk; only their variables are gone.
    EXPECT_EQ(locateTalkExe(files), x86);
}

TEST_F(TalkPluginTest, WithoutTheCompanionNothingRuns) {
    auto plugin = make();
    launch(*plugin, "A1", "R1");
    settle();
    EXPECT_TRUE(answered);
    EXPECT_EQ(outcome, texts::talkNotInstalled);
    EXPECT_TRUE(runner.calls().isEmpty());
    EXPECT_TRUE(starter.calls().isEmpty());
}

TEST_F(TalkPluginTest, ALaunchEndsTheOldCompanionAndHandsOverTheTokens) {
    const QString exe = install(kProgramFiles);
    auto plugin = make();
    launch(*plugin, "A1", "R1");
    settle();
    ASSERT_EQ(runner.calls().size(), 1);
    EXPECT_EQ(runner.calls()[0].program, "taskkill");
    EXPECT_EQ(runner.calls()[0].arguments, (QStringList{"/F", "/IM", "quillarene_talk.exe"}));
    // 600 ms pass before the new one starts.
    settle(599);
    EXPECT_TRUE(starter.calls().isEmpty());
    settle(1);
    ASSERT_EQ(starter.calls().size(), 1);
    EXPECT_TRUE(answered);
    EXPECT_EQ(outcome, std::nullopt);

    const auto& call = starter.calls()[0];
    EXPECT_EQ(call.program, files.toLocal(exe));
    EXPECT_EQ(call.workingDirectory,
              QDir::toNativeSeparators(QFileInfo(call.program).absolutePath()));
    // The single argument carries just the path of the session file, so the tokens do not appear
    // on the command line.
    ASSERT_EQ(call.arguments.size(), 1);
    const QString session = sessionArgumentFile(0);
    EXPECT_EQ(QFileInfo(session).absolutePath(), QFileInfo(data.path()).absoluteFilePath());
    QFile f(session);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), R"({"a":"A1","r":"R1"})");
    // Closed before the time runs out, since Windows normally refuses to delete a file that is
    // still open.
    f.close();

    settle(30'000 - 1);
    EXPECT_TRUE(QFile::exists(session));
    settle(1);
    EXPECT_FALSE(QFile::exists(session));
}

// Each launch removes only the file it wrote: a later companion keeps its own for 30 s.
TEST_F(TalkPluginTest, TwoLaunchesTenSecondsApartKeepEachOthersFiles) {
    install(kLocal, "Programs\\Quillarene Talk");
    auto plugin = make();
    launch(*plugin, "A1", "R1");
    settle(600);
    ASSERT_EQ(starter.calls().size(), 1);
    const QString first = sessionArgumentFile(0);

    // Brings the clock to 10,000 ms after the first launch. The files are written at 600 and
    // 10,600 ms, so they are due to go at 30,600 and 40,600 ms.
    settle(10'000 - 600);
    launch(*plugin, "A1", "R1");  // the same customer, the same tokens
    settle(600);
    ASSERT_EQ(starter.calls().size(), 2);
    const QString second = sessionArgumentFile(1);
    // Equal tokens still give different names, so the removal of the first file cannot hit the
    // second one.
    EXPECT_NE(first, second);
    // The first companion was ended before the second started.
    EXPECT_EQ(runner.callsTo("taskkill").size(), 2);

    settle(20'000);  // 30 s after the first file was written
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second));
    settle(10'000);
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_TRUE(sessionFiles().isEmpty());
}

TEST_F(TalkPluginTest, InDeveloperModeNoTaskkillRuns) {
    install(kProgramFiles);
    auto plugin = make(true);
    launch(*plugin, "A1", "R1");
    // No time passes here, yet the companion starts: without a taskkill there is no 600 ms wait
    // either.
    settle();
    EXPECT_TRUE(runner.calls().isEmpty());
    EXPECT_EQ(starter.calls().size(), 1);
    EXPECT_TRUE(answered);
    EXPECT_EQ(outcome, std::nullopt);
}

TEST_F(TalkPluginTest, ACompanionThatCannotStartTakesItsSessionFileAlong) {
    const QString exe = install(kProgramFiles);
    starter.setMissing(files.toLocal(exe));
    auto plugin = make(true);
    launch(*plugin, "A1", "R1");
    settle();
    EXPECT_TRUE(answered);
    EXPECT_EQ(outcome, texts::talkLaunchFailed);
    EXPECT_TRUE(sessionFiles().isEmpty());
}

TEST_F(TalkPluginTest, LeftoverSessionFilesGoAndNothingElse) {
    // The first two names must go. "talk-sessions.txt" begins the same way but has to stay, which
    // rules out matching by the bare prefix.
    for (const QString name :
         {"talk-session.json", "talk-session-0123abcd.json", "talk-sessions.txt", "agent.json"}) {
        QFile f(QDir(data.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"a":"old","r":"old"})");
    }
    // The plugin is a temporary that is gone after this statement, and the loop is not run, so the
    // files must be removed before the call returns.
    make()->removeSessionFiles();
    // entryList() sorts by name by default, hence the alphabetical order of the expected list.
    EXPECT_EQ(QDir(data.path()).entryList(QDir::Files),
              (QStringList{"agent.json", "talk-sessions.txt"}));
}

}  // namespace
}  // namespace quillarene
