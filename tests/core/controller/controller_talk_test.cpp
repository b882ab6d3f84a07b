// The controller's talk glue and device snapshot over the real talk launcher and library, with
// the installation itself played by a fake.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "core/cloud/api.h"
#include "core/controller/controller.h"
#include "core/controller/controller_deps.h"
#include "core/platform/device_settings.h"
#include "core/runtime/config.h"
#include "core/runtime/core_texts.h"
#include "core/talk/talk_companion.h"
#include "core/talk/talk_plugin.h"
#include "game_share/library/game_library.h"
#include "game_share/library/launch_list.h"
#include "game_share/pc_files.h"
#include "lan/models.h"
#include "support/fake_clock.h"
#include "support/fake_process_runner.h"
#include "support/fake_talk_installer.h"
#include "support/wait.h"

namespace quillarene {
namespace {

// Windows paths that PcFiles maps into a temporary folder, so nothing outside that folder is
// touched through them.
const QString kLocal = QStringLiteral("C:\\Users\\Player\\AppData\\Local");
const QString kExe = QStringLiteral(
    "C:\\Users\\Player\\AppData\\Local\\Programs\\Quillarene Talk\\quillarene_talk.exe");

// Records whether snapshots were applied as a customer's change or put back as read.
class RecordingDeviceSettings final : public DeviceSettings {
public:
    // Answers before returning, so the caller has the snapshot without another turn of the event
    // loop.
    void read(QObject*, std::function<void(std::optional<DeviceSnapshot>)> done) override {
        done(value);
    }
    // Records the call but leaves value alone, so value still holds the first reading when a test
    // compares it with what was restored. The callback may be empty.
    void apply(const DeviceSnapshot& s, QObject*, std::function<void(bool)> done) override {
        calls.push_back({"apply", s});
        if (done) done(true);
    }
    void restore(const DeviceSnapshot& s, QObject*, std::function<void(bool)> done) override {
        calls.push_back({"restore", s});
        if (done) done(true);
    }
    DeviceSnapshot value;
    std::vector<std::pair<QString, DeviceSnapshot>> calls;
};

// No hub or cloud takes part: tests push states and commands straight into the controller and read
// its event queue. The library keeps references to the runner, clock and files, so it is declared
// after them and destroyed before them.
class ControllerTalkTest : public ::testing::Test {
protected:
    ControllerTalkTest() : store(dir.filePath("agent.json"), clock) {
        files.mapDrive(u'C', pc.path());
        files.setEnvironment(QHash<QString, QString>{{"LOCALAPPDATA", kLocal}});
        // Commands that a test has not scripted get this result from the fake runner.
        runner.setFallback(test::finishedWith("", 1));
        library = std::make_unique<GameLibrary>(runner, clock, files, dir.filePath("icons"));
        // The lookup runs each time the library asks, so a companion installed halfway through a
        // test is found.
        library->setTalkLocator([this] { return locateTalkExe(files); });
    }

    std::unique_ptr<AgentController> make(bool developer = false) {
        ControllerDeps deps;
        deps.store = &store;
        deps.clock = &clock;
        deps.runner = &runner;
        deps.deviceSettings = &devices;
        deps.library = library.get();
        deps.starter = &starter;
        deps.talkInstaller = &installer;
        deps.dataDir = [this] { return data.path(); };
        deps.developer = developer;
        auto c = std::make_unique<AgentController>(deps);
        bool started = false;
        c->start([&](std::optional<QString>) { started = true; });
        // The start needs due work to run on the fake clock, which moves only when told to.
        clock.advance(0);
        EXPECT_TRUE(test::waitUntil([&] { return started; }));
        return c;
    }
    // Creates an empty file where the companion would be; its presence is enough for these tests.
    // The folders come first because opening a file for writing does not create them.
    void installCompanion() {
        const QString local = files.toLocal(kExe);
        QDir().mkpath(QFileInfo(local).absolutePath());
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The parsed state is used without a check, so the JSON passed in must be a valid state.
    static void state(AgentController& c, const char* json) {
        c.onState(*AgentState::fromJson(QJsonDocument::fromJson(json).object()));
    }
    static void installOrder(AgentController& c) {
        c.onCommand(QJsonObject{{"kind", "plugin-install"}, {"name", "talk"}});
    }
    // The data of the queued "plugin-progress" events, in order.
    static QList<QJsonObject> reports(const AgentController& c) {
        // Reading does not empty the queue, so the number of reports grows over a test: the second
        // one is found at index 1.
        QList<QJsonObject> out;
        for (const QJsonObject& e : c.queuedEvents())
            if (e.value("kind") == QLatin1String("plugin-progress")) {
                // The stamp differs from run to run. It is checked for presence and then removed,
                // so that tests can compare whole objects.
                QJsonObject data = e.value("data").toObject();
                EXPECT_TRUE(data.contains("at"));  // the queue's stamp
                data.remove("at");
                out << data;
            }
        return out;
    }
    // Only the first of the five rounds moves the clock by ms; the others advance it by zero to
    // run work that the earlier rounds set off. settle(5000) is therefore 5 s, not 25.
    void settle(qint64 ms = 0) {
        for (int i = 0; i < 5; ++i) {
            test::spinFor(1);
            clock.advance(i == 0 ? ms : 0);
        }
    }
    QStringList sessionFiles() const {
        return QDir(data.path()).entryList({"talk-session*"}, QDir::Files);
    }

    // The store is built from dir and clock, so both must stay above it. Session files go to data,
    // apart from the configuration in dir.
    QTemporaryDir dir, pc, data;
    test::FakeClock clock;
    ConfigStore store;
    PcFiles files;
    test::FakeProcessRunner runner;
    test::FakeProgramStarter starter;
    test::FakeTalkInstaller installer;
    RecordingDeviceSettings devices;
    std::unique_ptr<GameLibrary> library;
};

TEST_F(ControllerTalkTest, AnInstallOrderWaitsOutTheSessionAndReportsTheVersion) {
    auto c = make();
    state(*c, R"({"mode":"active","rem":600})");
    installOrder(*c);
    // Ten seconds pass with the order waiting. After the PC locks, five are enough for it to
    // start.
    settle(5000);
    settle(5000);
    EXPECT_TRUE(installer.runs.isEmpty());  // never while a customer plays
    installOrder(*c);                       // already waiting: not a second one

    state(*c, R"({"mode":"locked"})");
    settle(5000);
    ASSERT_EQ(installer.runs.size(), 1);
    // An order that arrives during an installation is absorbed as well.
    installOrder(*c);
    EXPECT_EQ(installer.runs.size(), 1);

    // The fake installer writes no files, so the companion is put in place by hand before success
    // is reported.
    installCompanion();
    installer.runs[0].progress("downloading", 40);  // running reports are not queued
    installer.runs[0].done(TalkInstallResult::installed("1.4.2"));
    ASSERT_TRUE(test::waitUntil([&] { return !reports(*c).isEmpty(); }));
    EXPECT_EQ(reports(*c),
              (QList<QJsonObject>{QJsonObject{
                  {"name", "talk"}, {"stage", "done"}, {"pct", 100}, {"version", "1.4.2"}}}));
    // The launch list learnt the companion.
    EXPECT_TRUE(library->talkItem().has_value());
    EXPECT_FALSE(c->talk()->installing());

    // Now present: the next order answers at once.
    installOrder(*c);
    // With the companion present the order is answered by a second "done" report and the installer
    // is not called.
    EXPECT_EQ(installer.runs.size(), 1);
    EXPECT_EQ(reports(*c).size(), 2);
    EXPECT_EQ(reports(*c).last().value("stage"), "done");
}

TEST_F(ControllerTalkTest, AFailedInstallReportsItsCode) {
    auto c = make();
    installOrder(*c);
    // With no session there is nothing to wait for, so the run has begun by the time the order
    // returns.
    ASSERT_EQ(installer.runs.size(), 1);
    // The installer's code is passed on as msg, next to a pct of 0. A failed report has no
    // version.
    installer.runs[0].done(TalkInstallResult::failed("sha"));
    ASSERT_TRUE(test::waitUntil([&] { return reports(*c).size() == 1; }));
    EXPECT_EQ(reports(*c)[0],
              (QJsonObject{{"name", "talk"}, {"stage", "failed"}, {"pct", 0}, {"msg", "sha"}}));

    // A failure the installer did not sort counts as "install"; the next order may run again.
    installOrder(*c);
    ASSERT_EQ(installer.runs.size(), 2);
    installer.runs[1].done(std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return reports(*c).size() == 2; }));
    EXPECT_EQ(reports(*c)[1].value("msg"), "install");
}

TEST_F(ControllerTalkTest, DeveloperModeInstallsNothing) {
    auto c = make(true);
    installOrder(*c);
    settle();
    EXPECT_TRUE(installer.runs.isEmpty());
    // The order is dropped without a reply, not even a "failed" report.
    EXPECT_TRUE(reports(*c).isEmpty());
}

TEST_F(ControllerTalkTest, TheTalkItemOpensOnlyForASignedInCustomer) {
    installCompanion();
    auto c = make();
    // This session has no account tokens, so the launch is refused with a text and no program is
    // started.
    state(*c, R"({"mode":"active","rem":600})");
    const LaunchItem item = talkLaunchItem(kExe);
    std::optional<std::optional<QString>> outcome;
    c->launch(item, [&](std::optional<QString> r) { outcome = r; });
    settle();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, texts::talkNeedsAccount);
    EXPECT_TRUE(starter.calls().isEmpty());

    c->auth()->setTokens(TokenPair{"A1", "R1"});
    // Cleared so that the first launch's result cannot pass for the second's.
    outcome.reset();
    c->launch(item, [&](std::optional<QString> r) { outcome = r; });
    settle(600);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, std::nullopt);
    ASSERT_EQ(starter.calls().size(), 1);
    // The starter is a fake, so no companion reads the file and it is still there when the session
    // ends.
    EXPECT_EQ(sessionFiles().size(), 1);
    EXPECT_EQ(c->config().recent.value(0), "plugin:talk");
    EXPECT_FALSE(c->homeFlag());  // the session chip shows

    // The session ends before the companion read its file: the tokens go with the session.
    state(*c, R"({"mode":"locked"})");
    EXPECT_TRUE(sessionFiles().isEmpty());
}

TEST_F(ControllerTalkTest, StartUpRemovesSessionFilesACrashLeftBehind) {
    QFile left(QDir(data.path()).filePath("talk-session-00ff.json"));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write(R"({"a":"old","r":"old"})");
    // Closing writes the buffered text out and frees the file, which Windows may otherwise refuse
    // to delete.
    left.close();
    auto c = make();
    EXPECT_TRUE(sessionFiles().isEmpty());
}

// The session's end puts back what its start read, even values a customer could not choose.
TEST_F(ControllerTalkTest, TheSessionEndRestoresTheSnapshotAsRead) {
    // Two of the fields are unset, and the comparison at the end covers them too.
    devices.value = DeviceSnapshot{0.3, true, std::nullopt, std::nullopt, 20, false, true, 1200};
    auto c = make();
    state(*c, R"({"mode":"active","rem":600})");
    // Gives the session start time to read the devices before the customer changes anything; a
    // later reading could take the change for the original.
    settle();
    DeviceSnapshot slower;
    slower.doubleClickMs = 100;
    c->applyDeviceSettings(slower);
    state(*c, R"({"mode":"locked"})");
    settle();
    // Exactly two calls: the customer's change, then one restore with the complete first reading
    // instead of the changed value.
    ASSERT_EQ(devices.calls.size(), 2u);
    EXPECT_EQ(devices.calls[0].first, "apply");
    EXPECT_EQ(devices.calls[1].first, "restore");
    EXPECT_EQ(devices.calls[1].second, devices.value);
}

}  // namespace
}  // namespace quillarene
