// The developer cafe program: started as its own process, read through what it prints, and
// driven by a real controller over the configuration it wrote.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/cloud/api.h"
#include "core/cloud/endpoints.h"
#include "core/controller/controller.h"
#include "core/controller/controller_deps.h"
#include "core/platform/device_settings.h"
#include "core/runtime/config.h"
#include "core/runtime/developer_mode.h"
#include "support/fake_clock.h"
#include "support/temp_data_dir.h"
#include "support/wait.h"

namespace quillarene {
namespace {

using test::waitUntil;

// The cafe as a child process; its stable head lines are read as they come.
class CafeProcess {
public:
    explicit CafeProcess(const QStringList& args) {
        process.setProgram(QStringLiteral(QUILLARENE_DEV_CAFE_EXE));
        process.setArguments(args);
        QObject::connect(&process, &QProcess::readyReadStandardOutput,
                         [this] { out += QString::fromUtf8(process.readAllStandardOutput()); });
        process.start();
    }
    ~CafeProcess() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // The text after "<name>: " on the first line that starts so; empty until printed.
    QString line(const QString& name) const {
        const QRegularExpression re(QStringLiteral("^%1: (.*)$").arg(name),
                                    QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = re.match(out);
        return m.hasMatch() ? m.captured(1) : QString();
    }

    QProcess process;
    QString out;
};

TEST(DevCafe, WritesAPairedConfigPrintsTheRunLineAndServesItsCustomer) {
    test::TempDataDir dirs;  // APPDATA for this test's own lookups
    QTemporaryDir appData;
    CafeProcess cafe({"--data-dir", appData.path(), "--phone", "09351112233", "--code", "54321",
                      "--balance", "88000", "--minutes", "7"});
    ASSERT_TRUE(waitUntil([&] { return !cafe.line("run").isEmpty(); }, 20000))
        << cafe.out.toStdString();

    const QRegularExpressionMatch hub =
        QRegularExpression(R"(^ws://127\.0\.0\.1:(\d+)/agent$)").match(cafe.line("hub"));
    ASSERT_TRUE(hub.hasMatch()) << cafe.line("hub").toStdString();
    const int hubPort = hub.captured(1).toInt();
    const QString cloud = cafe.line("cloud");
    ASSERT_TRUE(QRegularExpression(R"(^http://127\.0\.0\.1:\d+$)").match(cloud).hasMatch());

    // The run line starts a developer agent with this data folder and this cloud.
    const QString run = cafe.line("run");
    EXPECT_TRUE(run.startsWith("APPDATA='" + appData.path() + "' ")) << run.toStdString();
    EXPECT_TRUE(run.contains(" QUILLARENE_API_BASE=" + cloud + " ")) << run.toStdString();
    EXPECT_TRUE(run.endsWith("' --dev")) << run.toStdString();

    // The config lies where a developer agent with that APPDATA looks, paired to the hub.
    const QString configPath = cafe.line("config");
    qputenv("APPDATA", appData.path().toUtf8());
    setDeveloperMode(true);
    EXPECT_EQ(configPath, agentDataFile("agent.json"));
    setDeveloperMode(false);
    ConfigStore store(configPath);
    const AgentConfig config = store.load();
    EXPECT_TRUE(config.isConfigured());
    EXPECT_EQ(config.hubHost, "127.0.0.1");
    EXPECT_EQ(config.hubPort, hubPort);
    ASSERT_TRUE(config.admin);
    EXPECT_EQ(config.admin->verify("admin", "1234"), true);

    // A controller over that file reaches the hub and signs the scripted customer in.
    Endpoints::setApiBase(cloud);
    ApiClient api;
    MemoryDeviceSettings devices;
    QTemporaryDir data;
    ControllerDeps deps;
    deps.store = &store;
    deps.deviceSettings = &devices;
    deps.api = &api;
    deps.developer = true;
    test::FakeClock clock(QDateTime::currentDateTime());
    deps.clock = &clock;
    deps.dataDir = [&data] { return data.path(); };
    AgentController controller(deps);
    bool started = false;
    controller.start([&](std::optional<QString>) { started = true; });
    ASSERT_TRUE(waitUntil([&] {
        clock.advance(0);
        return started;
    }));
    ASSERT_TRUE(waitUntil([&] { return controller.isOnline(); }, 15000)) << cafe.out.toStdString();
    EXPECT_EQ(controller.view(), AgentView::Locked);
    ASSERT_TRUE(waitUntil([&] { return controller.config().gamenetId == "dev-cafe"; }));

    struct Request {
        QString phone;
        bool sent;
    };
    for (const Request& r : {Request{"09120000000", false}, Request{"09351112233", true}}) {
        SCOPED_TRACE(r.phone.toStdString());
        std::optional<std::optional<QString>> answer;
        controller.requestOtp(r.phone, [&](std::optional<QString> e) { answer = e; });
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, 10000));
        EXPECT_EQ(!answer->has_value(), r.sent);
    }
    struct Login {
        QString code;
        bool ok;
    };
    for (const Login& l : {Login{"11111", false}, Login{"54321", true}}) {
        SCOPED_TRACE(l.code.toStdString());
        std::optional<bool> ok;
        controller.loginWithOtp("09351112233", l.code, [&](bool r) { ok = r; });
        ASSERT_TRUE(waitUntil([&] { return ok.has_value(); }, 10000));
        EXPECT_EQ(*ok, l.ok);
    }
    ASSERT_TRUE(waitUntil([&] { return controller.view() == AgentView::Home; }, 10000));
    EXPECT_EQ(controller.balance(), 88000);
    EXPECT_EQ(controller.remainingSeconds(), 7 * 60);
    clock.advance(1000);
    EXPECT_EQ(controller.remainingSeconds(), 7 * 60 - 1);
    Endpoints::setApiBase(QString());

    // Ctrl+C's signal ends it cleanly.
    cafe.process.terminate();
    ASSERT_TRUE(cafe.process.waitForFinished(10000));
    EXPECT_EQ(cafe.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cafe.process.exitCode(), 0);
}

}  // namespace
}  // namespace quillarene
