#include "boot_loader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/config.h"
#include "core/developer_mode.h"
#include "features/agent_app.h"
#include "support/temp_data_dir.h"
#include "support/wait.h"

namespace quillarene {
namespace {

struct LoadRun {
    std::vector<std::pair<QString, double>> reports;
    std::optional<BootApp::Outcome> outcome;
};

void load(LoadRun& run, bool developer) {
    bootLoad(
        BootContext{developer, false, &SystemClock::instance()},
        [&run](const QString& s, double f) { run.reports.emplace_back(s, f); },
        [&run](BootApp::Outcome o) { run.outcome = std::move(o); });
    ASSERT_TRUE(test::waitUntil([&] { return run.outcome.has_value(); }));
}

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
    auto* shell = std::get_if<std::unique_ptr<QObject>>(&*run.outcome);
    ASSERT_TRUE(shell && *shell);
    auto* app = qobject_cast<AgentApp*>(shell->get());
    ASSERT_TRUE(app);
    EXPECT_TRUE(app->developer());

    // The developer data folder now holds the saved configuration with its machine id.
    const QString saved = QDir(dirs.appData()).filePath("Quillarene Agent (dev)/agent.json");
    ConfigStore store(saved);
    EXPECT_EQ(store.load().machineId, app->controller()->config().machineId);
    EXPECT_EQ(app->controller()->view(), AgentView::setup);
}

TEST(BootLoader, AFailedFirstSaveFailsTheRun) {
    test::TempDataDir dirs;
    setDeveloperMode(false);
    // A folder where agent.json belongs: the file can never be put in place.
    ASSERT_TRUE(QDir().mkpath(QDir(dirs.programData()).filePath("Quillarene Agent/agent.json")));
    LoadRun run;
    load(run, false);
    EXPECT_TRUE(std::holds_alternative<QString>(*run.outcome));
}

}  // namespace
}  // namespace quillarene
