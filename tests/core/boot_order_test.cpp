// The loader's whole order as its seams report it, and what a failed run leaves behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTcpServer>

#include "boot_loader.h"
#include "core/cloud/endpoints.h"
#include "core/controller/controller.h"
#include "core/network/network_probe.h"
#include "core/runtime/config.h"
#include "core/runtime/developer_mode.h"
#include "features/shell/agent_app.h"
#include "game_share/transfer/server/transfer_server.h"
#include "support/fake_cloud.h"
#include "support/fake_hub.h"
#include "support/temp_data_dir.h"
#include "support/wait.h"

namespace quillarene {
namespace {

// Does nothing, so a kiosk run can build and start its guards without affecting the machine the
// tests run on.
class InertKeyGuard final : public KeyGuard {
public:
    void start() override {}
    void stop() override {}
};
class InertScreenGuard final : public ScreenGuard {
public:
    void configure(bool, bool, bool) override {}
    void tick() override {}
    void disable() override {}
};

// One cafe on loopback: the cloud keeps the kiosk's origin off the internet.
class BootOrder : public ::testing::Test {
protected:
    // Prepares a context that each test may adjust before it boots. The factories capture the
    // fixture, which outlives the boots made in a test body.
    void SetUp() override {
        ASSERT_TRUE(cloud.listen());
        Endpoints::setApiBase(cloud.baseUrl());
        context.clock = &SystemClock::instance();
        context.makeSystemSampler = [] { return std::make_unique<NullSystemSampler>(); };
        context.makeNetworkProbe = [](const QString&) {
            return std::make_unique<MemoryNetworkProbe>(QJsonObject{});
        };
        // Both guard factories raise one counter, so 2 means that each guard was built and 0 that
        // neither factory was used.
        context.makeKeyGuard = [this] {
            ++guardsMade;
            return std::make_unique<InertKeyGuard>();
        };
        context.makeScreenGuard = [this] {
            ++guardsMade;
            return std::make_unique<InertScreenGuard>();
        };
        // Called at each step of the boot with the object built there, or null if there is none.
        // Returning a text makes the run fail at that step. An empty failAt matches no step name,
        // so by default the run goes through.
        context.onStep = [this](const QString& step, QObject* built) -> std::optional<QString> {
            log << step;
            if (built) objects << QPointer<QObject>(built);
            if (step == failAt) return QStringLiteral("failed at ") + step;
            return std::nullopt;
        };
    }
    // Runs before the fixture's members are destroyed, so the origin stops pointing at the cloud
    // while the cloud still exists.
    void TearDown() override {
        setDeveloperMode(false);
        Endpoints::setApiBase(QString());
    }

    // Progress goes into the same log as the steps, so the expected lists also fix where each
    // report falls between them: 0.15 is logged as "report 0.15".
    BootApp::Outcome load() {
        std::optional<BootApp::Outcome> outcome;
        bootLoad(
            context, [this](const QString&, double f) { log << QString("report %1").arg(f); },
            [&](BootApp::Outcome o) { outcome = std::move(o); });
        EXPECT_TRUE(test::waitUntil([&] { return outcome.has_value(); }, 10000));
        // A boot that did not answer in time becomes an error outcome, so the caller's check fails
        // cleanly instead of reading an empty optional.
        return outcome ? std::move(*outcome) : BootApp::Outcome(QStringLiteral("no answer"));
    }

    // A QPointer turns null when its object is deleted, so this counts what is still alive of
    // everything the hook was shown.
    int liveObjects() const {
        return int(std::count_if(objects.begin(), objects.end(),
                                 [](const QPointer<QObject>& p) { return !p.isNull(); }));
    }

    // Writes a paired configuration aimed at the hub.
    void writePairedConfig() {
        // The hub must be listening before this runs, since its port is written into the file.
        ConfigStore store(agentDataFile(QStringLiteral("agent.json")));
        AgentConfig c(QStringLiteral("cd").repeated(16), "PC-3");
        c.hubHost = "127.0.0.1";
        c.hubPort = hub.port();
        c.agentId = "a1";
        c.secretHex = hexOf(secret);
        bool saved = false;
        // Takes over the result, so a save that failed shows up as a timeout below.
        store.save(c, [&](bool ok, const QString&) { saved = ok; });
        ASSERT_TRUE(test::waitUntil([&] { return saved; }));
    }

    // Port 0 lets the system choose. The probe closes on return, which leaves the number free for
    // the agent to bind.
    static quint16 freePort() {
        QTcpServer probe;
        EXPECT_TRUE(probe.listen(QHostAddress::AnyIPv4, 0));
        return probe.serverPort();
    }
    // Tries the port on all IPv4 interfaces and lets it go again on return, so asking does not
    // occupy it.
    static bool canBind(quint16 port) {
        QTcpServer probe;
        return probe.listen(QHostAddress::AnyIPv4, port);
    }

    test::TempDataDir dirs;
    test::FakeCloud cloud;
    // Declared before the hub, because members are initialised in this order and the hub is built
    // from it.
    const QByteArray secret = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    test::FakeHub hub{QStringLiteral("a1"), secret};
    BootContext context;
    QStringList log;
    QList<QPointer<QObject>> objects;
    QString failAt;
    int guardsMade = 0;
};

// The whole log is compared, so a missing, extra or moved step fails the test. Someone who adds a
// service to the boot has to place it in this list.
TEST_F(BootOrder, AKioskRunBuildsEveryServiceInTheFixedOrder) {
    BootApp::Outcome outcome = load();
    // The streamed text is evaluated only when the assertion fails, so std::get does not throw on
    // a good outcome.
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<QObject>>(outcome))
        << std::get<QString>(outcome).toStdString();
    const QStringList expected = {"report 0.15",
                                  "preferences",
                                  "httpClient",
                                  "apiClient",
                                  "artLibrary",
                                  "configStore",
                                  "gameInfo",
                                  "networkProbe",
                                  "steamWatcher",
                                  "telemetryExtras",
                                  "steamLinkProbe",
                                  "systemSampler",
                                  "controller",
                                  "report 0.45",
                                  "controllerStart",
                                  "steamPolling",
                                  "report 0.8",
                                  "artLoad",
                                  "stallWatch",
                                  "music",
                                  "keyGuard",
                                  "screenGuard",
                                  "windowModeDriver",
                                  "report 0.98",
                                  "theme",
                                  "app"};
    // The reports at 0.45 and 0.8 come before the work they announce, controllerStart and artLoad.
    EXPECT_EQ(log, expected);
    EXPECT_EQ(guardsMade, 2);
    // The shell holds the controller, the art library, the music service and the theme.
    auto* app = qobject_cast<AgentApp*>(std::get<std::unique_ptr<QObject>>(outcome).get());
    ASSERT_TRUE(app);
    EXPECT_TRUE(app->controller() && app->artLibrary() && app->music() && app->theme());
    EXPECT_FALSE(app->developer());
}

// The list is the kiosk's 26 entries less stallWatch, keyGuard and screenGuard, which leaves 23 in
// the same order.
TEST_F(BootOrder, ADeveloperRunLeavesOutTheStallWatchAndTheGuards) {
    // The process-wide mode and the context's flag are separate, so both are set to describe one
    // kind of run.
    setDeveloperMode(true);
    context.developer = true;
    BootApp::Outcome outcome = load();
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<QObject>>(outcome));
    const QStringList expected = {
        "report 0.15",    "preferences",   "httpClient",   "apiClient",    "artLibrary",
        "configStore",    "gameInfo",      "networkProbe", "steamWatcher", "telemetryExtras",
        "steamLinkProbe", "systemSampler", "controller",   "report 0.45",  "controllerStart",
        "steamPolling",   "report 0.8",    "artLoad",      "music",        "windowModeDriver",
        "report 0.98",    "theme",         "app"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(guardsMade, 0);
    auto* app = qobject_cast<AgentApp*>(std::get<std::unique_ptr<QObject>>(outcome).get());
    ASSERT_TRUE(app && app->music());
    // The music service is still built, but without its hot keys.
    EXPECT_FALSE(app->music()->hotKeys());
}

TEST_F(BootOrder, ARetryAfterAFailedFirstSaveLeavesOneController) {
    ASSERT_TRUE(hub.listen());
    context.transferPort = freePort();
    // A folder where agent.json belongs: the first save can never put the file in place.
    const QString file = QDir(dirs.programData()).filePath("Quillarene Agent/agent.json");
    ASSERT_TRUE(QDir().mkpath(file));
    // Each run calls the loader again with the same context, so the retry takes the same way
    // through the boot as the first attempt.
    BootApp boot(
        [this](BootApp::Progress progress, std::function<void(BootApp::Outcome)> done) {
            bootLoad(context, std::move(progress), std::move(done));
        },
        0);
    boot.run();
    ASSERT_TRUE(test::waitUntil([&] { return boot.failed(); }, 10000));
    const int firstRun = int(objects.size());
    // Without this, the zero below would also hold for a run that had built nothing.
    ASSERT_GT(firstRun, 0);
    // Everything the failed run built is gone before the boot screen heard of the failure.
    EXPECT_EQ(liveObjects(), 0);
    // Places the failure: the controller had been built but not yet started.
    EXPECT_TRUE(log.contains("controller"));
    EXPECT_FALSE(log.contains("controllerStart"));

    // The cafe repairs the file; the retry pairs with the hub.
    ASSERT_TRUE(QDir(file).removeRecursively());
    // Has to follow the removal of the folder, which stood where this file goes.
    writePairedConfig();
    // Cleared so that the count of "controller" below speaks for the retry alone.
    log.clear();
    boot.run();
    ASSERT_TRUE(test::waitUntil([&] { return boot.loaded(); }, 10000));
    ASSERT_TRUE(test::waitUntil([&] { return !hub.framesOf("hello").isEmpty(); }, 10000));
    // One connection right after the first hello proves little, so a second link is given time to
    // appear.
    test::spinFor(300);
    // A controller left over from the failed run would have connected as well and made this 2.
    EXPECT_EQ(hub.connections(), 1);
    EXPECT_EQ(log.count("controller"), 1);
    auto* app = qobject_cast<AgentApp*>(boot.shell());
    ASSERT_TRUE(app);
    GameTransferServer* server = app->controller()->transferServer();
    ASSERT_TRUE(server);
    EXPECT_TRUE(server->isListening());
    EXPECT_EQ(server->serverPort(), context.transferPort);
}

TEST_F(BootOrder, AFailureAfterTheHubLinkReleasesTheLinkAndTheTransferPort) {
    ASSERT_TRUE(hub.listen());
    context.transferPort = freePort();
    writePairedConfig();
    // A service after the controller's start fails: its link and server are already up.
    failAt = "steamPolling";
    BootApp::Outcome outcome = load();
    ASSERT_TRUE(std::holds_alternative<QString>(outcome));
    EXPECT_EQ(std::get<QString>(outcome), "failed at steamPolling");
    EXPECT_EQ(liveObjects(), 0);
    // The hub notices the closed link when its own socket event is handled, so this is waited for,
    // while the objects must already be gone.
    ASSERT_TRUE(test::waitUntil([&] { return !hub.hasClient(); }, 5000));
    EXPECT_TRUE(canBind(context.transferPort));

    // All three start afresh for the second boot; with failAt still set it would fail at the same
    // step.
    failAt.clear();
    objects.clear();
    log.clear();
    outcome = load();
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<QObject>>(outcome));
    auto* app = qobject_cast<AgentApp*>(std::get<std::unique_ptr<QObject>>(outcome).get());
    ASSERT_TRUE(app);
    // The count covers both runs, one link each, and hasClient says that the second is still open.
    ASSERT_TRUE(test::waitUntil([&] { return hub.connections() == 2 && hub.hasClient(); }, 10000));
    EXPECT_TRUE(app->controller()->transferServer()->isListening());
    // Shows that canBind does report a held port, which gives the checks for a free one their
    // meaning.
    EXPECT_FALSE(canBind(context.transferPort));
    // The shell gone, the port is free again.
    std::get<std::unique_ptr<QObject>>(outcome).reset();
    // Lets the event loop finish any deferred closing before the port is tried.
    test::spinFor(100);
    EXPECT_TRUE(canBind(context.transferPort));
}

}  // namespace
}  // namespace quillarene
