#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include "support/wait.h"

namespace quillarene {
namespace {

// Runs the agent executable with its own data, temporary and lock folders.
class AgentProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(dataDir()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ProgramData", root.filePath("programdata"));
        env.insert("APPDATA", root.filePath("appdata"));
        env.insert("TMPDIR", root.path());
        env.insert("USERNAME", "Gamer");
    }
    void TearDown() override {
        for (auto& p : processes) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    QString dataDir() const { return root.filePath("programdata/Quillarene Agent"); }
    void writeConfig(const QByteArray& json) {
        QFile f(QDir(dataDir()).filePath("agent.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
    }
    QJsonObject savedConfig(const QString& dir) const {
        QFile f(QDir(dir).filePath("agent.json"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    QProcess* start(const QStringList& args) {
        processes.push_back(std::make_unique<QProcess>());
        QProcess* p = processes.back().get();
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(QUILLARENE_AGENT_EXE), args);
        EXPECT_TRUE(p->waitForStarted(5000));
        return p;
    }

    QTemporaryDir root;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(AgentProcessTest, AnotherUsersAgentExitsAtOnceAndTouchesNothing) {
    const QByteArray config = R"({"onlyUser":"cashier","hubHost":"10.0.0.2"})";
    writeConfig(config);
    QProcess* agent = start({});
    ASSERT_TRUE(agent->waitForFinished(15000));
    EXPECT_EQ(agent->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(agent->exitCode(), 0);
    QFile f(QDir(dataDir()).filePath("agent.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), config);
}

TEST_F(AgentProcessTest, TheConfiguredUserRunsIgnoringCase) {
    writeConfig(R"({"onlyUser":"GAMER"})");
    QProcess* agent = start({});
    // The boot loader's first save gives the file its machine id.
    EXPECT_TRUE(
        test::waitUntil([&] { return savedConfig(dataDir()).contains("machineId"); }, 15000));
    EXPECT_EQ(agent->state(), QProcess::Running);
}

TEST_F(AgentProcessTest, ASecondDeveloperAgentExitsWhileTheFirstRuns) {
    QProcess* first = start({"--dev"});
    const QString devDir = root.filePath("appdata/Quillarene Agent (dev)");
    ASSERT_TRUE(test::waitUntil([&] { return savedConfig(devDir).contains("machineId"); }, 15000));
    EXPECT_TRUE(savedConfig(dataDir()).isEmpty());  // developer mode keeps to its own folder

    QProcess* second = start({"x", "--dev"});
    ASSERT_TRUE(second->waitForFinished(15000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
}

// The UI thread held still for 2.5 s (the whole process stopped, as a long blocking call would
// hold it) comes back to one line in stalls.log, measured on the real monotonic clock.
TEST_F(AgentProcessTest, ABlockedUiThreadWritesOneStallLine) {
    QProcess* agent = start({});
    ASSERT_TRUE(
        test::waitUntil([&] { return savedConfig(dataDir()).contains("machineId"); }, 15000));
    test::spinFor(2000);  // the rest of the boot: the watch starts after the controller
    ASSERT_EQ(agent->state(), QProcess::Running);

    const QString log = QDir(dataDir()).filePath("stalls.log");
    const auto lines = [&log] {
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly)) return QStringList();
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    };
    const qsizetype before = lines().size();  // a slow machine's own boot may have stalled

    const auto pid = static_cast<pid_t>(agent->processId());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    QThread::msleep(2500);
    ASSERT_EQ(::kill(pid, SIGCONT), 0);

    ASSERT_TRUE(test::waitUntil([&] { return lines().size() > before; }, 10000));
    test::spinFor(1500);  // later ticks are on time again
    const QStringList now = lines();
    ASSERT_EQ(now.size(), before + 1);
    const QRegularExpressionMatch m =
        QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})? stall (\d+)ms )"
                           R"(view=setup lite=(true|false)$)")
            .match(now.last());
    ASSERT_TRUE(m.hasMatch()) << now.last().toStdString();
    EXPECT_GE(m.captured(2).toInt(), 2000);
    EXPECT_EQ(agent->state(), QProcess::Running);
}

}  // namespace
}  // namespace quillarene
