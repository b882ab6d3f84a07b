/*
 * Runs the whole boot through bootLoad, against temporary data folders and a fake cloud and hub on
 * loopback, and checks what comes back: the progress reports, then either a shell object or an
 * error text. The load helper pumps the event loop until the outcome has arrived, so a test reads
 * a finished run. Tests then cast the shell to AgentApp and look at its controller, its art
 * library or the requests the cloud received. Developer mode and the API origin are shared by the
 * whole process, so they are set before a boot and put back after it.
 */
#include "boot_loader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/catalogue/game_art_library.h"
#include "core/cloud/endpoints.h"
#include "core/network/network_probe.h"
#include "core/runtime/config.h"
#include "core/runtime/developer_mode.h"
#include "core/runtime/stall_watch.h"
#include "features/kiosk/window_manager.h"
#include "features/shell/agent_app.h"
#include "lan/frame.h"
#include "support/fake_cloud.h"
#include "support/fake_hub.h"
#include "support/temp_data_dir.h"
#include "support/wait.h"

namespace quillarene {
namespace {

// The outcome stays empty until the finish callback fires, and that is how a waiting test knows
// that the boot is over.
struct LoadRun {
    std::vector<std::pair<QString, double>> reports;
    std::optional<BootApp::Outcome> outcome;
};

// Both callbacks write into run by reference, so run must outlive the boot. The developer flag
// goes into the context alone; a caller who wants the process-wide mode to match calls
// setDeveloperMode before this.
void load(LoadRun& run, bool developer, ImageHosts artHosts = {},
          WindowManager* windows = nullptr) {
    // Filled by position, so the values must follow the order of BootContext's members. The two
    // leading bools could be swapped without a compile error.
    BootContext context{developer, false, &SystemClock::instance(), std::move(artHosts)};
    context.windows = windows;
    bootLoad(
        context, [&run](const QString& s, double f) { run.reports.emplace_back(s, f); },
        [&run](BootApp::Outcome o) { run.outcome = std::move(o); });
    // A failed ASSERT leaves this helper and not the calling test, which then goes on with an
    // empty outcome.
    ASSERT_TRUE(test::waitUntil([&] { return run.outcome.has_value(); }));
}

// Counts the window steps that reach it.
class CountingWindows final : public WindowManager {
public:
    // The callback is dropped, so work that a caller defers to it does not run under this double.
    void waitUntilReadyToShow(const WindowOptions&, std::function<void()>) override {}
    void setSkipTaskbar(bool) override { ++steps; }
    void setAlwaysOnTop(bool) override { ++steps; }
    void setFullScreen(bool) override { ++steps; }
    void setResizable(bool) override { ++steps; }
    // Counts as a step like the others, and also keeps the size, so a test can check the
    // dimensions as well as the count.
    void setSize(const QSize& s) override {
        ++steps;
        size = s;
    }
    void centre() override { ++steps; }
    void alignTopCentre() override { ++steps; }
    void show() override { ++steps; }
    void focus() override { ++steps; }
    bool hasFocus() const override { return true; }
    // Left out of the count, which covers the calls that shape, place or show the window.
    void setPreventClose(bool) override {}
    bool preventClose() const override { return false; }
    // Says how many steps came, not which ones or in what order.
    int steps = 0;
    QSize size;
};

// Each half has its own data folder, so the developer run cannot pick up what the kiosk run saved.
// In both, run is declared after windows and so destroyed first: the shell is gone before the
// window object that the boot was given a raw pointer to.
TEST(BootLoader, TheWindowModeDriverShapesTheWindowOutsideDeveloperModeOnly) {
    {
        test::TempDataDir dirs;
        CountingWindows windows;
        LoadRun run;
        load(run, false, {}, &windows);
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<QObject>>(*run.outcome));
        // Not paired: the setup screen in the centred 1100 x 720 window.
        ASSERT_TRUE(test::waitUntil([&] { return windows.steps == 7; }));
        EXPECT_EQ(windows.size, QSize(1100, 720));
    }
    {
        test::TempDataDir dirs;
        CountingWindows windows;
        setDeveloperMode(true);
        LoadRun run;
        load(run, true, {}, &windows);
        // Switched off before the first assertion that could leave the test, so the mode does not
        // leak into later tests.
        setDeveloperMode(false);
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<QObject>>(*run.outcome));
        // Nothing signals that a step did not happen, so the loop spins for a fixed time to let a
        // stray one arrive before zero is checked.
        test::spinFor(200);
        EXPECT_EQ(windows.steps, 0);
    }
}

// The data folder starts empty, so the boot has to make a machine id itself. Comparing the id on
// disk with the one in the running controller catches an id that was made but not saved, or saved
// and then replaced.
TEST(BootLoader, ReportsRisingStatusesAndPersistsAFreshMachineId) {
    test::TempDataDir dirs;
    setDeveloperMode(true);
    LoadRun run;
    load(run, true);
    setDeveloperMode(false);

    const std::vector<std::pair<QString, double>> expected = {
        {"خواندن تنظیمات…", 0.15},
        {"اتصال به صندوق…", 0.45},
        {"آماده‌سازی تصاویر…", 0.8},
        {"آماده شد", 0.98}};
    EXPECT_EQ(run.reports, expected);
    // get_if gives null when the outcome holds an error text, so the next assertion covers both a
    // failed boot and an empty pointer.
    auto* shell = std::get_if<std::unique_ptr<QObject>>(&*run.outcome);
    ASSERT_TRUE(shell && *shell);
    auto* app = qobject_cast<AgentApp*>(shell->get());
    ASSERT_TRUE(app);
    EXPECT_TRUE(app->developer());

    // The developer data folder now holds the saved configuration with its machine id.
    const QString saved = QDir(dirs.appData()).filePath("Quillarene Agent (dev)/agent.json");
    // A second store reads the file afresh, so the check rests on what reached the disk.
    ConfigStore store(saved);
    EXPECT_EQ(store.load().machineId, app->controller()->config().machineId);
    EXPECT_EQ(app->controller()->view(), AgentView::Setup);
}

// The API origin and the image host both point at one fake cloud, so its request log shows all the
// traffic of the art load.
TEST(BootLoader, BuildsTheArtLibraryInTheDataFolderAndStartsItsLoad) {
    test::TempDataDir dirs;
    test::FakeCloud cloud;
    ASSERT_TRUE(cloud.listen());
    Endpoints::setApiBase(cloud.baseUrl());
    ImageHosts hosts;
    hosts.steamCdn = cloud.baseUrl();
    setDeveloperMode(true);
    LoadRun run;
    load(run, true, hosts);
    setDeveloperMode(false);

    auto* shell = std::get_if<std::unique_ptr<QObject>>(&*run.outcome);
    ASSERT_TRUE(shell && *shell);
    auto* app = qobject_cast<AgentApp*>(shell->get());
    ASSERT_TRUE(app && app->artLibrary());
    // Reads the library through Qt's property system as well, which must hand out the same object
    // as the C++ getter.
    EXPECT_EQ(app->property("artLibrary").value<GameArtLibrary*>(), app->artLibrary());
    EXPECT_EQ(
        app->artLibrary()->cacheDir(),
        QDir::toNativeSeparators(QDir(dirs.appData()).filePath("Quillarene Agent (dev)/art")));
    EXPECT_EQ(app->artLibrary()->hosts().steamCdn, cloud.baseUrl());
    // The load was started during the images step; the boot did not wait for it.
    EXPECT_TRUE(test::waitUntil(
        [&] { return cloud.count("GET", "/default-profile-images?kind=AGENT_WALLPAPER") == 1; }));
    // Needs no wait of its own: the load asks for the games before the wallpapers, so this request
    // was counted before the one awaited above.
    EXPECT_EQ(cloud.count("GET", "/games/paged?pageSize=24&sort=rating"), 1);
    // The shell goes first, so the library is destroyed while the origin still points at loopback
    // and not at the default.
    shell->reset();
    Endpoints::setApiBase(QString());
}

// Sets one environment variable for a scope and restores what was there.
class ScopedEnv {
public:
    // The old state is read in the initialisers, before the body overwrites the variable.
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    // qgetenv gives an empty array both for an unset variable and for one set to nothing, so had_
    // decides between restoring and removing.
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // Just the pointer is kept, so the name must outlive the scope, as a constant does.
    const char* name_;
    bool had_;
    QByteArray old_;
};

TEST(BootLoader, OnlyADeveloperRunTakesTheCloudFromTheEnvironment) {
    for (const bool developer : {true, false}) {
        SCOPED_TRACE(developer ? "developer" : "kiosk");
        test::TempDataDir dirs;
        // `named` is the variable's cloud; `standing` the origin already set (a kiosk would
        // keep its default: a loopback stand-in keeps the test off the internet).
        test::FakeCloud named, standing;
        ASSERT_TRUE(named.listen() && standing.listen());
        Endpoints::setApiBase(standing.baseUrl());
        ScopedEnv env(Endpoints::kApiBaseVariable, (" " + named.baseUrl() + "/ ").toUtf8());
        setDeveloperMode(developer);
        LoadRun run;
        load(run, developer);
        setDeveloperMode(false);
        auto* shell = std::get_if<std::unique_ptr<QObject>>(&*run.outcome);
        ASSERT_TRUE(shell && *shell);

        test::FakeCloud& used = developer ? named : standing;
        test::FakeCloud& unused = developer ? standing : named;
        EXPECT_EQ(Endpoints::apiBase(), used.baseUrl());
        EXPECT_TRUE(test::waitUntil([&] {
            return used.count("GET", "/default-profile-images?kind=AGENT_WALLPAPER") == 1;
        }));
        // Checked after the other cloud has had its request, when a boot that chose the wrong
        // origin would already have shown itself.
        EXPECT_TRUE(unused.requests().isEmpty());
        shell->reset();
        Endpoints::setApiBase(QString());
    }
}

// The watch is looked up among the controller's children, so it also has to be owned by the
// controller and go away with it.
TEST(BootLoader, OnlyAKioskRunWatchesForStallsInItsDataFolder) {
    for (const bool developer : {true, false}) {
        SCOPED_TRACE(developer ? "developer" : "kiosk");
        test::TempDataDir dirs;
        test::FakeCloud cloud;  // keeps the kiosk's default origin off the internet
        ASSERT_TRUE(cloud.listen());
        Endpoints::setApiBase(cloud.baseUrl());
        setDeveloperMode(developer);
        LoadRun run;
        load(run, developer);
        setDeveloperMode(false);
        auto* shell = std::get_if<std::unique_ptr<QObject>>(&*run.outcome);
        ASSERT_TRUE(shell && *shell);
        auto* app = qobject_cast<AgentApp*>(shell->get());
        ASSERT_TRUE(app);
        const auto watches = app->controller()->findChildren<StallWatch*>();
        if (developer) {
            EXPECT_TRUE(watches.isEmpty());
        } else {
            ASSERT_EQ(watches.size(), 1);
            // The kiosk's folder lies under programData, while the developer runs above use
            // appData. Separators are normalised so that the comparison holds on Windows too.
            EXPECT_EQ(QDir::fromNativeSeparators(watches[0]->file()),
                      QDir(dirs.programData()).filePath("Quillarene Agent/stalls.log"));
        }
        shell->reset();
        Endpoints::setApiBase(QString());
    }
}

TEST(Endpoints, TheEnvironmentOriginIsTakenOnlyWhenSetInDeveloperMode) {
    struct Case {
        bool developer;
        // nullopt stands for an unset variable, which is a different case from one that is set but
        // empty.
        std::optional<QByteArray> value;
        bool taken;
        QString base;
    };
    const QString fallback = QString::fromLatin1(Endpoints::kDefaultApiBase);
    const std::vector<Case> cases = {
        {true, QByteArray("http://127.0.0.1:4100/"), true, "http://127.0.0.1:4100"},
        {true, QByteArray("  https://api.example  "), true, "https://api.example"},
        {true, QByteArray(""), false, fallback},
        {true, QByteArray("   "), false, fallback},
        {true, std::nullopt, false, fallback},
        {false, QByteArray("http://127.0.0.1:4100"), false, fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or("<unset>").toStdString() + (c.developer ? " dev" : " kiosk"));
        // Clears the origin a former row may have taken; otherwise a row that expects the fallback
        // would see the old value.
        Endpoints::setApiBase(QString());
        // Filled just for rows with a value; its destructor then restores the variable at the end
        // of the iteration.
        std::optional<ScopedEnv> env;
        if (c.value)
            env.emplace(Endpoints::kApiBaseVariable, *c.value);
        else
            qunsetenv(Endpoints::kApiBaseVariable);
        // The call also installs the origin, so it has to run before apiBase is read.
        EXPECT_EQ(Endpoints::takeApiBaseFromEnvironment(c.developer), c.taken);
        EXPECT_EQ(Endpoints::apiBase(), c.base);
    }
    Endpoints::setApiBase(QString());
}

// Follows one telemetry message from the injected sampler and probe, through the controller and
// the signed hub link, to the text the hub received.
TEST(BootLoader, TheRunningAgentsTelemetryCarriesTheSampleAndTheProbesKeys) {
    test::TempDataDir dirs;
    test::FakeCloud cloud;  // the ping target and the art library stay on loopback
    ASSERT_TRUE(cloud.listen());
    Endpoints::setApiBase(cloud.baseUrl());
    // The hub gets these bytes and the configuration gets them as hex, so each side can verify
    // what the other signs.
    const QByteArray secret = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    test::FakeHub hub(QStringLiteral("a1"), secret);
    ASSERT_TRUE(hub.listen());
    // Set before the configuration is written, so that the writing and the boot happen in one mode
    // and share one data folder.
    setDeveloperMode(true);
    {
        ConfigStore store(agentDataFile(QStringLiteral("agent.json")));
        AgentConfig c(QStringLiteral("cd").repeated(16), "PC-7");
        c.hubHost = "127.0.0.1";
        c.hubPort = hub.port();
        c.agentId = "a1";
        c.secretHex = hexOf(secret);
        // The save finishes through a callback. Booting before it has run could find no pairing,
        // and the agent would not connect to the hub.
        bool saved = false;
        store.save(c, [&](bool, const QString&) { saved = true; });
        ASSERT_TRUE(test::waitUntil([&] { return saved; }));
    }

    QString probedHost;
    BootContext context{true, false, &SystemClock::instance(), {}};
    context.makeSystemSampler = [] {
        // The values are picked to show the formatting: the missing first one becomes null, 200.04
        // becomes 200.0 and 931.5134 becomes 931.5.
        return std::make_unique<MemorySystemSampler>(
            SystemSample{std::nullopt, 41, 16384, 200.04, 931.5134, 86400});
    };
    context.makeNetworkProbe = [&](const QString& host) {
        probedHost = host;
        // The two pings cover both cases: gw lost 0 of 4 and has a time, while net lost all 4 and
        // so has null for its time.
        return std::make_unique<MemoryNetworkProbe>(
            QJsonObject{{"rx", 1250},
                        {"tx", 300},
                        {"gw", QJsonObject{{"ms", 2}, {"sent", 4}, {"lost", 0}}},
                        {"net", QJsonObject{{"ms", QJsonValue()}, {"sent", 4}, {"lost", 4}}}});
    };
    LoadRun run;
    bootLoad(
        context, [&run](const QString& s, double f) { run.reports.emplace_back(s, f); },
        [&run](BootApp::Outcome o) { run.outcome = std::move(o); });
    ASSERT_TRUE(test::waitUntil([&] { return run.outcome.has_value(); }));
    auto* shell = std::get_if<std::unique_ptr<QObject>>(&*run.outcome);
    ASSERT_TRUE(shell && *shell);
    EXPECT_EQ(probedHost, "127.0.0.1");  // the cloud API's host

    ASSERT_TRUE(test::waitUntil([&] { return !hub.framesOf("hello").isEmpty(); }, 10000));
    hub.sendSigned("state", {{"mode", "locked"}});  // online: telemetry at once
    // Gives the first telemetry message as raw text, or an empty string while none has come. The
    // text is kept because QJsonObject sorts its keys, which would hide the order checked below.
    auto telemetryText = [&hub]() -> QString {
        for (const QString& raw : hub.rawMessages())
            if (raw.contains(R"("kind":"telemetry")")) return raw;
        return {};
    };
    ASSERT_TRUE(test::waitUntil([&] { return !telemetryText().isEmpty(); }, 10000));
    const QString raw = telemetryText();
    // The sample's keys first, in their order, then the probe's.
    EXPECT_TRUE(raw.contains(
        R"({"cpu":null,"ram":41,"ramMb":16384,"diskFree":200.0,"diskTotal":931.5,"up":86400,)"))
        << raw.toStdString();
    const auto frame = Frame::decode(raw);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->verify(hub.key()));
    const QJsonObject data = frame->d().value("data").toObject();
    EXPECT_EQ(data.value("rx").toInteger(), 1250);
    EXPECT_EQ(data.value("tx").toInteger(), 300);
    EXPECT_EQ(data.value("gw").toObject().value("ms").toInteger(), 2);
    // The JSON null has to come back as an empty time, not as 0 ms.
    EXPECT_EQ(PingStat::fromJson(data.value("net")), (PingStat{std::nullopt, 4, 4}));
    // These two keys come from neither injected source, so just their presence is checked.
    EXPECT_TRUE(data.contains("app"));
    EXPECT_TRUE(data.contains("rss"));

    // The agent goes first, while the hub, the cloud and the mode it was started with are still in
    // place.
    shell->reset();
    setDeveloperMode(false);
    Endpoints::setApiBase(QString());
}

TEST(BootLoader, AFailedFirstSaveFailsTheRun) {
    test::TempDataDir dirs;
    setDeveloperMode(false);
    // A folder where agent.json belongs: the file can never be put in place.
    ASSERT_TRUE(QDir().mkpath(QDir(dirs.programData()).filePath("Quillarene Agent/agent.json")));
    LoadRun run;
    load(run, false);
    // The QString alternative is the error text. Its wording is left open; what counts is that no
    // shell was handed out.
    EXPECT_TRUE(std::holds_alternative<QString>(*run.outcome));
}

}  // namespace
}  // namespace quillarene
