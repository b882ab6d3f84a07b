/*
 * Tests the agent's controller against fakes held in one fixture: a test stores a configuration,
 * builds a controller with make(), starts it, hands it states, commands and settings as the hub
 * link would, then checks the view, the texts, the files and the queued events. Time is a fake
 * clock moved by the tests, while process results and queued calls need the Qt event loop, so many
 * steps advance the clock and then wait. The controller holds pointers into the fixture and must
 * be destroyed before it. Restarts are played by a second make() on the same temporary folder.
 * Later parts test launching, the shell's content box, the admin hot key and the notify signals.
 */
#include "core/controller/controller.h"
#include "core/cloud/api.h"
#include "core/controller/controller_deps.h"
#include "core/network/telemetry_extra.h"
#include "core/pc/system_stats.h"
#include "core/platform/device_settings.h"
#include "core/steam/agent_services.h"
#include "game_share/library/app_launcher.h"
#include "game_share/library/game_library.h"
#include "lan/agent_link.h"
#include "lan/models.h"
#include "lan/topup.h"
#include "lan/update_progress.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <algorithm>

#include "lan/admin_auth.h"
#include "lan/frame.h"
#include "support/fake_clock.h"
#include "support/fake_talk_installer.h"
#include "support/wait.h"

namespace quillarene {

// Records every program run and answers with a scripted result.
class RecordingRunner final : public ProcessRunner {
public:
    struct Call {
        QString program;
        QStringList args;
    };
    // The call is recorded at once but the result is posted to the event loop, so a caller sees
    // its answer only after run() has returned, as with a real process. Tests can therefore check
    // the calls right away and must wait for their effects. Qt drops the posted call if the
    // context object is destroyed first.
    void run(const QString& program, const QStringList& args, int, QObject* context,
             Done done) override {
        calls.push_back({program, args});
        // Copied now, so a test that changes the scripted answer afterwards does not alter a
        // result already on its way.
        ProcessResult r = answer;
        QMetaObject::invokeMethod(
            context ? context : qApp,
            [r, done] {
                if (done) done(r);
            },
            Qt::QueuedConnection);
    }
    std::vector<Call> calls;
    // A program that started, did not run past its time and ended with exit code 0. The update
    // tests replace it to play a probe that fails.
    ProcessResult answer{true, false, 0, {}, {}};
};

// The telemetry data as Qt reads them.
std::optional<QJsonObject> telemetryOf(AgentController& c) {
    // Gives nullopt when the controller has no telemetry at all, which is what happens once the
    // sampler returns no sample.
    const std::optional<WireJson> data = c.telemetryData();
    if (!data) return std::nullopt;
    return data->toJsonValue().toObject();
}

class FixedSampler final : public SystemSampler {
public:
    std::optional<SystemSample> sample() override { return value; }
    // The free disk space is 100.04 on purpose: the telemetry test expects 100.0, which shows the
    // rounding to one decimal. Resetting the value plays a sampler that cannot read the system.
    std::optional<SystemSample> value = SystemSample{42, 63, 16384, 100.04, 476.9, 3600};
};

// An extra source of telemetry keys that answers inside collect(), reports failure, or stays
// silent without calling back. In silent mode just the controller's own time limit can end the
// wait.
class ScriptedExtra final : public TelemetryExtra {
public:
    enum class Mode { answer, fail, silent };
    ScriptedExtra(Mode mode, QJsonObject keys) : mode(mode), keys(std::move(keys)) {}
    void collect(QObject*, std::function<void(std::optional<QJsonObject>)> done) override {
        // Counted before the mode is looked at, so a test can see that a silent extra was asked.
        ++calls;
        if (mode == Mode::answer) done(keys);
        if (mode == Mode::fail) done(std::nullopt);
    }
    // Can be changed between gatherings: the extras test turns working extras silent to let their
    // earlier results grow old.
    Mode mode;
    QJsonObject keys;
    int calls = 0;
};

class RecordingServices final : public AgentServices {
public:
    void syncGameInfo() override { calls << "syncGameInfo"; }
    QStringList calls;
};

class AgentControllerTest : public ::testing::Test {
protected:
    // The store is built from the folder and the clock, so both must be declared before it among
    // the members below.
    AgentControllerTest() : store(dir.filePath("agent.json"), clock) {}

    // Builds a controller on the fixture's fakes without starting it. The extras and the launcher
    // override are read here, so a test has to set them before the call. Calling it again gives a
    // second agent on the same folder and clock, which is how the tests play a restart.
    std::unique_ptr<AgentController> make(bool developer = false, bool shell = false) {
        ControllerDeps deps;
        deps.store = &store;
        deps.clock = &clock;
        deps.runner = &runner;
        deps.sampler = &sampler;
        deps.deviceSettings = &devices;
        deps.dataDir = [this] { return dir.path(); };
        deps.developer = developer;
        deps.shell = shell;
        deps.services = &services;
        deps.extras = extras;
        deps.launcher = launcherOverride;
        deps.talkInstaller = &talkInstaller;
        // Answers before it returns, so the logo is in place as soon as the settings push that
        // asked for it has been handled. The bytes are read at each call, so a test can make a
        // later download fail.
        deps.fetchImage = [this](const QString& url, QObject*,
                                 std::function<void(std::optional<QByteArray>)> done) {
            fetched << url;
            done(imageBytes);
        };
        return std::make_unique<AgentController>(deps);
    }
    // Starts the controller and returns once it reports success. Advancing the clock by 0 runs the
    // work that is already due without moving time, and the wait then serves the event loop. A
    // failed assertion here leaves this helper but does not stop the calling test.
    void startIt(AgentController& c) {
        bool done = false;
        c.start([&](std::optional<QString> e) {
            EXPECT_FALSE(e);
            done = true;
        });
        clock.advance(0);
        ASSERT_TRUE(test::waitUntil([&] { return done; }));
    }
    // Hub traffic without a hub: what the link would hand over.
    static void state(AgentController& c, const char* json) {
        // The parsed result is dereferenced unchecked, so the text passed in must be a state that
        // fromJson accepts.
        c.onState(*AgentState::fromJson(QJsonDocument::fromJson(json).object()));
    }
    static void command(AgentController& c, const char* json) {
        c.onCommand(QJsonDocument::fromJson(json).object());
    }
    static void status(AgentController& c, LinkStatus s) { c.onStatus(s); }
    static void hubConfig(AgentController& c, const char* json) {
        c.onConfig(*HubConfig::fromJson(QJsonDocument::fromJson(json).object()));
    }
    // Stores the configuration of a paired PC, so it has to run before the controller starts and
    // reads it. Without an admin record, a locked PC shows the text about the missing admin
    // password, so tests of other lock reasons pass a record.
    void pairConfig(std::optional<AdminConfig> admin = std::nullopt) {
        AgentConfig c(QStringLiteral("ab").repeated(16), "PC-5");
        c.hubHost = "127.0.0.1";
        c.hubPort = 1;  // nothing listens: the link keeps retrying quietly
        c.agentId = "a1";
        c.secretHex = "00ff";
        c.admin = admin;
        bool done = false;
        store.save(c, [&](bool, const QString&) { done = true; });
        // The save finishes on a turn of the fake clock, not inside save(). Without this step the
        // callback would not have run and the assertion would fail.
        clock.advance(0);
        ASSERT_TRUE(done);
    }
    // Returns empty bytes both for a missing file and for an empty one. A test that must tell them
    // apart asks QFile::exists instead.
    QByteArray readFile(const char* name) const {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeFile(const char* name, const QByteArray& text) {
        // Opening for writing alone truncates, so each call replaces the whole file. The
        // destructor closes it, which makes the text readable once the helper returns.
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Lists the kinds in queue order. Comparing the whole list also proves that no further event
    // was queued.
    std::vector<QString> eventKinds(const AgentController& c) const {
        std::vector<QString> kinds;
        for (const auto& e : c.queuedEvents()) kinds.push_back(e.value("kind").toString());
        return kinds;
    }
    // Builds a record the way the login check must derive it: PBKDF2 over the decoded salt, a "|"
    // and the user name. For "boss" that is 4 salt bytes plus 5 more, 9 in all. As the name is
    // part of the salt, a hash made for one user does not fit another. The small iteration count
    // keeps the logins quick.
    static AdminConfig adminRecord(const QString& user, const QString& password, int iter = 50) {
        const QString salt = "a1b2c3d4";
        const QByteArray saltBytes = *hexDecode(salt) + QByteArray("|") + user.toUtf8();
        return AdminConfig{user, salt, hexOf(pbkdf2Sha256Block(password.toUtf8(), saltBytes, iter)),
                           iter};
    }

    // Members are built in this order and destroyed in reverse, so the folder and the clock exist
    // before the store that needs them and outlive it.
    QTemporaryDir dir;
    test::FakeClock clock;
    ConfigStore store;
    RecordingRunner runner;
    FixedSampler sampler;
    MemoryDeviceSettings devices;
    RecordingServices services;
    test::FakeTalkInstaller talkInstaller;
    std::vector<TelemetryExtra*> extras;
    // Null unless a fixture puts its own launcher here, as the launch tests below do.
    AppLauncher* launcherOverride = nullptr;
    QStringList fetched;
    // Reset by a test to play a download that fails.
    std::optional<QByteArray> imageBytes = QByteArray("PNG-BYTES");
};

// No configuration is paired first, and neither an active session nor admin mode may then hide the
// setup view.
TEST_F(AgentControllerTest, UnpairedShowsSetupWhateverElseHolds) {
    auto c = make();
    startIt(*c);
    EXPECT_EQ(c->view(), AgentView::Setup);
    state(*c, R"({"mode":"active","rem":600})");
    c->enterAdminFromHub();
    EXPECT_EQ(c->view(), AgentView::Setup);
    EXPECT_EQ(c->lockReason(), "اتصال به صندوق برقرار نیست؛ لطفاً به صندوق مراجعه کنید");
    // The first save persisted a fresh machine id; state.json names the mode.
    EXPECT_EQ(store.load().machineId, c->config().machineId);
    // The mode written is the one the hub sent, although the view is still Setup. The comparison
    // stops before the time stamp.
    EXPECT_TRUE(readFile("state.json").startsWith(R"({"mode":"active","ts":)"));
}

// An agent.json that cannot be read at start (held by another program) leaves the agent
// running on a fresh configuration, and the file keeps its bytes.
TEST_F(AgentControllerTest, AnUnreadableConfigurationStartsTheAgentAndIsNotSavedOver) {
    QFile file(dir.filePath("agent.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray held = R"({"machineId":"0123456789abcdef0123456789abcdef","name":"PC-07"})";
    file.write(held);
    file.close();
    // From here on the store's reads fail while the bytes stay on the disk. It has to be in place
    // before the controller starts, and the test can still read the file through its own QFile.
    store.setFileAccess([](const QString&) -> std::optional<QByteArray> { return std::nullopt; },
                        [](int) {});
    auto c = make();
    startIt(*c);
    EXPECT_TRUE(store.isHeld());
    EXPECT_EQ(c->view(), AgentView::Setup);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), held);
}

// Walks through the order in which the view is chosen: admin mode first, then the locked states,
// and Home or Active only within a running session.
TEST_F(AgentControllerTest, ViewFollowsAdminModeStateAndHomeFlag) {
    pairConfig();
    auto c = make();
    startIt(*c);
    EXPECT_EQ(c->view(), AgentView::Locked);
    EXPECT_EQ(c->lockReason(),
              "رمز مدیر در Hub تنظیم نشده؛ مدیر فقط از Hub (دکمهٔ «حالت مدیر») "
              "می‌تواند وارد ویندوز شود. بهتر است رمز را در "
              "صفحهٔ "
              "«ایجنت‌ها» "
              "تنظیم کنید");
    c->enterAdminFromHub();
    EXPECT_EQ(c->view(), AgentView::Admin);  // admin wins without any hub state
    c->endAdminMode();
    c->endAdminMode();  // a second end still reports the return
    // The event admin-exit is queued on entering admin mode and admin-return on ending it, so one
    // entry and two ends give three events.
    EXPECT_EQ(eventKinds(*c), (std::vector<QString>{"admin-exit", "admin-return", "admin-return"}));

    c->goHome();  // no session: nothing
    EXPECT_EQ(c->view(), AgentView::Locked);
    state(*c, R"({"mode":"active","rem":600})");
    EXPECT_EQ(c->view(), AgentView::Home);
    c->enterWindows();  // paired and not developer: refused
    EXPECT_EQ(c->view(), AgentView::Home);
    state(*c, R"({"mode":"paused","rem":600})");
    EXPECT_EQ(c->view(), AgentView::Locked);
    // Checked apart from the view, because the Locked view would hide a home flag that was left
    // set.
    EXPECT_FALSE(c->homeFlag());
}

TEST_F(AgentControllerTest, SessionClockCountsDownOnTheMonotonicClock) {
    pairConfig(adminRecord("boss", "pw"));
    auto c = make();
    startIt(*c);
    status(*c, LinkStatus::online);
    // The hub sends the figures once and the controller counts on from there. After 45 s the time
    // left is 100 - 45 = 55, the balance has lost 150 and the time played is 30 + 45 = 75.
    state(*c, R"({"mode":"active","rem":100,"bal":10000,"rate":12000,"played":30})");
    clock.advance(45'000);
    EXPECT_EQ(c->remainingSeconds(), 55);
    EXPECT_EQ(c->balance(), 9850);  // 10000 - round(45 x 12000 / 3600)
    EXPECT_EQ(c->playedSeconds(), 75);
    // This makes 45 + 45.9 = 90.9 s since the state came. The fraction is dropped, so 100 - 90
    // leaves 10.
    clock.advance(45'900);
    EXPECT_EQ(c->remainingSeconds(), 10);  // 90.9 s: whole seconds only

    // A new state restarts the count from its own figures. After 61 s of 60 the time left stays at
    // 0 instead of going negative, and the PC locks although the hub has sent no locked state.
    state(*c, R"({"mode":"active","rem":60})");
    clock.advance(61'000);
    status(*c, LinkStatus::online);  // the real link keeps retrying a hub that is not there
    EXPECT_EQ(c->remainingSeconds(), 0);
    EXPECT_TRUE(c->isTimeUp());
    EXPECT_EQ(c->view(), AgentView::Locked);
    EXPECT_EQ(c->lockReason(), "زمان یا اعتبار شما تمام شد؛ لطفاً به صندوق مراجعه کنید");

    // In a paused session neither the time played nor the balance moves, however long it lasts.
    state(*c, R"({"mode":"paused","rem":60,"bal":500,"rate":12000,"played":30})");
    clock.advance(10'000);
    status(*c, LinkStatus::online);
    EXPECT_EQ(c->playedSeconds(), 30);
    EXPECT_EQ(c->balance(), 500);
    EXPECT_EQ(c->lockReason(), "نشست شما متوقف شده است؛ برای ادامه به صندوق مراجعه کنید");

    // Without "rem" the remaining time is unset rather than 0, so the session does not count as
    // used up even after 100 s.
    state(*c, R"({"mode":"active"})");  // no rem: never times out here
    clock.advance(100'000);
    EXPECT_FALSE(c->remainingSeconds());
    EXPECT_EQ(c->view(), AgentView::Home);
}

// The tick counts whole seconds of a running session, and a hub message goes away by itself: it
// still shows after 20 s and is gone after 21.
TEST_F(AgentControllerTest, TickCountsInSessionsAndMessagesExpire) {
    pairConfig(adminRecord("boss", "pw"));
    auto c = make();
    startIt(*c);
    clock.advance(3000);
    EXPECT_EQ(c->tick(), 0);  // locked: the clocks do not tick
    state(*c, R"({"mode":"active","rem":600})");
    clock.advance(3000);
    EXPECT_EQ(c->tick(), 3);
    command(*c, R"({"kind":"message","text":"سلام"})");
    EXPECT_EQ(c->message(), "سلام");
    clock.advance(20'000);
    EXPECT_EQ(c->message(), "سلام");
    clock.advance(1000);
    EXPECT_FALSE(c->message());
    // A message command without a text shows nothing.
    command(*c, R"({"kind":"message"})");
    EXPECT_FALSE(c->message());
}

TEST_F(AgentControllerTest, SessionStartAndEndTakeAndRestoreTheDeviceSettings) {
    pairConfig(adminRecord("boss", "pw"));
    auto c = make();
    startIt(*c);
    state(*c, R"({"mode":"active","rem":600})");
    // The settings are read in the background. Waiting until they have arrived makes sure the
    // original volume was taken before the next step changes it, or the wrong one could be
    // restored.
    ASSERT_TRUE(test::waitUntil([&] { return c->deviceSnapshot().speakerVolume.has_value(); }));
    DeviceSnapshot louder;
    louder.speakerVolume = 1.0;
    // The snapshot sets just the speaker volume. The controller's own copy changes at once, while
    // the device follows later and has to be waited for.
    c->applyDeviceSettings(louder);
    EXPECT_EQ(c->deviceSnapshot().speakerVolume, 1.0);
    ASSERT_TRUE(test::waitUntil([&] { return devices.current().speakerVolume == 1.0; }));
    // The session's end brings back 0.6, the volume the fake device had at the start, and not the
    // 1.0 set during the session. The text sent with the state becomes the message.
    state(*c, R"({"mode":"locked","msg":"خداحافظ"})");
    ASSERT_TRUE(test::waitUntil([&] { return devices.current().speakerVolume == 0.6; }));
    EXPECT_EQ(c->message(), "خداحافظ");
}

TEST_F(AgentControllerTest, HubSettingsMergeIntoTheConfigurationOnlyWhenTheyChange) {
    pairConfig(adminRecord("boss", "pw"));
    auto c = make();
    startIt(*c);
    hubConfig(*c, R"({"gid":"g1","gn":"Arena","gl":"/logo.png","hk":"Ctrl+Alt+F9",
                      "apps":[{"id":"x"}],"sp":{"mode":"approved","approved":[570]}})");
    EXPECT_EQ(c->config().gamenetName, "Arena");
    EXPECT_EQ(c->config().steam.mode, "approved");
    EXPECT_TRUE(c->config().hotkey.has_value());
    // The merged settings are saved on a turn of the clock, so the store is read after it.
    clock.advance(0);
    EXPECT_EQ(store.load().gamenetId, "g1");

    // An invalid hot key leaves the stored one; a push without "gl" clears the logo.
    const auto hotkey = c->config().hotkey;
    hubConfig(*c, R"({"hk":"nonsense+"})");
    EXPECT_EQ(c->config().hotkey, hotkey);
    EXPECT_FALSE(c->config().gamenetLogo);

    // A new admin record with the same hash is not taken again.
    AdminConfig record = *c->config().admin;
    // Another user, salt and iteration count around the stored hash. The comparison looks at the
    // hash, so the whole record is passed over and the user stays "boss".
    const QByteArray sameHash =
        QStringLiteral(R"({"gl":null,"admin":{"user":"other","salt":"00","hash":"%1","iter":1}})")
            .arg(record.hash)
            .toUtf8();
    hubConfig(*c, sameHash.constData());
    EXPECT_EQ(c->config().admin->user, "boss");
}

// Checks what each hub command sets off, in normal mode and then in developer mode, where the
// machine must not be touched.
TEST_F(AgentControllerTest, CommandTable) {
    pairConfig(adminRecord("boss", "pw"));
    {
        auto c = make();
        startIt(*c);
        command(*c, R"({"kind":"restart"})");
        command(*c, R"({"kind":"shutdown"})");
        command(*c, R"({"kind":"reboot-everything"})");
        // Two calls for three commands: a kind the controller does not know runs nothing. The size
        // is asserted first because the lines below index the list.
        ASSERT_EQ(runner.calls.size(), 2u);
        EXPECT_EQ(runner.calls[0].program, "shutdown");
        // These are the switches of the Windows shutdown program: restart or shut down, wait 5
        // seconds, and force open programs to close.
        EXPECT_EQ(runner.calls[0].args, (QStringList{"/r", "/t", "5", "/f"}));
        EXPECT_EQ(runner.calls[1].args, (QStringList{"/s", "/t", "5", "/f"}));

        // A top-up while locked is dropped; during a session it is kept.
        const char* topup =
            R"({"kind":"topup","id":"t1","stage":"waiting-cashier","amount":50000,"via":"cashier"})";
        command(*c, topup);
        EXPECT_FALSE(c->topup());
        state(*c, R"({"mode":"active","rem":600})");
        command(*c, topup);
        EXPECT_TRUE(c->topup());
        // The end of the session also drops the top-up that was being followed.
        state(*c, R"({"mode":"locked"})");
        EXPECT_FALSE(c->topup());

        // The second command finds admin mode already on, so just one event is queued.
        command(*c, R"({"kind":"admin"})");
        command(*c, R"({"kind":"admin"})");
        EXPECT_EQ(eventKinds(*c), (std::vector<QString>{"admin-exit"}));
    }
    runner.calls.clear();
    auto dev = make(true);
    startIt(*dev);
    command(*dev, R"({"kind":"restart"})");
    // The runner's list was emptied above, so an empty list proves that developer mode started no
    // program at all. The message tells the user instead.
    EXPECT_TRUE(runner.calls.empty());
    EXPECT_EQ(dev->message(), "(حالت آزمایشی) فرمان restart اجرا نشد");
}

// Wrong passwords are counted in the stored configuration, so neither the count nor the lock is
// lost when the agent restarts. The 5th failure locks for 5 minutes and the 10th for 15.
TEST_F(AgentControllerTest, AdminLockOutSurvivesARestart) {
    pairConfig(adminRecord("boss", "secret"));
    auto login = [this](AgentController& c, const QString& user, const QString& pw) {
        // The outer optional says whether an answer came, the inner one holds the error text or
        // nothing for a successful login. If no answer comes, the helper returns a text that
        // matches none of the expected results.
        std::optional<std::optional<QString>> result;
        c.adminLogin(user, pw, [&](std::optional<QString> r) { result = r; });
        EXPECT_TRUE(test::waitUntil([&] {
            clock.advance(0);  // the configuration save completes on the next turn
            return result.has_value();
        }));
        return result.value_or(QString("no answer"));
    };
    {
        auto c = make();
        startIt(*c);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(login(*c, "boss", "nope"), "شناسه یا رمز اشتباه است");
        EXPECT_EQ(login(*c, "boss", "nope"), "شناسه یا رمز اشتباه است");  // 5th: locks 5 min
        // One millisecond later 4 min 59.999 s are left, which is 4 whole minutes, and one more
        // gives the 5 in the text. At the exact moment of locking the sum would be 6.
        clock.advance(1);  // whole minutes left (4) plus one
        // The right password is refused while the lock lasts. The attempt is not counted and
        // queues no event, so the number of events stays at 5.
        EXPECT_EQ(login(*c, "boss", "secret"),
                  "به‌خاطر رمز اشتباه، 5 دقیقه قفل است");
        EXPECT_EQ(eventKinds(*c).size(), 5u);
        EXPECT_EQ(c->queuedEvents().back().value("data").toObject().value("failures"), 5);
    }
    // With the 1 ms from before, 2 min 59.999 s of the lock are left, so the next agent reports 2
    // + 1 = 3 minutes.
    clock.advance(2 * 60'000);
    {
        auto c = make();  // a restart on the same data folder
        startIt(*c);
        EXPECT_EQ(login(*c, "boss", "secret"),
                  "به‌خاطر رمز اشتباه، 3 دقیقه قفل است");
        clock.advance(3 * 60'000);
        // The count goes on from the stored 5 after the restart, so these four are failures 6 to 9
        // and the next one is the 10th.
        for (int i = 6; i < 10; ++i) login(*c, "boss", "nope");
        EXPECT_EQ(login(*c, "boss", "nope"), "شناسه یا رمز اشتباه است");  // 10th: 15 min
        clock.advance(1);
        EXPECT_EQ(login(*c, "boss", "secret"),
                  "به‌خاطر رمز اشتباه، 15 دقیقه قفل است");
        clock.advance(15 * 60'000);
        // The name is accepted with spaces around it and in other letter case. The event carries
        // it trimmed but otherwise as typed, hence "BOSS" and not the record's "boss".
        EXPECT_EQ(login(*c, "  BOSS ", "secret"), std::nullopt);
        EXPECT_EQ(c->view(), AgentView::Admin);
        EXPECT_EQ(c->queuedEvents().back().value("data").toObject().value("user"), "BOSS");
    }
    // A successful login clears both the count and the lock in the stored configuration, so the
    // next wrong password starts again from one.
    EXPECT_EQ(store.load().failures, 0);
    EXPECT_FALSE(store.load().lockedUntilMs);
}

// With no usable record a login must end in an error. Both answers come before adminLogin returns,
// so nothing is waited for.
TEST_F(AgentControllerTest, AdminLoginWithoutARecordOrWithABrokenOne) {
    pairConfig();
    auto c = make();
    startIt(*c);
    std::optional<QString> r;
    c->adminLogin("boss", "pw", [&](std::optional<QString> x) { r = x; });
    EXPECT_EQ(r, "رمز مدیر هنوز در Hub تنظیم نشده است");
    // The salt is not hexadecimal, so no password can be checked against this record.
    hubConfig(*c, R"({"admin":{"user":"boss","salt":"xyz","hash":"00","iter":1}})");
    c->adminLogin("boss", "pw", [&](std::optional<QString> x) { r = x; });
    EXPECT_TRUE(r);
    EXPECT_EQ(c->config().failures, 0);  // not counted against the typist
}

// Follows an update from the hub's command over the updater's reports to the restart of the agent.
// The controller asks Windows whether the updater's task exists, writes a flag file, and then
// looks at the progress file as the clock moves on.
TEST_F(AgentControllerTest, UpdateFlowFollowsTheUpdatersProgressFile) {
    pairConfig(adminRecord("boss", "pw"));
    auto c = make();
    startIt(*c);
    command(*c, R"({"kind":"update"})");
    ASSERT_TRUE(test::waitUntil([&] { return c->updateProgress().has_value(); }));
    EXPECT_EQ(runner.calls.back().args, (QStringList{"/Query", "/TN", "Quillarene Agent Updater"}));
    EXPECT_EQ(c->updateProgress()->stage, "queued");
    EXPECT_FALSE(readFile("update-now.flag").isEmpty());

    // No fake time has passed since the command, so this is also the moment of the request. A
    // report stamped with exactly this time is taken, one stamped 5 s earlier is not.
    const qint64 now = clock.now().toMSecsSinceEpoch();
    writeFile("update-progress.json",
              QStringLiteral(R"({"stage":"done","pct":100,"ts":%1})").arg(now - 5000).toUtf8());
    clock.advance(1000);
    EXPECT_EQ(c->updateProgress()->stage, "queued");  // an old file is ignored
    writeFile("update-progress.json",
              QStringLiteral(R"({"stage":"downloading","pct":10,"ts":%1})").arg(now).toUtf8());
    clock.advance(1000);
    writeFile("update-progress.json",
              QStringLiteral(R"({"stage":"installing","pct":90,"version":"1.18.2","ts":%1})")
                  .arg(now)
                  .toUtf8());
    clock.advance(1000);
    EXPECT_EQ(c->updateProgress()->stage, "installing");
    // Two reports of one stage within 900 ms give one event; a new stage always gives one.
    clock.advance(300);
    // This second "installing" report comes 300 ms after the first. The progress shown moves to
    // 95, but no event is sent for it.
    c->setUpdateProgress(*UpdateProgress::fromJson(
        QJsonDocument::fromJson(R"({"stage":"installing","pct":95,"version":"1.18.2"})").object()));
    EXPECT_EQ(c->updateProgress()->pct, 95);
    std::vector<QString> stages;
    for (const auto& e : c->queuedEvents())
        if (e.value("kind") == "update-progress")
            stages.push_back(e.value("data").toObject().value("stage").toString());
    // Ignored reports leave no trace, and "installing" appears once although two reports of it
    // came in.
    EXPECT_EQ(stages, (std::vector<QString>{"queued", "downloading", "installing"}));

    // The agent restarts after installing its own version: the update counts as done.
    auto again = make();
    startIt(*again);
    ASSERT_TRUE(again->updateProgress());
    // The progress file still says "installing" for 1.18.2, the version this agent itself reports.
    // The new process concludes from this that the installation worked and shows it as done with
    // 100 percent.
    EXPECT_EQ(again->updateProgress()->stage, "done");
    EXPECT_EQ(again->updateProgress()->pct, 100);
    // The notice of a finished update goes away by itself; after two minutes it is gone.
    clock.advance(120'000);
    EXPECT_FALSE(again->updateProgress());
}

// Covers the cases where no update gets under way: no updater on the PC, an updater that does not
// report, and developer mode. The first two queue an "update-diag" event that says why.
TEST_F(AgentControllerTest, UpdateWithoutUpdaterOrWithoutReports) {
    pairConfig(adminRecord("boss", "pw"));
    auto c = make();
    startIt(*c);
    // Only a probe that ran to its end and said no means there is no updater; one that could
    // not start or ran past its time (a busy PC at boot) is taken as the task being there.
    struct Probe {
        const char* name;
        ProcessResult result;
        // Whether the controller should take the updater to be there after such a result.
        bool exists;
    };
    const Probe probes[] = {
        {"cannot start", ProcessResult{}, true},
        {"runs past 8 s", ProcessResult{true, true, -1, {}, {}}, true},
        {"exit 1", ProcessResult{true, false, 1, {}, {}}, false},
    };
    const auto count = [&](const char* kind) {
        const std::vector<QString> kinds = eventKinds(*c);
        return std::count(kinds.begin(), kinds.end(), QString::fromLatin1(kind));
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.name);
        // Removed in each round, so that a flag left by the round before cannot pass for a new
        // one.
        QFile::remove(dir.filePath("update-now.flag"));
        // The queue keeps growing over the rounds, so the counts from before the command are kept
        // and compared with those after it.
        const auto requested = count("update-requested");
        const auto diagnosed = count("update-diag");
        runner.answer = probe.result;
        command(*c, R"({"kind":"update"})");
        // The probe answers through the event loop. Either event ends the wait, so a wrong
        // decision shows up in the checks below and not as a plain time-out.
        ASSERT_TRUE(test::waitUntil([&] {
            return count("update-requested") > requested || count("update-diag") > diagnosed;
        }));
        if (probe.exists) {
            EXPECT_EQ(c->updateProgress()->stage, "queued");
            EXPECT_FALSE(readFile("update-now.flag").isEmpty());
            EXPECT_EQ(count("update-diag"), diagnosed);
        } else {
            EXPECT_EQ(c->updateProgress()->stage, "failed");
            EXPECT_EQ(c->updateProgress()->msg, "no-updater");
            EXPECT_FALSE(QFile::exists(dir.filePath("update-now.flag")));
            EXPECT_EQ(count("update-requested"), requested);
            // The event just queued is the last one, and it names the reason and the agent's
            // version.
            const QJsonObject diag = c->queuedEvents().back().value("data").toObject();
            EXPECT_EQ(diag.value("why"), "no-updater");
            EXPECT_EQ(diag.value("version"), "1.18.2");
        }
    }

    runner.answer = ProcessResult{true, false, 0, {}, {}};
    // The log is 10,004 characters long, and the event may carry the last 600: 596 times "x" and
    // then "TAIL".
    writeFile("updater.log", QByteArray(10'000, 'x') + "TAIL");
    command(*c, R"({"kind":"update"})");
    // The last probe left the stage at "failed", so seeing "queued" proves that this new request
    // was taken up.
    ASSERT_TRUE(test::waitUntil([&] { return c->updateProgress()->stage == "queued"; }));
    // The watch gives up 12 minutes after the request if no report has come; the extra second
    // takes the clock past that limit.
    clock.advance(12 * 60'000 + 1000);
    EXPECT_EQ(c->updateProgress()->msg, "timeout");
    const QJsonObject diag = c->queuedEvents().back().value("data").toObject();
    EXPECT_EQ(diag.value("why"), "timeout");
    EXPECT_EQ(diag.value("log").toString().size(), 600);
    EXPECT_TRUE(diag.value("log").toString().endsWith("TAIL"));

    auto dev = make(true);
    startIt(*dev);
    command(*dev, R"({"kind":"update"})");
    EXPECT_EQ(dev->message(),
              "(حالت آزمایشی) فرمان به‌روزرسانی اجرا نشد");
}

// Windows corrects its clock (a flat CMOS battery, then a time sync) while the updater works:
// the watch's limits still count real time, and the updater's reports, stamped by the
// corrected clock, are taken; a file left from before the request is still ignored.
TEST_F(AgentControllerTest, TheUpdateWatchCountsRealTimeAcrossClockCorrections) {
    pairConfig(adminRecord("boss", "pw"));
    runner.answer = ProcessResult{true, false, 0, {}, {}};
    const auto progressAt = [this](const char* stage, qint64 ts) {
        writeFile("update-progress.json",
                  QStringLiteral(R"({"stage":"%1","pct":50,"ts":%2})").arg(stage).arg(ts).toUtf8());
    };
    // Each jump is longer than the 12-minute limit. A watch that used the wall clock would end at
    // once after a jump forward and far too late after a jump back.
    for (const qint64 jumpMin : {13, 31, -13, -31}) {
        for (const bool reports : {true, false}) {
            SCOPED_TRACE(QStringLiteral("clock moved %1 min, %2")
                             .arg(jumpMin)
                             .arg(reports ? "updater reports" : "no report")
                             .toStdString());
            QFile::remove(dir.filePath("update-progress.json"));
            // The previous update's last report, written just before this request.
            progressAt("uptodate", clock.now().toMSecsSinceEpoch() - 5000);
            auto c = make();
            startIt(*c);
            command(*c, R"({"kind":"update"})");
            ASSERT_TRUE(test::waitUntil([&] { return c->updateProgress().has_value(); }));
            ASSERT_EQ(c->updateProgress()->stage, "queued");
            // Moves just the wall clock. The minute that follows is real time for both clocks, so
            // the watch should have counted 1 minute and not, say, 14.
            clock.shiftWall(jumpMin * 60'000);
            clock.advance(60'000);
            EXPECT_EQ(c->updateProgress()->stage, "queued");  // the old file stays ignored
            if (reports) {
                // After a jump of -13 minutes this stamp lies 12 minutes before the time of the
                // request, and yet the report must be accepted. Comparing it with the request's
                // wall time alone would reject it.
                progressAt("downloading", clock.now().toMSecsSinceEpoch());
                clock.advance(1000);
                EXPECT_EQ(c->updateProgress()->stage, "downloading");
                // Far more than 12 minutes pass without a new report, but one report was enough to
                // lift the time limit.
                clock.advance(20 * 60'000);  // a report came: no time-out
                progressAt("done", clock.now().toMSecsSinceEpoch());
                clock.advance(1000);
                EXPECT_EQ(c->updateProgress()->stage, "done");
            } else {
                clock.advance(10 * 60'000);  // 11 minutes since the request
                EXPECT_EQ(c->updateProgress()->stage, "queued");
                // 1 + 10 minutes and 61 s make 12 min 1 s of real time, just over the limit,
                // whatever the wall clock shows.
                clock.advance(61'000);
                EXPECT_EQ(c->updateProgress()->stage, "failed");
                EXPECT_EQ(c->updateProgress()->msg, "timeout");
            }
        }
    }
}

TEST_F(AgentControllerTest, TheCafeLogoIsCachedByItsAddress) {
    pairConfig(adminRecord("boss", "pw"));
    auto c = make();
    startIt(*c);
    EXPECT_TRUE(c->logoUrl().isEmpty());
    // Stands for the cached logo of an earlier address. It must be gone once the new one is
    // stored, or such files would pile up.
    writeFile("logo_000000000000.img", "old");
    hubConfig(*c, R"({"gl":"https://cdn.example/logo.png"})");
    const QString name = AgentController::logoFileName("https://cdn.example/logo.png");
    // The length is 5 for "logo_", 12 for the part made from the address and 4 for ".img", 21 in
    // all.
    EXPECT_TRUE(name.startsWith("logo_") && name.endsWith(".img") && name.size() == 21);
    ASSERT_TRUE(c->logoFile());
    EXPECT_TRUE(c->logoFile()->endsWith(name));
    EXPECT_EQ(readFile(name.toUtf8().constData()), "PNG-BYTES");
    EXPECT_FALSE(QFile::exists(dir.filePath("logo_000000000000.img")));

    // A cached file is used without a download; a failed download keeps the old logo.
    fetched.clear();
    c->refreshLogo();
    EXPECT_TRUE(fetched.isEmpty());
    imageBytes.reset();
    // The address has no host, so the controller completes it before the download; the test checks
    // just how it ends. As the download fails, the file of the previous logo stays in use.
    hubConfig(*c, R"({"gl":"/media/other.png"})");
    ASSERT_EQ(fetched.size(), 1);
    EXPECT_TRUE(fetched[0].endsWith("/media/other.png"));
    EXPECT_TRUE(c->logoFile()->endsWith(name));

    hubConfig(*c, R"({})");  // no "gl": the logo goes
    EXPECT_FALSE(c->logoFile());
}

TEST_F(AgentControllerTest, EventsCarryTheirQueueingTime) {
    auto c = make();
    startIt(*c);
    // The caller's own "at" is replaced by the time of queueing, while its other values go through
    // unchanged.
    c->queueEvent("x", {{"at", "caller"}, {"v", 1}});
    const QJsonObject data = c->queuedEvents().back().value("data").toObject();
    EXPECT_EQ(data.value("at"), "2025-03-01T18:00:00.000");
    EXPECT_EQ(data.value("v"), 1);
}

TEST_F(AgentControllerTest, TelemetryHoldsTheSampleAppAndRss) {
    pairConfig(adminRecord("boss", "pw"));
    auto c = make();
    startIt(*c);
    c->setLastLaunchedName("Dota 2");
    auto data = telemetryOf(*c);
    ASSERT_TRUE(data);
    // A default QJsonValue is null and differs from the undefined value of an absent key, so "app"
    // must be present and null, although a program name has been set.
    EXPECT_EQ(data->value("app"), QJsonValue());  // outside a session
    EXPECT_EQ(data->value("diskFree"), 100.0);
    EXPECT_EQ(data->value("cpu"), 42);
    // The memory figure is not part of the fixed sample, so the test can only ask that it is above
    // zero.
    EXPECT_GT(data->value("rss").toInteger(), 0);
    EXPECT_FALSE(data->contains("hubMs"));
    // Without a system sample there is no telemetry at all, not a record with gaps.
    sampler.value.reset();
    EXPECT_FALSE(telemetryOf(*c));
}

}  // namespace quillarene

namespace quillarene {

// Extras are asked one after the other, and their keys are merged when the round ends. One that
// fails adds nothing, and one that hangs is given up after 25 s so that the next gets its turn.
TEST_F(AgentControllerTest, ExtrasThatFailOrHangLoseOnlyTheirOwnKeys) {
    ScriptedExtra net(ScriptedExtra::Mode::answer, {{"gwMs", 3}, {"netRx", 10}});
    ScriptedExtra broken(ScriptedExtra::Mode::fail, {{"never", 1}});
    ScriptedExtra silent(ScriptedExtra::Mode::silent, {{"never", 2}});
    ScriptedExtra steam(ScriptedExtra::Mode::answer, {{"steamDl", 1}, {"netRx", 11}});
    // The silent extra stands before the last one, so that the last is reached only if the time
    // limit works. The extras are declared before the controller and therefore outlive it.
    extras = {&net, &broken, &silent, &steam};
    auto c = make();
    startIt(*c);  // the first gathering starts with the controller
    ASSERT_TRUE(test::waitUntil([&] { return silent.calls == 1; }));
    clock.advance(24'999);
    // Nothing is expected to happen here, so there is no condition to wait for. The loop runs for
    // a moment to let a call made too early show itself.
    test::spinFor(20);
    EXPECT_EQ(steam.calls, 0);
    EXPECT_FALSE(telemetryOf(*c)->contains("gwMs"));  // not finished yet
    clock.advance(1);                                 // the silent extra's 25 s are up
    ASSERT_TRUE(test::waitUntil([&] { return steam.calls == 1; }));
    test::spinFor(20);
    const QJsonObject data = *telemetryOf(*c);
    EXPECT_EQ(data.value("gwMs"), 3);
    EXPECT_EQ(data.value("netRx"), 11);  // later extras win
    EXPECT_EQ(data.value("steamDl"), 1);
    EXPECT_FALSE(data.contains("never"));

    // Extras older than 90 s are left out rather than waited for.
    steam.mode = ScriptedExtra::Mode::silent;
    net.mode = ScriptedExtra::Mode::silent;
    clock.advance(90'000);
    EXPECT_FALSE(telemetryOf(*c)->contains("gwMs"));
}

// Checks what a session's start and end set off, that a repeated state does not set it off again,
// and how copy and plugin commands are sorted out.
TEST_F(AgentControllerTest, SessionStartAndEndCallTheirServicesInOrder) {
    pairConfig(adminRecord("boss", "pw"));
    {
        // The setting is added to the stored configuration before make(), as the controller reads
        // it at its start.
        AgentConfig cfg = store.load();
        cfg.cleanOnLock = true;
        bool done = false;
        store.save(cfg, [&](bool, const QString&) { done = true; });
        clock.advance(0);
        ASSERT_TRUE(done);
    }
    auto c = make();
    startIt(*c);
    // Emptied so that the first recorded call below belongs to the session's start and not to the
    // controller's.
    runner.calls.clear();
    state(*c, R"({"mode":"active","rem":600})");
    state(*c, R"({"mode":"active","rem":500})");  // not a new session
    // The Steam session is the controller's own: no service hears of the start.
    EXPECT_TRUE(services.calls.isEmpty());
    // The session start rescans the launch list (the Steam scan asks the registry first).
    ASSERT_FALSE(runner.calls.empty());
    EXPECT_EQ(runner.calls.front().program, "reg");
    // With "cleanOnLock" the session's end cleans the PC (its leftover processes, after the
    // grace), once.
    const auto tasklists = [&] {
        return std::count_if(runner.calls.begin(), runner.calls.end(),
                             [](const auto& call) { return call.program == "tasklist"; });
    };
    state(*c, R"({"mode":"locked"})");
    // Long enough to cover the grace between the session's end and the cleaning.
    clock.advance(10'000);
    ASSERT_TRUE(test::waitUntil([&] { return tasklists() == 1; }));
    // A second locked state is not a second end of session, so the count stays at one.
    state(*c, R"({"mode":"locked"})");
    clock.advance(10'000);
    EXPECT_EQ(tasklists(), 1);

    // The calls heard so far are kept, to prove afterwards that none of the commands below went to
    // these services.
    const QStringList heard = services.calls;
    command(*c, R"({"kind":"copy-game","job":"j1"})");  // not a valid order: ignored
    command(*c, R"({"kind":"copy-cancel","job":"j9"})");
    command(*c, R"({"kind":"plugin-install","name":"other"})");
    EXPECT_TRUE(talkInstaller.runs.isEmpty());
    command(*c, R"({"kind":"plugin-install","name":"talk"})");
    // The PC is locked and the companion is missing: the installation runs at once.
    EXPECT_EQ(services.calls, heard);
    EXPECT_EQ(talkInstaller.runs.size(), 1);
}

}  // namespace quillarene

#include "support/fake_process_runner.h"

namespace quillarene {

// Adds a real AppLauncher on a fake starter, so that launches run the launcher's own rules without
// starting a program. The launcher uses the starter and must stay declared after it.
class ControllerLaunchTest : public AgentControllerTest {
protected:
    ControllerLaunchTest() { launcherOverride = &launcher; }
    std::unique_ptr<AgentController> makeWithLauncher(bool shell) { return make(false, shell); }
    // Launches and returns the controller's answer: nothing for success, otherwise the error text.
    // The clock is advanced by 0 on each turn so that saves which are due can finish.
    std::optional<QString> launchIt(AgentController& c, const LaunchItem& item) {
        std::optional<std::optional<QString>> result;
        c.launch(item, [&](std::optional<QString> r) { result = r; });
        EXPECT_TRUE(test::waitUntil([&] {
            clock.advance(0);
            return result.has_value();
        }));
        return result.value_or(QString("no answer"));
    }
    // The id turns up in the recent list with "m:" in front, so app "1" is stored as "m:1". The
    // parsed item is dereferenced unchecked and so must be valid.
    static LaunchItem app(const QString& id, const QString& exe) {
        return *LaunchItem::fromManager({{"id", id}, {"name", "Game " + id}, {"exe", exe}});
    }
    test::FakeProgramStarter starter;
    AppLauncher launcher{starter, [] { return false; }};
};

TEST_F(ControllerLaunchTest, LaunchingClearsHomeRecordsRecentAndNamesTheApp) {
    pairConfig(adminRecord("boss", "pw"));
    auto c = makeWithLauncher(false);
    startIt(*c);
    state(*c, R"({"mode":"active","rem":600})");
    ASSERT_EQ(c->view(), AgentView::Home);

    EXPECT_EQ(launchIt(*c, app("1", "C:\\Games\\one.exe")), std::nullopt);
    // A launch clears the home flag, so the session goes on behind the game in the Active view.
    EXPECT_EQ(c->view(), AgentView::Active);
    ASSERT_EQ(starter.calls().size(), 1);
    EXPECT_EQ(starter.calls()[0].program, "C:\\Games\\one.exe");
    EXPECT_EQ(telemetryOf(*c)->value("app"), "Game 1");
    EXPECT_EQ(c->config().recent, (QStringList{"m:1"}));
    EXPECT_EQ(store.load().recent, (QStringList{"m:1"}));

    // Twelve more launches make 13 different programs. The list holds 12 with the newest first, so
    // "m:13" leads and "m:1" has dropped out.
    for (int i = 2; i <= 13; ++i) launchIt(*c, app(QString::number(i), "C:\\g.exe"));
    EXPECT_EQ(c->config().recent.size(), 12);
    EXPECT_EQ(c->config().recent.first(), "m:13");
    EXPECT_FALSE(c->config().recent.contains("m:1"));  // the 13th pushed the oldest out

    // Outside shell mode a game that ends changes nothing.
    c->goHome();
    launchIt(*c, app("x", "C:\\x.exe"));
    starter.processes().last()->markExited(0);
    // The view should stay as it is, so the test gives a wrong change a moment to appear instead
    // of waiting for a condition.
    test::spinFor(10);
    EXPECT_EQ(c->view(), AgentView::Active);

    // The talk item needs a signed-in account; a refused address gives the launcher's text.
    EXPECT_EQ(launchIt(*c, LaunchItem{.id = "plugin:talk", .name = "talk"}),
              "برای باز کردن تاک باید با حساب کوییلارین وارد باشی");
    // The quote and the text behind the game number make the launcher refuse this address, and the
    // launch answers with an error.
    LaunchItem address{.id = "u", .name = "bad", .target = "steam://run/570\" & calc"};
    EXPECT_TRUE(launchIt(*c, address).has_value());
}

TEST_F(ControllerLaunchTest, InShellModeTheHomeLauncherReturnsWhenTheGameEnds) {
    pairConfig(adminRecord("boss", "pw"));
    auto c = makeWithLauncher(true);
    startIt(*c);
    state(*c, R"({"mode":"active","rem":600})");
    launchIt(*c, app("1", "C:\\one.exe"));
    EXPECT_EQ(c->view(), AgentView::Active);
    starter.processes().last()->markExited(0);
    ASSERT_TRUE(test::waitUntil([&] { return c->view() == AgentView::Home; }));

    // A game that ends after the session did not bring the launcher back.
    launchIt(*c, app("2", "C:\\two.exe"));
    // The session ends while the game still runs. Its exit afterwards must not set the home flag,
    // or the next session's view could be decided by an old game.
    state(*c, R"({"mode":"locked"})");
    starter.processes().last()->markExited(0);
    test::spinFor(10);
    EXPECT_EQ(c->view(), AgentView::Locked);
    EXPECT_FALSE(c->homeFlag());
}

}  // namespace quillarene

#include "features/shell/agent_app.h"

namespace quillarene {

TEST_F(AgentControllerTest, TheShellsContentBoxFollowsTheView) {
    pairConfig(adminRecord("boss", "pw"));
    auto owned = make(true);  // developer mode: entering Windows is allowed
    // Taken before the controller is moved into the app, which owns it from then on; the same goes
    // for the music pointer below.
    AgentController* c = owned.get();
    startIt(*c);
    // Declared before the app, so it outlives the music object that was given it.
    MemoryPreferences prefs;
    auto music = std::make_unique<AgentMusic>(false, prefs, [] { return true; });
    AgentMusic* m = music.get();
    AgentApp app(std::make_unique<MemoryPreferences>(), nullptr,
                 std::make_unique<ConfigStore>(dir.filePath("other.json")), std::move(owned),
                 std::move(music), true);
    EXPECT_TRUE(app.property("centreCompact").toBool());
    EXPECT_EQ(app.contentBox(), QSize());  // locked: the whole window
    state(*c, R"({"mode":"active","rem":600})");
    EXPECT_EQ(app.contentBox(), QSize());  // home
    c->enterWindows();
    EXPECT_EQ(c->view(), AgentView::Active);
    EXPECT_EQ(app.contentBox(), QSize(360, 110));
    m->setPanelOpen(true);
    EXPECT_EQ(app.contentBox(), QSize(640, 760));
    c->enterAdminFromHub();
    // The music panel is still open, yet the box takes the admin view's size: the view is looked
    // at before the panel.
    EXPECT_EQ(app.contentBox(), QSize(340, 70));
}

}  // namespace quillarene

#include <QKeyEvent>

#include "features/admin/admin_hotkey.h"

namespace quillarene {

// A key is recognised by its position, so the hot key works under any keyboard layout. Letters
// count up from A: M is 12 further, 0x70004 + 0xC = 0x70010, and Z is 25 further, 0x7001D. On xcb
// the codes are 8 higher than on Windows. With a scan code of 0 the Qt key decides.
TEST(PhysicalKeyUsage, ScanCodesAndQtKeys) {
    struct Case {
        int qtKey;
        quint32 scan;
        const char* platform;
        // Empty for a key that is given no usage, such as the space bar in the last case.
        std::optional<quint32> usage;
    };
    const std::vector<Case> cases = {
        {Qt::Key_A, 0x1E, "windows", 0x70004},
        {0x0634, 0x1E, "windows", 0x70004},  // a Persian layout: still the A key
        {0x0634, 0x1E + 8, "xcb", 0x70004},
        {Qt::Key_M, 0x32, "windows", 0x70010},
        {Qt::Key_0, 0x0B, "windows", 0x70027},
        {Qt::Key_F12, 0x58, "windows", 0x70045},
        {Qt::Key_Z, 0, "offscreen", 0x7001D},
        {Qt::Key_Space, 0x39, "windows", std::nullopt},
    };
    for (const Case& c : cases) {
        QKeyEvent e(QEvent::KeyPress, c.qtKey, Qt::NoModifier, c.scan, 0, 0);
        EXPECT_EQ(physicalKeyUsage(e, c.platform), c.usage) << c.qtKey << " " << c.platform;
    }
}

TEST_F(AgentControllerTest, TheAdminHotKeyOpensOneDialogOnLockAndHomeOnly) {
    pairConfig(adminRecord("boss", "pw"));
    auto c = make(true);
    startIt(*c);
    AdminHotkey hotkey(*c);
    int requested = 0;
    QObject::connect(&hotkey, &AdminHotkey::adminDialogRequested, [&] { ++requested; });
    const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
    // The event carries no scan code, so the key is recognised by its Qt value. The result says
    // whether the hot key took the press.
    auto press = [&](Qt::KeyboardModifiers m, bool repeat = false) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_A, m, 0, 0, 0, QString(), repeat);
        return hotkey.handle(e);
    };
    EXPECT_FALSE(press(Qt::ControlModifier | Qt::AltModifier));  // Shift is named but not held
    EXPECT_TRUE(press(all | Qt::MetaModifier));                  // the Windows key is not looked at
    EXPECT_FALSE(press(all));                                    // the dialog is already open
    // Until the dialog is reported closed, further presses are refused; this call makes the hot
    // key ready again.
    hotkey.dialogClosed();
    EXPECT_FALSE(press(all, true));  // a held key's repeats do not count
    state(*c, R"({"mode":"active","rem":600})");
    c->enterWindows();  // the session chip: ignored there
    EXPECT_FALSE(press(all));
    c->goHome();
    EXPECT_TRUE(press(all));
    // One request came from the lock screen and one from Home, so the refused presses in between
    // asked for no dialog.
    EXPECT_EQ(requested, 2);
}

}  // namespace quillarene

#include <QMetaProperty>
#include <QSignalSpy>

namespace quillarene {

// Every notify signal of the controller and of its areas, named "<object>.<signal>".
std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> notifySpies(AgentController& c) {
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> spies;
    // Puts one spy on each notify signal of an object. Properties often share a signal, so the
    // signals seen are remembered; a second spy would check the same one twice. Starting at the
    // offset leaves out the properties inherited from base classes.
    auto watch = [&](QObject* object, const QString& name) {
        const QMetaObject* meta = object->metaObject();
        QSet<int> seen;
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty p = meta->property(i);
            if (!p.hasNotifySignal() || seen.contains(p.notifySignalIndex())) continue;
            seen.insert(p.notifySignalIndex());
            const QMetaMethod signal = p.notifySignal();
            spies.emplace_back(name + "." + QString::fromLatin1(signal.name()),
                               std::make_unique<QSignalSpy>(object, signal));
        }
    };
    watch(&c, "controller");
    const QMetaObject* meta = c.metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        // The areas are found among the constant properties whose value is a QObject; other
        // constant properties yield null and are skipped. A new area exposed in this way is
        // watched without a change here.
        if (!p.isConstant()) continue;
        if (QObject* area = p.read(&c).value<QObject*>()) watch(area, p.name());
    }
    return spies;
}

TEST_F(AgentControllerTest, AOneSecondTickNotifiesOnlyTheTimeBindings) {
    pairConfig(adminRecord("boss", "pw"));
    auto c = make(true);  // developer mode: entering Windows is allowed
    startIt(*c);
    c->disconnectHub();  // no link retrying a hub that is not there between the ticks
    status(*c, LinkStatus::online);
    state(*c, R"({"mode":"active","rem":600,"bal":10000,"rate":12000,"played":30,
                  "cust":"Sara"})");
    // Lets notifications still queued from the set-up arrive before the spies exist, so that they
    // are not counted against the tick.
    test::spinFor(20);
    auto spies = notifySpies(*c);
    // Every area is there, and a notify of each property's group is watched.
    QStringList names;
    for (const auto& [name, spy] : spies) names << name;
    // Without this check an area that was not found would have no spies, and the test would pass
    // without looking at it.
    for (const char* area :
         {"session.", "events.", "admin.", "login.", "topups.", "copies.", "update.", "launching."})
        EXPECT_FALSE(names.filter(area).isEmpty()) << area;

    for (const AgentView view : {AgentView::Home, AgentView::Active}) {
        if (view == AgentView::Active) c->enterWindows();
        ASSERT_EQ(c->view(), view);
        // Entering Windows notifies by itself, so the counts are reset after the view has changed
        // and right before the tick.
        for (auto& [name, spy] : spies) spy->clear();
        clock.advance(1000);  // one tick
        // These four must fire exactly once per tick. A signal outside this list would make
        // bindings that do not depend on time run again each second, so its count must be 0.
        const QStringList moved = {"controller.timeChanged", "controller.tickChanged",
                                   "session.timeChanged", "session.tickChanged"};
        for (const auto& [name, spy] : spies) {
            if (moved.contains(name))
                EXPECT_EQ(spy->count(), 1)
                    << c->viewName().toStdString() << " " << name.toStdString();
            else
                EXPECT_EQ(spy->count(), 0)
                    << c->viewName().toStdString() << " " << name.toStdString();
        }
    }

    // Locked, the clocks stand still: a tick notifies nothing at all.
    state(*c, R"({"mode":"locked"})");
    // Locking notifies too, so the counts are cleared once more before the tick under test.
    for (auto& [name, spy] : spies) spy->clear();
    clock.advance(1000);
    for (const auto& [name, spy] : spies) EXPECT_EQ(spy->count(), 0) << name.toStdString();
}

}  // namespace quillarene

namespace quillarene {

// Names are trimmed, and an empty, blank or null one means that there is no name. The getter and
// the property must agree on it.
TEST_F(AgentControllerTest, ABlankCustomerNameCountsAsNone) {
    pairConfig(adminRecord("boss", "pw"));
    auto c = make();
    startIt(*c);
    c->disconnectHub();
    struct Case {
        const char* cust;  // the wire value, JSON
        const char* shown;
    };
    const Case cases[] = {
        {R"("Sara")", "Sara"}, {R"("  Sara ")", "Sara"}, {R"("")", ""},
        {R"("   ")", ""},      {R"("\t\n ")", ""},       {"null", ""},
    };
    for (const Case& k : cases) {
        // Locks the PC first, so that each case begins a new session and does not lean on the name
        // of the one before.
        state(*c, "{\"mode\":\"locked\"}");
        // The value goes in as raw JSON with its own quotes, which is how the null case can be
        // written without them.
        const QByteArray json =
            QByteArray(R"({"mode":"active","rem":600,"cust":)") + k.cust + QByteArray("}");
        state(*c, json.constData());
        EXPECT_EQ(c->customerName(), QString::fromUtf8(k.shown)) << k.cust;
        EXPECT_EQ(c->property("customer").toString(), QString::fromUtf8(k.shown)) << k.cust;
    }

    // From no name to a blank one nothing moved, so nothing is told.
    state(*c, R"({"mode":"active","rem":600})");
    QSignalSpy told(c.get(), &AgentController::customerChanged);
    // The remaining time differs, so the state itself is new, but the blank name is trimmed to
    // nothing and equals what was shown before.
    state(*c, R"({"mode":"active","rem":599,"cust":"  "})");
    EXPECT_EQ(told.count(), 0);
}

}  // namespace quillarene
