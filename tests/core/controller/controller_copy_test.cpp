// Game copy jobs: the hub's orders over a real link, a real transfer server as the source PC,
// and this PC's own transfer server.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/areas/copy_jobs.h"
#include "core/cloud/api.h"
#include "core/controller/controller.h"
#include "core/controller/controller_deps.h"
#include "core/network/telemetry_extra.h"
#include "core/pc/system_stats.h"
#include "core/platform/device_settings.h"
#include "core/steam/agent_services.h"
#include "game_share/library/app_launcher.h"
#include "game_share/library/game_library.h"
#include "lan/agent_link.h"
#include "lan/frame.h"
#include "lan/models.h"
#include "lan/topup.h"
#include "lan/update_progress.h"
#include "support/fake_clock.h"
#include "support/fake_hub.h"
#include "support/fake_process_runner.h"
#include "support/fake_transfer_source.h"
#include "support/shared_game_source.h"
#include "support/test_files.h"
#include "support/wait.h"

namespace quillarene {
namespace {

using test::FakeHub;
using test::spinFor;
using test::waitUntil;

// FakeHub signs with this secret and savePaired() stores it in the agent's config as hex. Both
// sides must hold the same bytes, or the signed frames of the link would not verify.
const QByteArray kHubSecret = QByteArray::fromHex("00112233445566778899aabbccddeeff");
// SharedGameSource gets this secret and order() makes its transfer token with it. It differs from
// the hub link's secret, so a token made with the wrong one of the two would not match.
const QByteArray kSourceSecret = QByteArray::fromHex("ffeeddccbbaa99887766554433221100");
const QString kSourceId = QStringLiteral("pc-source-07");
constexpr qint64 kGiB = 1ll << 30;

// Each byte is the low 8 bits of i * 31 + 5: 5, 36, 67 and so on, with i = 9 giving 284, stored as
// 28. As 31 is odd, the sequence repeats after 256 bytes, so a lost or shifted piece shows up in a
// comparison unless the shift is a multiple of 256. The buffer may start uninitialized because the
// loop fills all of it.
QByteArray pattern(qint64 size) {
    QByteArray out(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) out[i] = char(i * 31 + 5);
    return out;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    return quillarene::test::writeBytes(path, bytes);
}

QByteArray readFile(const QString& path) { return quillarene::test::readBytes(path); }

// One copy-progress event, flattened for comparing. A member the event lacks reads as an empty
// string or 0, so msg == "" also means that no message was sent.
struct Report {
    QString job, stage, msg;
    qint64 bytes = 0, total = 0;
};

// Runs a real AgentController against a FakeHub on loopback, with a SharedGameSource as the PC
// that copies come from. A test gets a connected controller from make(), sends signed commands
// through hub and judges the job by the copy-progress events the hub received. The controller
// holds raw pointers to members of this fixture; it lives in the test body, so it is destroyed
// before them.
class ControllerCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(hub.listen());
        // Drive E: stands for a folder in tmp, so a copy to E:\Games\Quill lands in
        // tmp/E/Games/Quill, where the tests read it back.
        files.mapDrive(u'E', tmp.path() + "/E");
        QDir().mkpath(tmp.path() + "/E");

        // The source PC shares one game from its drive D:.
        ASSERT_TRUE(writeFile(source.gameDir() + "/quill.exe", pattern(200'000)));
        // The two files add up to 250'000 bytes, the total that the final reports are checked
        // against. The one in a subfolder shows that the folder tree is copied too.
        ASSERT_TRUE(writeFile(source.gameDir() + "/data/level.pak", pattern(50'000)));
        ASSERT_TRUE(source.start());
    }

    // Writes the config of an agent that is already paired, so the controller connects on start
    // without a pairing. It needs hub.port(), so the hub must be listening by then. The save
    // reports through a callback that sets a local variable, so the function waits for it before
    // returning.
    void savePaired() {
        AgentConfig c(QStringLiteral("cd").repeated(16), "PC-2");
        c.hubHost = "127.0.0.1";
        c.hubPort = hub.port();
        c.agentId = "a1";
        c.secretHex = hexOf(kHubSecret);
        bool done = false;
        store.save(c, [&](bool, const QString&) { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }

    // Returns a controller that is started, connected and online in the locked mode. The clock is
    // kept by pointer, so a test with its own FakeClock declares it before the controller and it
    // is destroyed after it.
    std::unique_ptr<AgentController> make(Clock& clock, bool developer = false) {
        savePaired();
        library = std::make_unique<GameLibrary>(runner, clock, files, tmp.path() + "/icons");
        ControllerDeps deps;
        deps.store = &store;
        deps.clock = &clock;
        deps.runner = &runner;
        deps.deviceSettings = &devices;
        deps.library = library.get();
        deps.dataDir = [this] { return dataDir.path(); };
        deps.developer = developer;
        // Port 0 lets the system choose a free port, so this PC's transfer server does not collide
        // with another test or a running program.
        deps.transferPort = 0;
        deps.transferBindAddress = QHostAddress::LocalHost;
        // A fixed 100 GiB for any path keeps the copier's view of free space independent of the
        // machine that runs the tests.
        deps.copier.freeBytes = [](const QString&) { return std::optional<qint64>(100 * kGiB); };
        auto c = std::make_unique<AgentController>(deps);
        bool started = false;
        c->start([&](std::optional<QString> e) {
            EXPECT_FALSE(e);
            started = true;
        });
        // EXPECT is used here because the fatal ASSERT macros return without a value and so do not
        // compile in a function that returns one. A failed start therefore shows as a failure but
        // the test body still runs.
        EXPECT_TRUE(waitUntil([&] { return started; }));
        // The hello shows that the agent's link has reached the hub; the state that follows
        // travels over that link.
        EXPECT_TRUE(waitUntil([&] { return !hub.framesOf("hello").isEmpty(); }, 10000));
        // The hub's first state puts the link online.
        hub.sendSigned("state", {{"mode", "locked"}});
        EXPECT_TRUE(waitUntil([&] { return c->isOnline(); }, 10000));
        return c;
    }

    // Builds a copy-game command as the hub would send it. The token is made over the source id,
    // this agent's id "a1", the key and the expiry, so key and exp must be the same values in the
    // token and in the command.
    QJsonObject order(const QString& job, quint16 port, const QString& dst,
                      const QString& key = QStringLiteral("local:quill"), qint64 expMs = 0) {
        // An expMs of 0 means one hour from now by the system clock. The tests with a FakeClock
        // start it at the current time, so this expiry lies about an hour ahead of their clock as
        // well.
        const qint64 exp = expMs ? expMs : QDateTime::currentMSecsSinceEpoch() + 3'600'000;
        return {{"kind", "copy-game"},
                {"job", job},
                {"key", key},
                {"name", "Quill"},
                {"src", kSourceId},
                {"host", "127.0.0.1"},
                {"port", port},
                {"tok", test::hubTransferToken(kSourceId, "a1", key, exp, kSourceSecret)},
                {"exp", exp},
                {"act", false},
                {"lim", 0},
                {"dst", dst},
                {"sn", "Front 2"}};
    }

    // Reads the hub's whole event history again on each call and keeps the order of arrival. An
    // empty job selects the reports of all jobs.
    QList<Report> reports(const QString& job = {}) const {
        QList<Report> out;
        for (const Frame& f : hub.framesOf("event")) {
            // Other kinds of event share the link, such as the launch list's inventory reports,
            // and are skipped.
            if (f.d().value("kind").toString() != QLatin1String("copy-progress")) continue;
            const QJsonObject d = f.d().value("data").toObject();
            if (!job.isEmpty() && d.value("job").toString() != job) continue;
            out.append({d.value("job").toString(), d.value("stage").toString(),
                        d.value("msg").toString(), qint64(d.value("bytes").toDouble()),
                        qint64(d.value("total").toDouble())});
        }
        return out;
    }
    // Tells whether the stage was reported at some time, not whether the job is in it now:
    // "waiting" stays true after the job has moved on. A test that runs a second copy therefore
    // needs a new job id.
    bool hasStage(const QString& job, const QString& stage) const {
        for (const Report& r : reports(job))
            if (r.stage == stage) return true;
        return false;
    }
    // The waiting job looks again on the agent's clock; once it has left "waiting" the copy
    // runs on its own time, which a busy machine may stretch.
    void startOnceTheWaitEnds(test::FakeClock& clock, const QString& job) {
        // At most 400 steps of 50 ms, which is 20 s on the agent's clock and enough for several of
        // its looks 5 s apart. The short spin after each step lets the event loop carry the report
        // to the hub; without it hasStage() would not change. Running out of steps is not a
        // failure here, the caller's next wait reports it.
        for (int i = 0; i < 400 && !hasStage(job, "checking"); ++i) {
            clock.advance(50);
            spinFor(5);
        }
    }
    // Joins repeats that follow each other: queued, waiting, waiting, checking becomes queued,
    // waiting, checking. A stage that comes back after a different one is listed again, so a
    // restarted job would show.
    QStringList stages(const QString& job) const {
        QStringList out;
        for (const Report& r : reports(job))
            if (out.isEmpty() || out.last() != r.stage) out << r.stage;
        return out;
    }

    FakeHub hub{QStringLiteral("a1"), kHubSecret};
    QTemporaryDir tmp, dataDir;
    PcFiles files;
    test::SharedGameSource source{kSourceId, kSourceSecret};
    test::FakeProcessRunner runner;
    // Created in make(), because the library needs the clock that the test chooses.
    std::unique_ptr<GameLibrary> library;
    // Takes its path from dataDir, so it must stay declared after it: members are initialized in
    // the order of their declaration.
    ConfigStore store{dataDir.filePath("agent.json")};
    MemoryDeviceSettings devices;
};

}  // namespace

// A limit of 0 means no limit. During a session the result is at most 15, so 0 and 50 both become
// 15, while 8 is already lower and stays 8. Without a session the hub's value passes through
// unchanged.
TEST(CopyJobRules, SpeedLimitWhileACustomerPlays) {
    const struct {
        qint64 lim;
        bool session;
        qint64 expected;
    } rows[] = {{0, true, 15},  {50, true, 15}, {15, true, 15},  {8, true, 8}, {1, true, 1},
                {14, true, 14}, {0, false, 0},  {50, false, 50}, {8, false, 8}};
    for (const auto& row : rows)
        EXPECT_EQ(copySpeedLimit(row.lim, row.session), row.expected)
            << row.lim << (row.session ? " in a session" : " idle");
}

TEST(CopyJobRules, TargetFolders) {
    TransferManifest steamManifest;
    steamManifest.dir = QStringLiteral("Quill Game");
    steamManifest.acfName = QStringLiteral("appmanifest_4420.acf");
    TransferManifest localManifest;
    localManifest.dir = QStringLiteral("Quill");
    const QStringList roots = {"C:\\Program Files (x86)\\Steam", "D:\\SteamLibrary",
                               "E:\\Games\\Steam", "F:\\Steam"};
    // D: and E: tie at 80 GiB, C: has 5 GiB and F: is absent. The lookup needs the exact library
    // path, so asking for the space of a subfolder would give no answer and change the choice.
    const std::map<QString, qint64> free = {{"C:\\Program Files (x86)\\Steam", 5 * kGiB},
                                            {"D:\\SteamLibrary", 80 * kGiB},
                                            {"E:\\Games\\Steam", 80 * kGiB}};
    const GameCopier::FreeBytes freeBytes = [&](const QString& path) -> std::optional<qint64> {
        const auto it = free.find(path);
        if (it == free.end()) return std::nullopt;  // F: cannot say
        return it->second;
    };
    CopyCommand steam;
    steam.key = QStringLiteral("steam:4420");
    CopyCommand local;
    local.key = QStringLiteral("local:quill");

    // Most free space wins; on a tie the earlier library.
    EXPECT_EQ(pickCopyTarget(steam, steamManifest, roots, freeBytes),
              (CopyTarget{"D:\\SteamLibrary\\steamapps\\appmanifest_4420.acf",
                          "D:\\SteamLibrary\\steamapps\\common\\Quill Game"}));
    // A dst given for a Steam game is the library folder, and its trailing separators are dropped
    // before steamapps is added. G: is neither among the roots nor in the free space table, so a
    // named target is accepted without either.
    steam.dst = QStringLiteral("G:\\Steam\\\\/");
    EXPECT_EQ(pickCopyTarget(steam, steamManifest, roots, freeBytes),
              (CopyTarget{"G:\\Steam\\steamapps\\appmanifest_4420.acf",
                          "G:\\Steam\\steamapps\\common\\Quill Game"}));
    // Without a dst the choice falls back to the library list. An empty list gives no target, and
    // neither does a list whose one library cannot tell its free space.
    steam.dst.reset();
    EXPECT_FALSE(pickCopyTarget(steam, steamManifest, {}, freeBytes));
    EXPECT_FALSE(pickCopyTarget(steam, steamManifest, {"F:\\Steam"}, freeBytes));
    EXPECT_FALSE(pickCopyTarget(steam, localManifest, roots, freeBytes));  // no app manifest
    // A named target is still checked: the Windows folder is refused for a Steam game too.
    steam.dst = QStringLiteral("C:\\Windows");
    EXPECT_FALSE(pickCopyTarget(steam, steamManifest, roots, freeBytes));

    // For a local game dst is the game's own folder, used as it stands. There is no app manifest
    // to place, so the first member of the target stays empty.
    local.dst = QStringLiteral("E:\\Games\\Quill");
    EXPECT_EQ(pickCopyTarget(local, localManifest, roots, freeBytes),
              (CopyTarget{std::nullopt, "E:\\Games\\Quill"}));
    // Refused are the bare root of a drive, a folder inside Windows, and a path with "..", which
    // here would lead out of Games to E:\Windows\x.
    for (const char* refused : {"E:\\", "C:\\Windows\\Quill", "E:\\Games\\..\\Windows\\x"}) {
        local.dst = QString::fromUtf8(refused);
        EXPECT_FALSE(pickCopyTarget(local, localManifest, roots, freeBytes)) << refused;
    }
    // A local game has no default place: the Steam libraries are passed in, yet without a dst
    // there is no target.
    local.dst.reset();
    EXPECT_FALSE(pickCopyTarget(local, localManifest, roots, freeBytes));
}

TEST_F(ControllerCopyTest, CopiesAGameRegistersItAndServesItsOwnGames) {
    auto c = make(SystemClock::instance());
    // This PC's own server runs while the hub link does.
    ASSERT_TRUE(c->transferServer());
    EXPECT_TRUE(c->transferServer()->isListening());

    hub.sendSigned("command", order("job_0001abcd", source.port(), "E:\\Games\\Quill"));
    ASSERT_TRUE(waitUntil([&] { return hasStage("job_0001abcd", "done"); }, 20000));
    const QStringList seen = stages("job_0001abcd");
    // The first report is "queued", and of the later stages the test asks just for the two named
    // here.
    EXPECT_EQ(seen.front(), "queued");
    EXPECT_TRUE(seen.contains("checking"));
    EXPECT_TRUE(seen.contains("finishing"));
    const Report done = reports("job_0001abcd").last();
    EXPECT_EQ(done.stage, "done");
    EXPECT_EQ(done.msg, "registered");
    EXPECT_EQ(done.bytes, 250'000);
    EXPECT_EQ(done.total, 250'000);
    EXPECT_EQ(readFile(tmp.path() + "/E/Games/Quill/quill.exe"), pattern(200'000));
    EXPECT_EQ(readFile(tmp.path() + "/E/Games/Quill/data/level.pak"), pattern(50'000));
    // The job id is cleared when the job ends, but the names of the game and its source stay for
    // the card that shows the last report.
    EXPECT_EQ(c->copyGameName(), "Quill");
    EXPECT_EQ(c->copySourceName(), "Front 2");
    EXPECT_FALSE(c->copyJobId());

    // Compared as bytes, so the member order and the compact form count. The order names neither
    // the executable nor its arguments; "quill.exe" and "-windowed" come from the source PC.
    EXPECT_EQ(readFile(c->copiedGamesFile()),
              QByteArray(R"([{"id":"local:quill","name":"Quill","dir":"E:\\Games\\Quill",)"
                         R"("exe":"quill.exe","args":"-windowed","cat":"game","kind":"local"}])"));
    // The items are built from the saved entry: the target is dir joined with exe, and dir itself
    // serves as both the working folder and the install path.
    const QList<LaunchItem> items = c->copiedGameItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].id, "local:quill");
    EXPECT_EQ(items[0].target, "E:\\Games\\Quill\\quill.exe");
    EXPECT_EQ(items[0].args, "-windowed");
    EXPECT_EQ(items[0].workDir, "E:\\Games\\Quill");
    EXPECT_EQ(items[0].installPath, "E:\\Games\\Quill");
    // The forced rescan puts it in the launch list.
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const LaunchItem& item : c->library().localItems())
                if (item.id == "local:quill") return true;
            return false;
        },
        10000));

    // The same game again, elsewhere: its entry is replaced, not doubled.
    hub.sendSigned("command", order("job_0002abcd", source.port(), "E:\\Other\\Quill"));
    // The second copy has its own job id because hasStage() searches the whole history, where the
    // first job already has its "done".
    ASSERT_TRUE(waitUntil([&] { return hasStage("job_0002abcd", "done"); }, 20000));
    const QJsonArray entries = QJsonDocument::fromJson(readFile(c->copiedGamesFile())).array();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].toObject().value("dir").toString(), "E:\\Other\\Quill");

    // A deleted executable takes the game out of the list.
    ASSERT_TRUE(QFile::remove(tmp.path() + "/E/Other/Quill/quill.exe"));
    // No rescan comes in between: the call itself looks for the executable on disk.
    EXPECT_TRUE(c->copiedGameItems().isEmpty());
}

// Every report leaves in the record's own member order, the queue's "at" after them on the
// final one, and the hub's signature check holds over its canonical text.
TEST_F(ControllerCopyTest, CopyReportsLeaveInTheRecordsMemberOrder) {
    auto c = make(SystemClock::instance());
    hub.sendSigned("command", order("job_0001abcd", source.port(), "E:\\Games\\Quill"));
    ASSERT_TRUE(waitUntil([&] { return hasStage("job_0001abcd", "done"); }, 20000));
    QStringList data;
    // The raw text is searched because QJsonObject sorts its keys, so a parsed frame could not
    // show the order in which the members were sent.
    for (const QString& raw : hub.rawMessages()) {
        if (!raw.contains(R"("kind":"copy-progress")")) continue;
        const qsizetype at = raw.indexOf(QLatin1String(R"("data":{)"));
        ASSERT_GE(at, 0) << raw.toStdString();
        // The slice starts at the opening brace, 7 characters after the start of "data":, and ends
        // with the first closing brace. This holds because the record is flat, with no nested
        // object and no brace in its strings.
        data << raw.mid(at + 7, raw.indexOf(u'}', at) - at - 6);
    }
    ASSERT_GE(data.size(), 4);
    EXPECT_EQ(data.first(),
              R"({"job":"job_0001abcd","stage":"queued","bytes":0,"total":0,"speed":0})");
    // The value of "at" differs from run to run, so the text is compared up to its opening quote.
    EXPECT_TRUE(data.last().startsWith(R"({"job":"job_0001abcd","stage":"done","bytes":250000,)"
                                       R"("total":250000,"speed":0,"msg":"registered","at":")"))
        << data.last().toStdString();
    // The optional msg and at may be absent but not swapped, and the numbers must be plain digits,
    // so 250000.0 would not match.
    const QRegularExpression inOrder(
        R"(^\{"job":"job_0001abcd","stage":"[a-z]+","bytes":\d+,"total":\d+,"speed":\d+)"
        R"((,"msg":"[a-z-]+")?(,"at":"[^"]+")?\}$)");
    for (const QString& d : data) EXPECT_TRUE(inOrder.match(d).hasMatch()) << d.toStdString();
    EXPECT_EQ(hub.badFrames(), 0);
}

TEST_F(ControllerCopyTest, OneJobAtATimeAndCancelStopsOnlyItsOwn) {
    test::FakeTransferSource stalled(SystemClock::instance());
    ASSERT_TRUE(stalled.listen());
    TransferManifest m;
    m.dir = "Quill";
    m.files = {{"big.bin", 1'000'000, 0}};
    stalled.setManifestBody(QJsonDocument(m.toJson()).toJson());
    stalled.setFile("big.bin", pattern(1'000'000));
    // The source stops sending after 1000 of the 1'000'000 bytes, which keeps the first job
    // running for as long as the test needs it.
    stalled.setRule("big.bin", test::SourceFileRule{.stallAfter = 1000});

    auto c = make(SystemClock::instance());
    hub.sendSigned("command", order("job_0001abcd", stalled.port(), "E:\\Games\\Quill"));
    // Once the file has been requested, the first job is in its transfer, so the second order
    // surely meets a running one.
    ASSERT_TRUE(waitUntil([&] { return !stalled.fileRequests("big.bin").isEmpty(); }, 10000));
    hub.sendSigned("command", order("job_0002abcd", source.port(), "E:\\Games\\Two"));
    ASSERT_TRUE(waitUntil([&] { return hasStage("job_0002abcd", "failed"); }, 10000));
    // A refused job sends a single report, "failed" with "busy", and no "queued" before it.
    EXPECT_EQ(reports("job_0002abcd").size(), 1);
    EXPECT_EQ(reports("job_0002abcd")[0].msg, "busy");
    EXPECT_EQ(c->copyJobId(), "job_0001abcd");

    hub.sendSigned("command", {{"kind", "copy-cancel"}, {"job", "job_0002abcd"}});
    // Nothing is sent when a cancel names another job, so there is no event to wait for; the test
    // gives the command 300 ms to arrive and then checks that the first job still runs.
    spinFor(300);
    EXPECT_EQ(c->copyJobId(), "job_0001abcd");
    // The stalled body is aborted at once; the 30 s stall limit is not waited out.
    hub.sendSigned("command", {{"kind", "copy-cancel"}, {"job", "job_0001abcd"}});
    ASSERT_TRUE(waitUntil([&] { return hasStage("job_0001abcd", "cancelled"); }, 5000));
    EXPECT_FALSE(c->copyJobId());
    // A cancelled copy is not registered, so the list of copied games was not even created.
    EXPECT_FALSE(QFileInfo::exists(c->copiedGamesFile()));
}

// The hub sends the running job's order again after its own restart or a reconnect: the job
// goes on and ends as it would have; only an order of another job hears "busy".
TEST_F(ControllerCopyTest, TheRunningJobsOwnOrderAgainIsIgnored) {
    // The fake clock starts at the current time because order() takes the expiry from the system
    // clock; a distant start would make the order look expired or valid for too long.
    test::FakeClock clock(QDateTime::currentDateTime());
    auto c = make(clock);
    hub.sendSigned("state", {{"mode", "active"}, {"rem", 3600}});
    ASSERT_TRUE(waitUntil([&] { return c->state()->mode == AgentMode::active; }, 10000));
    // Kept in a variable so that the repeat is the same order in full, including its token and
    // expiry.
    const QJsonObject first = order("job_0001abcd", source.port(), "E:\\Games\\Quill");
    hub.sendSigned("command", first);
    ASSERT_TRUE(waitUntil([&] { return hasStage("job_0001abcd", "waiting"); }, 10000));
    hub.sendSigned("command", first);
    // The other job also marks the end of the repeat's handling: commands arrive in the order
    // sent, so when its "busy" is seen, the repeated order has been dealt with.
    hub.sendSigned("command", order("job_0002abcd", source.port(), "E:\\Games\\Two"));
    ASSERT_TRUE(waitUntil([&] { return hasStage("job_0002abcd", "failed"); }, 10000));
    EXPECT_EQ(reports("job_0002abcd")[0].msg, "busy");
    EXPECT_FALSE(hasStage("job_0001abcd", "failed"));
    EXPECT_EQ(c->copyJobId(), "job_0001abcd");

    hub.sendSigned("state", {{"mode", "locked"}});
    ASSERT_TRUE(waitUntil([&] { return c->state() && c->state()->mode == AgentMode::locked; }));
    startOnceTheWaitEnds(clock, "job_0001abcd");
    ASSERT_TRUE(waitUntil([&] { return hasStage("job_0001abcd", "done"); }, 20000));
    const QStringList seen = stages("job_0001abcd");
    // Repeated waiting reports are joined by stages(), so a job restarted by the second order
    // would show here as another "queued" in between.
    EXPECT_EQ(seen.mid(0, 3), (QStringList{"queued", "waiting", "checking"}));
    EXPECT_FALSE(seen.contains("failed"));
    EXPECT_EQ(seen.last(), "done");
    EXPECT_EQ(reports("job_0001abcd").last().msg, "registered");
    EXPECT_FALSE(c->copyJobId());
}

TEST_F(ControllerCopyTest, WaitsForTheCustomerUntilTheDeadline) {
    test::FakeClock clock(QDateTime::currentDateTime());
    auto c = make(clock);
    hub.sendSigned("state", {{"mode", "active"}, {"rem", 3600}});
    ASSERT_TRUE(waitUntil([&] { return c->state()->mode == AgentMode::active; }, 10000));

    // The deadline is 12 s ahead on the agent's clock, not the system's, so the test reaches it by
    // advancing the clock.
    const qint64 exp = clock.now().toMSecsSinceEpoch() + 12'000;
    hub.sendSigned("command",
                   order("job_0001abcd", source.port(), "E:\\Games\\Quill", "local:quill", exp));
    ASSERT_TRUE(waitUntil([&] { return hasStage("job_0001abcd", "waiting"); }, 10000));
    // Up to 160 steps of 100 ms make 16 s, past both the 12 s deadline and the look that would be
    // due at 15 s.
    for (int i = 0; i < 160 && !hasStage("job_0001abcd", "failed"); ++i) {
        clock.advance(100);
        spinFor(5);
    }
    const QList<Report> seen = reports("job_0001abcd");
    int waiting = 0;
    for (const Report& r : seen)
        if (r.stage == "waiting") {
            ++waiting;
            EXPECT_EQ(r.msg, "customer-active");
        }
    EXPECT_EQ(waiting, 3);  // at 0, 5 and 10 s
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last().stage, "failed");
    EXPECT_EQ(seen.last().msg, "customer-active");
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/E/Games/Quill/quill.exe"));

    // The card keeps the last report for 12 s after the job.
    EXPECT_TRUE(c->copyProgress().has_value());
    // These 12 s belong to the card and merely equal the deadline chosen above. They pass on the
    // fake clock, and the game's name goes together with the progress.
    clock.advance(12'000);
    EXPECT_FALSE(c->copyProgress().has_value());
    EXPECT_FALSE(c->copyGameName().has_value());
}

TEST_F(ControllerCopyTest, ACopyWaitingForTheCustomerStartsWhenTheSessionEnds) {
    test::FakeClock clock(QDateTime::currentDateTime());
    auto c = make(clock);
    hub.sendSigned("state", {{"mode", "active"}, {"rem", 3600}});
    ASSERT_TRUE(waitUntil([&] { return c->state()->mode == AgentMode::active; }, 10000));
    hub.sendSigned("command", order("job_0001abcd", source.port(), "E:\\Games\\Quill"));
    ASSERT_TRUE(waitUntil([&] { return hasStage("job_0001abcd", "waiting"); }, 10000));
    // The order has no limit of its own, so the running session sets 15; after the session the
    // limit is back to 0, which means none.
    EXPECT_EQ(c->copyLimit(), 15);

    hub.sendSigned("state", {{"mode", "locked"}});
    ASSERT_TRUE(waitUntil([&] { return c->state() && c->state()->mode == AgentMode::locked; }));
    startOnceTheWaitEnds(clock, "job_0001abcd");
    ASSERT_TRUE(waitUntil([&] { return hasStage("job_0001abcd", "done"); }, 20000));
    EXPECT_EQ(c->copyLimit(), 0);
}

TEST_F(ControllerCopyTest, DeveloperModeCopiesNothingAndServesNothing) {
    auto c = make(SystemClock::instance(), true);
    EXPECT_FALSE(c->transferServer());
    hub.sendSigned("command", order("job_0001abcd", source.port(), "E:\\Games\\Quill"));
    // A developer run ignores the order without even a refusal, so there is no event to wait for
    // and a fixed time has to do.
    spinFor(500);
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_FALSE(c->copyJobId());
}

TEST_F(ControllerCopyTest, ACorruptCopiedGamesFileReadsAsEmptyAndIsReplaced) {
    auto c = make(SystemClock::instance());
    ASSERT_TRUE(writeFile(c->copiedGamesFile(), "{not json"));
    EXPECT_TRUE(c->readCopiedGames().isEmpty());
    // The executable must exist, since copiedGameItems() leaves out games without one. Two bytes
    // are enough for that.
    ASSERT_TRUE(writeFile(tmp.path() + "/E/Games/Quill/quill.exe", "MZ"));
    // Registers directly, without a copy job. The spec holds the executable, the arguments, the
    // category and the kind, in that order, as the checks on the item show.
    c->registerCopiedGame("local:quill", "Quill", "E:\\Games\\Quill",
                          LaunchSpec{"quill.exe", "", "app", "shortcut"});
    const QList<QJsonObject> entries = c->readCopiedGames();
    ASSERT_EQ(entries.size(), 1);
    const QList<LaunchItem> items = c->copiedGameItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].cat, "app");
    EXPECT_EQ(items[0].kind, "shortcut");

    // Other entries keep their place and key order when one is added.
    ASSERT_TRUE(writeFile(c->copiedGamesFile(),
                          R"([{"id":"local:a","name":"A","dir":"E:\\A","exe":"a.exe"},7])"));
    // The 7 in the list is not an object, and in the expected text it no longer stands between the
    // old entry and the new one.
    c->registerCopiedGame("local:quill", "Quill", "E:\\Games\\Quill",
                          LaunchSpec{"quill.exe", "", "game", "local"});
    EXPECT_TRUE(readFile(c->copiedGamesFile())
                    .startsWith(R"([{"id":"local:a","name":"A","dir":"E:\\A","exe":"a.exe"},)"
                                R"({"id":"local:quill")"));
}

// A game that the launch list's file does not take is copied but not said to be in the launcher.
TEST_F(ControllerCopyTest, ACopyWhoseEntryCannotBeWrittenIsDoneButNotRegistered) {
    auto c = make(SystemClock::instance());
    // A folder in the list's place: nothing can be written there.
    ASSERT_TRUE(QDir().mkpath(c->copiedGamesFile()));
    hub.sendSigned("command", order("job_0001abcd", source.port(), "E:\\Games\\Quill"));
    ASSERT_TRUE(waitUntil([&] { return hasStage("job_0001abcd", "done"); }, 20000));
    const Report done = reports("job_0001abcd").last();
    EXPECT_EQ(done.stage, "done");
    // The files arrived, so the stage is still "done"; the missing "registered" is what tells the
    // hub that the launcher does not have the game.
    EXPECT_EQ(done.msg, "");
    EXPECT_EQ(done.total, 250'000);
    ASSERT_TRUE(c->copyProgress());
    EXPECT_FALSE(c->copyProgress()->msg);
    EXPECT_EQ(readFile(tmp.path() + "/E/Games/Quill/quill.exe"), pattern(200'000));
    EXPECT_TRUE(QFileInfo(c->copiedGamesFile()).isDir());
}

// A list that cannot be read is held: its content is unknown, so no registration writes over it.
// One that is not a list is kept aside before a registration replaces it.
TEST_F(ControllerCopyTest, ACopiedGamesFileThatCannotBeReadIsNeverWrittenOver) {
    auto c = make(SystemClock::instance());
    const QString list = c->copiedGamesFile();
    const LaunchSpec spec{"quill.exe", "", "game", "local"};
    // Every read of this file fails, as one that another program holds or a failing disk does.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), list));
    // A failed read gives an empty list, just like a file with no entries. The registration must
    // tell the two apart, and it refuses here.
    EXPECT_TRUE(c->readCopiedGames().isEmpty());
    EXPECT_FALSE(c->registerCopiedGame("local:quill", "Quill", "E:\\Games\\Quill", spec));
    // The link is still in place, so the list was not swapped for a new file either, and nothing
    // was set aside.
    EXPECT_EQ(QFileInfo(list).symLinkTarget(), QStringLiteral("/proc/self/mem"));
    EXPECT_FALSE(QFileInfo::exists(list + ".bad"));

    // Removes the link, not what it points to. The text written next is cut off in the middle: it
    // can be read but is not valid JSON, so it is kept byte for byte in the .bad file and a new
    // list takes its place.
    ASSERT_TRUE(QFile::remove(list));
    ASSERT_TRUE(writeFile(list, "[{\"id\":\"local:a\",\"name\""));
    EXPECT_TRUE(c->registerCopiedGame("local:quill", "Quill", "E:\\Games\\Quill", spec));
    EXPECT_EQ(readFile(list + ".bad"), "[{\"id\":\"local:a\",\"name\"");
    ASSERT_EQ(c->readCopiedGames().size(), 1);
    EXPECT_EQ(c->readCopiedGames()[0].value("id"), "local:quill");
}

}  // namespace quillarene
