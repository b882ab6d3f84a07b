#include "base/process_runner.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <signal.h>

#include "fixtures/persian_console_fixture.h"
#include "support/code_page_720.h"
#include "support/wait.h"

namespace quillarene {
namespace {

// A child that tells its process id, then sleeps far past every time-out here.
QStringList sleeper(const QString& pidFile) {
    return {"-c", "echo $$ > '" + pidFile + "'; exec sleep 60"};
}

pid_t readPid(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return static_cast<pid_t>(f.readAll().trimmed().toLongLong());
}

bool alive(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

TEST(QtProcessRunner, AChildPastItsTimeOutIsKilledOrLeftRunning) {
    QTemporaryDir dir;
    QtProcessRunner runner;
    for (const bool kill : {true, false}) {
        SCOPED_TRACE(kill ? "run" : "runWithoutKill");
        const QString pidFile = dir.filePath(kill ? "killed.pid" : "kept.pid");
        std::optional<ProcessResult> result;
        const auto done = [&](const ProcessResult& r) { result = r; };
        if (kill)
            runner.run("sh", sleeper(pidFile), 300, nullptr, done);
        else
            runner.runWithoutKill("sh", sleeper(pidFile), 300, nullptr, done);
        ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }, 10000));
        EXPECT_TRUE(result->started);
        EXPECT_TRUE(result->timedOut);
        EXPECT_EQ(result->exitCode, -1);
        ASSERT_TRUE(test::waitUntil([&] { return readPid(pidFile) > 0; }));
        const pid_t pid = readPid(pidFile);
        EXPECT_EQ(alive(pid), !kill);
        if (!kill) {
            ::kill(pid, SIGTERM);
            // Its end is still collected, and reported no second time.
            EXPECT_TRUE(test::waitUntil([&] { return !alive(pid); }, 10000));
        }
    }
}

TEST(QtProcessRunner, ARunWithoutKillThatEndsInTimeReportsItsExitCode) {
    QtProcessRunner runner;
    std::optional<ProcessResult> result;
    runner.runWithoutKill("sh", {"-c", "echo hi; exit 3"}, 30000, nullptr,
                          [&](const ProcessResult& r) { result = r; });
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }, 10000));
    EXPECT_FALSE(result->timedOut);
    EXPECT_EQ(result->exitCode, 3);
    EXPECT_EQ(result->output, "hi\n");

    result.reset();
    runner.runWithoutKill("/nonexistent/setup.exe", {}, 30000, nullptr,
                          [&](const ProcessResult& r) { result = r; });
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }, 10000));
    EXPECT_FALSE(result->started);
}

// Nothing is ever written to a child, so one that reads its input finds it ended at once
// (Windows PowerShell with a redirected input waits on it).
TEST(QtProcessRunner, AChildThatReadsItsInputEndsAtOnce) {
    QtProcessRunner runner;
    for (const bool kill : {true, false}) {
        SCOPED_TRACE(kill ? "run" : "runWithoutKill");
        std::optional<ProcessResult> result;
        const auto done = [&](const ProcessResult& r) { result = r; };
        const QStringList reads = {"-c", "cat; echo read"};
        if (kill)
            runner.run("sh", reads, 10000, nullptr, done);
        else
            runner.runWithoutKill("sh", reads, 10000, nullptr, done);
        ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }, 20000));
        EXPECT_FALSE(result->timedOut);
        EXPECT_EQ(result->exitCode, 0);
        EXPECT_EQ(result->output, "read\n");
    }
}

TEST(ProcessRunnerText, LinuxConsoleProgramsAndOurPowerShellScriptsWriteUtf8) {
    QtProcessRunner runner;
    const QString persian = QString::fromStdU16String(std::u16string(fixtures::kPersianFolder));
    for (const OutputEncoding encoding : {OutputEncoding::ConsoleCodePage, OutputEncoding::Utf8})
        EXPECT_EQ(runner.text(persian.toUtf8() + "\r\n", encoding), persian + "\r\n");
}

TEST(CodePage720, ThePersianConsoleOfTheTestsWritesTheRecordedBytes) {
    const QByteArray recorded(fixtures::kRegQueryCp720.data(),
                              qsizetype(fixtures::kRegQueryCp720.size()));
    const QString text = QString::fromStdU16String(std::u16string(fixtures::kRegQueryText));
    EXPECT_EQ(test::toCodePage720(text), recorded);
    EXPECT_EQ(test::fromCodePage720(recorded), text);
    // Persian letters the Arabic code page lacks: peh, cheh, gaf and the Persian yeh.
    EXPECT_EQ(test::toCodePage720(QString::fromUtf8("\u067E\u0686\u06AF\u06CC")), "????");
}

}  // namespace
}  // namespace quillarene
