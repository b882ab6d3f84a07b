#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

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

}  // namespace
}  // namespace quillarene
