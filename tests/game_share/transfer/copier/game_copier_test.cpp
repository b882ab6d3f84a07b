#include "game_share/transfer/copier/game_copier.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <limits>
#include <map>
#include <memory>

#include "game_share/transfer/copier/copy_plan.h"
#include "game_share/transfer/copier/partial_record.h"
#include "game_share/transfer/server/transfer_server.h"
#include "lan/transfer_limits.h"
#include "support/fake_clock.h"
#include "support/fake_transfer_source.h"
#include "support/process_memory.h"
#include "support/shared_game_source.h"
#include "support/streamed_body_source.h"
#include "support/test_files.h"
#include "support/wait.h"

using namespace quillarene;
using quillarene::test::FakeClock;
using quillarene::test::FakeTransferSource;
using quillarene::test::SharedGameSource;
using quillarene::test::SourceFileRule;
using quillarene::test::SourceRequest;
using quillarene::test::spinFor;
using quillarene::test::StreamedBodySource;
using quillarene::test::waitUntil;

namespace {

const QString kSource = QStringLiteral("pc-source-07");
const QString kDst = QStringLiteral("pc-dest-03");
const QByteArray kSecret = QByteArray::fromHex("00112233445566778899aabbccddeeff");
constexpr qint64 kGiB = 1ll << 30;
constexpr qint64 kMiB = 1ll << 20;

QString makeToken(const QString& key, qint64 expiry) {
    return quillarene::test::hubTransferToken(kSource, kDst, key, expiry, kSecret);
}

QByteArray pattern(qint64 size, int seed = 1) {
    QByteArray out(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) out[i] = char((i * 7 + seed * 13) ^ (i >> 9));
    return out;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    return quillarene::test::writeBytes(path, bytes);
}

QByteArray readFile(const QString& path) { return quillarene::test::readBytes(path); }

void setMtime(const QString& path, qint64 ms) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        f.setFileTime(QDateTime::fromMSecsSinceEpoch(ms), QFileDevice::FileModificationTime));
}

qint64 mtimeOf(const QString& path) { return QFileInfo(path).lastModified().toMSecsSinceEpoch(); }

// A wait measured on the fake clock: never shorter than asked, and late by at most a second of
// steps the loop took while the real network caught up.
::testing::AssertionResult waitedAbout(qint64 measured, qint64 expected) {
    if (measured >= expected - 60 && measured <= expected + 1000)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << measured << " ms, expected " << expected;
}

struct Result {
    std::optional<CopyOutcome> outcome;
    QList<CopyProgress> reports;
    qint64 startedMs = 0;
    qint64 endedMs = 0;

    QStringList stages() const {
        QStringList out;
        for (const CopyProgress& p : reports) out << p.stage;
        return out;
    }
    bool ok() const { return outcome && outcome->ok; }
    QString reason() const {
        return outcome ? outcome->reason.value_or(QStringLiteral("<none>")) : "<no outcome>";
    }
};

// Drives copies against a source on loopback into drive E: of a temporary folder.
class GameCopierTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        files_.mapDrive(u'E', tmp_.path() + "/E");
        QDir().mkpath(tmp_.path() + "/E");
    }

    QString local(const QString& windowsPath) const { return files_.toLocal(windowsPath); }
    // Where a copy into windowsDir keeps the partial download of one game file.
    QString partOf(const QString& windowsDir, const QString& relative) const {
        return CopyWorkFiles(local(windowsDir), QStringLiteral(".qxpart")).partFor(relative);
    }

    CopyCommand command(quint16 port, const QString& key = QStringLiteral("local:quill")) {
        CopyCommand c;
        c.job = QStringLiteral("job_0001abcd");
        c.key = key;
        c.name = QStringLiteral("Quill");
        c.src = QStringLiteral("pc-source-07");
        c.host = QStringLiteral("127.0.0.1");
        c.port = port;
        c.tok = makeToken(key, QDateTime::currentMSecsSinceEpoch() + 3'600'000);
        c.exp = QDateTime::currentMSecsSinceEpoch() + 3'600'000;
        return c;
    }

    GameCopier::Options options() {
        GameCopier::Options o;
        o.dstId = kDst;
        o.freeBytes = [this](const QString&) { return free_; };
        o.files = files_;
        return o;
    }

    GameCopier::Pick pickDir(const QString& dir, std::optional<QString> acf = std::nullopt) {
        return [dir, acf](const TransferManifest&) { return CopyTarget{acf, dir}; };
    }

    // Runs one copy to its outcome. With the fake clock, time moves in small steps while the
    // loop runs, so waits of seconds pass in a moment.
    Result copy(const CopyCommand& cmd, GameCopier::Pick pick, Clock& clock,
                GameCopier::Limit limit = {}, GameCopier::ShouldWait shouldWait = {},
                const std::function<void(GameCopier&, const Result&)>& during = {},
                GameCopier::Options opts = {}) {
        if (opts.dstId.isEmpty()) opts = options();
        Result r;
        GameCopier copier(opts, clock);
        r.startedMs = clock.monotonicMs();
        copier.copy(
            cmd, cancel_, std::move(limit), [&r](const CopyProgress& p) { r.reports << p; },
            std::move(pick), std::move(shouldWait),
            [&r, &clock](const CopyOutcome& o) {
                r.outcome = o;
                r.endedMs = clock.monotonicMs();
            });
        auto* fake = dynamic_cast<FakeClock*>(&clock);
        for (int i = 0; i < 200000 && !r.outcome; ++i) {
            spinFor(1);
            if (fake) fake->advance(fakeStepMs_);
            if (during) during(copier, r);
            if (!fake && i > 30000) break;
        }
        return r;
    }

    QTemporaryDir tmp_;
    PcFiles files_;
    std::optional<qint64> free_ = 100 * kGiB;
    std::shared_ptr<CopyCancel> cancel_ = std::make_shared<CopyCancel>();
    SystemClock& system_ = SystemClock::instance();
    FakeClock fake_;
    qint64 fakeStepMs_ = 10;
};

// A manifest text for the fake source.
QByteArray manifestText(const QList<TransferFile>& files, const QString& dir = "Quill",
                        std::optional<QString> acfName = std::nullopt,
                        std::optional<QString> acf = std::nullopt) {
    TransferManifest m;
    m.files = files;
    m.dir = dir;
    m.acfName = acfName;
    m.acf = acf;
    return QJsonDocument(m.toJson()).toJson(QJsonDocument::Compact);
}

}  // namespace

TEST(CopyFreeSpace, MarginIsTwoPercentOfWhatRemainsAndAtLeast256MiB) {
    EXPECT_EQ(requiredFreeBytes(0), 0);
    EXPECT_EQ(requiredFreeBytes(-5), 0);
    EXPECT_EQ(requiredFreeBytes(1), 1 + 268'435'456);
    EXPECT_EQ(requiredFreeBytes(10 * kGiB), 10 * kGiB + 268'435'456);
    EXPECT_EQ(requiredFreeBytes(20 * kGiB), 20 * kGiB + 429'496'730);
    EXPECT_EQ(requiredFreeBytes(INT64_MAX - 10), INT64_MAX);
}

TEST(ByteRateLimiter, HoldsTheRateOverAnyWindow) {
    const qint64 rate = 10 * kMiB;
    ByteRateLimiter limiter;
    // A tenth of a second's worth goes at once, then every MiB costs 100 ms.
    EXPECT_EQ(limiter.take(kMiB, rate, 0), 0);
    EXPECT_EQ(limiter.take(kMiB, rate, 0), 100);
    EXPECT_EQ(limiter.take(kMiB, rate, 100), 100);

    // A long pause earns no burst: after a minute idle only a tenth of a second is free.
    EXPECT_EQ(limiter.take(kMiB, rate, 60'000), 0);
    EXPECT_EQ(limiter.take(4 * kMiB, rate, 60'000), 400);

    // Dropping the rate keeps the debt in bytes, not in time at the old rate: 4 MiB owed at
    // 100 ms per MiB costs 4 s at 1 MiB/s, never the minutes an average since start would.
    EXPECT_LE(limiter.take(1, kMiB, 60'000), 4001);

    // No limit: never waits, and a later limit starts afresh.
    EXPECT_EQ(limiter.take(100 * kMiB, 0, 61'000), 0);
    EXPECT_EQ(limiter.take(kMiB, rate, 61'000), 0);
}

TEST_F(GameCopierTest, CopiesAGameFromTheTransferServer) {
    SharedGameSource source(kSource, kSecret);
    ASSERT_TRUE(source.start());
    const QString game = source.gameDir();
    const std::map<QString, QByteArray> content = {
        {"quill.exe", pattern(300'000, 1)},
        {"data/a b+c&d=e%.pak", pattern(2 * kMiB + 17, 2)},
        {QStringLiteral("داده/متن‌ها.txt"), QByteArray("سلام")},
        {"data/deep/er/level.bin", pattern(70'000, 3)},
        {"empty.dat", {}},
    };
    for (const auto& [path, bytes] : content) ASSERT_TRUE(writeFile(game + "/" + path, bytes));
    setMtime(game + "/quill.exe", 1'700'000'000'123);

    const Result r = copy(command(source.port()), pickDir("E:\\Games\\Quill"), system_);
    ASSERT_TRUE(r.ok()) << r.reason().toStdString();
    EXPECT_FALSE(r.outcome->reason.has_value());
    EXPECT_EQ(r.outcome->dir, QStringLiteral("E:\\Games\\Quill"));
    ASSERT_TRUE(r.outcome->manifest && r.outcome->manifest->launch);
    EXPECT_EQ(r.outcome->manifest->launch->exe, QStringLiteral("quill.exe"));

    const QString dest = local("E:\\Games\\Quill");
    for (const auto& [path, bytes] : content) {
        EXPECT_EQ(readFile(dest + "/" + path), bytes) << path.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dest + "/" + path + ".qxpart"));
        EXPECT_FALSE(QFileInfo::exists(partOf("E:\\Games\\Quill", path)));
    }
    // The working folder beside the game goes with its last partial.
    EXPECT_FALSE(QFileInfo::exists(dest + ".qxcopy"));
    EXPECT_EQ(mtimeOf(dest + "/quill.exe"), 1'700'000'000'123);

    // checking, copying (forced) ... finishing twice; bytes never run past the total.
    const QStringList stages = r.stages();
    ASSERT_GE(stages.size(), 4);
    EXPECT_EQ(stages.front(), QStringLiteral("checking"));
    EXPECT_EQ(stages.at(1), QStringLiteral("copying"));
    EXPECT_EQ(stages.mid(stages.size() - 2), QStringList({"finishing", "finishing"}));
    const qint64 total = 300'000 + 2 * kMiB + 17 + 8 + 70'000;
    for (const CopyProgress& p : r.reports) {
        EXPECT_EQ(p.job, QStringLiteral("job_0001abcd"));
        if (p.stage != QLatin1String("checking")) EXPECT_EQ(p.total, total);
        EXPECT_LE(p.bytes, p.total);
    }
    EXPECT_EQ(r.reports.back().bytes, total);
}

TEST_F(GameCopierTest, SkipsCompleteFilesAndResumesPartialOnes) {
    FakeTransferSource source(system_);
    ASSERT_TRUE(source.listen());
    const qint64 t = 1'700'000'000'000;
    const QList<TransferFile> list = {
        {"same.bin", 1000, t},      // here, 2,000 ms apart: complete
        {"stale.bin", 1000, t},     // here, 2,001 ms apart: fetched again
        {"untimed.bin", 1000, 0},   // here with the right size, no time: complete
        {"half.bin", 1000, t},      // 400 bytes in its partial file
        {"overlong.bin", 1000, t},  // partial longer than the file: thrown away
        {"zero.bin", 0, 0},         // created without a request
    };
    source.setManifestBody(manifestText(list));
    for (const TransferFile& f : list) source.setFile(f.path, pattern(f.size, int(f.path.size())));

    const QString dest = local("E:\\Games\\Quill");
    ASSERT_TRUE(writeFile(dest + "/same.bin", QByteArray(1000, 'x')));
    setMtime(dest + "/same.bin", t + 2000);
    ASSERT_TRUE(writeFile(dest + "/stale.bin", QByteArray(1000, 'x')));
    setMtime(dest + "/stale.bin", t - 2001);
    ASSERT_TRUE(writeFile(dest + "/untimed.bin", QByteArray(1000, 'u')));
    const QString halfPart = partOf("E:\\Games\\Quill", "half.bin");
    ASSERT_TRUE(writeFile(halfPart, pattern(1000, 8).left(400)));
    // The partial was begun from the file the manifest lists today.
    const PartialRecord halfRecord{1000, t};
    ASSERT_TRUE(halfRecord.write(PartialRecord::pathFor(halfPart)).isEmpty());
    ASSERT_TRUE(writeFile(partOf("E:\\Games\\Quill", "overlong.bin"), QByteArray(1500, 'o')));

    const CopyCommand cmd = command(source.port());
    const Result r = copy(cmd, pickDir("E:\\Games\\Quill"), system_);
    ASSERT_TRUE(r.ok()) << r.reason().toStdString();

    EXPECT_TRUE(source.fileRequests("same.bin").isEmpty());
    EXPECT_TRUE(source.fileRequests("untimed.bin").isEmpty());
    EXPECT_TRUE(source.fileRequests("zero.bin").isEmpty());
    ASSERT_EQ(source.fileRequests("half.bin").size(), 1);
    EXPECT_EQ(source.fileRequests("half.bin")[0].range, QByteArray("bytes=400-"));
    ASSERT_EQ(source.fileRequests("overlong.bin").size(), 1);
    EXPECT_TRUE(source.fileRequests("overlong.bin")[0].range.isEmpty());
    EXPECT_EQ(source.fileRequests("stale.bin").size(), 1);

    EXPECT_EQ(readFile(dest + "/same.bin"), QByteArray(1000, 'x'));
    EXPECT_EQ(readFile(dest + "/stale.bin"), pattern(1000, 9));
    EXPECT_EQ(readFile(dest + "/half.bin"), pattern(1000, 8));
    EXPECT_EQ(readFile(dest + "/overlong.bin"), pattern(1000, 12));
    EXPECT_TRUE(QFileInfo(dest + "/zero.bin").isFile());
    EXPECT_EQ(mtimeOf(dest + "/half.bin"), t);

    // Done starts at the complete files (partial bytes are not counted until fetched).
    ASSERT_GE(r.reports.size(), 2);
    EXPECT_EQ(r.reports[1].stage, QStringLiteral("copying"));
    EXPECT_EQ(r.reports[1].bytes, 2000);
    EXPECT_EQ(r.reports.back().bytes, 5000);
    // Every request carried the order's token, key and this PC's id.
    for (const auto& req : source.requests()) {
        EXPECT_EQ(req.token, cmd.tok.toUtf8());
        EXPECT_EQ(req.key, QStringLiteral("local:quill"));
        EXPECT_EQ(req.dst, kDst);
    }
}

TEST_F(GameCopierTest, SpaceAndDriveDecideBeforeAnyDownload) {
    FakeTransferSource source(system_);
    ASSERT_TRUE(source.listen());
    source.setManifestBody(manifestText({{"big.bin", 1000, 0}}));
    source.setFile("big.bin", pattern(1000));
    const qint64 needed = requiredFreeBytes(1000);

    struct Row {
        const char* name;
        std::optional<qint64> free;
        bool pick;
        QString reason;
    } rows[] = {
        {"one byte short", needed - 1, true, "no-space"},
        {"drive cannot say", std::nullopt, true, "no-drive"},
        {"no target", 100 * kGiB, false, "no-drive"},
        {"exactly enough", needed, true, "<none>"},
    };
    for (const Row& row : rows) {
        free_ = row.free;
        GameCopier::Pick pick =
            row.pick ? pickDir("E:\\Games\\Quill") : GameCopier::Pick([](const TransferManifest&) {
                return std::optional<CopyTarget>();
            });
        const Result r = copy(command(source.port()), pick, system_);
        EXPECT_EQ(r.reason(), row.reason) << row.name;
    }
    EXPECT_EQ(source.fileRequests("big.bin").size(), 1);
}

TEST_F(GameCopierTest, CompleteSteamGameNeedsNoSpaceAndStillWritesItsAppManifest) {
    FakeTransferSource source(system_);
    ASSERT_TRUE(source.listen());
    const QString acf = QStringLiteral("\"AppState\"\n{\n\t\"appid\"\t\t\"4420\"\n}\n");
    source.setManifestBody(
        manifestText({{"game.exe", 10, 0}}, "Quill", "appmanifest_4420.acf", acf));
    source.setFile("game.exe", pattern(10));
    const QString dest = local("E:\\Steam\\steamapps\\common\\Quill");
    ASSERT_TRUE(writeFile(dest + "/game.exe", pattern(10)));
    ASSERT_TRUE(writeFile(local("E:\\Steam\\steamapps") + "/appmanifest_4420.acf", "old"));
    free_ = 0;

    const Result r = copy(command(source.port(), "steam:4420"),
                          pickDir("E:\\Steam\\steamapps\\common\\Quill",
                                  QStringLiteral("E:\\Steam\\steamapps\\appmanifest_4420.acf")),
                          system_);
    ASSERT_TRUE(r.ok()) << r.reason().toStdString();
    EXPECT_EQ(r.reason(), QStringLiteral("steam-restart"));
    EXPECT_EQ(QString::fromUtf8(readFile(local("E:\\Steam\\steamapps") + "/appmanifest_4420.acf")),
              acf);
    EXPECT_FALSE(QFileInfo::exists(local("E:\\Steam\\steamapps") + "/appmanifest_4420.acf.qxtmp"));
    EXPECT_TRUE(source.fileRequests("game.exe").isEmpty());
}

TEST_F(GameCopierTest, AppManifestOfAnotherGameIsRefused) {
    FakeTransferSource source(system_);
    ASSERT_TRUE(source.listen());
    source.setManifestBody(
        manifestText({{"game.exe", 10, 0}}, "Quill", "appmanifest_570.acf", "\"AppState\"{}"));
    source.setFile("game.exe", pattern(10));
    const Result r = copy(command(source.port(), "steam:4420"),
                          pickDir("E:\\Steam\\steamapps\\common\\Quill",
                                  QStringLiteral("E:\\Steam\\steamapps\\appmanifest_570.acf")),
                          system_);
    EXPECT_EQ(r.reason(), QStringLiteral("bad-manifest"));
    EXPECT_TRUE(source.fileRequests("game.exe").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(local("E:\\Steam\\steamapps") + "/appmanifest_570.acf"));
}

TEST_F(GameCopierTest, ManifestAnswersGiveTheirOutcomeWords) {
    const struct {
        const char* name;
        int status;
        QByteArray body;
        int busy;
        QString reason;
    } rows[] = {
        {"refused 400", 400, {}, 0, "source-refused"},
        {"refused 403", 403, {}, 0, "source-refused"},
        {"refused 404", 404, {}, 0, "source-refused"},
        {"server error", 500, {}, 0, "source-offline"},
        {"redirect", 302, {}, 0, "source-offline"},
        {"not UTF-8", 200, "{\"dir\":\"Q\xff\",\"files\":[]}", 0, "bad-manifest"},
        {"not JSON", 200, "{\"dir\":", 0, "bad-manifest"},
        {"not a manifest", 200, "[1,2]", 0, "bad-manifest"},
        {"unsafe path", 200, manifestText({{"../x", 1, 0}}), 0, "bad-manifest"},
        {"busy", 200, manifestText({}), 3, "source-offline"},
        {"served", 200, manifestText({}), 0, "<none>"},
    };
    for (const auto& row : rows) {
        FakeTransferSource source(fake_);
        ASSERT_TRUE(source.listen());
        source.setManifestStatus(row.status);
        source.setManifestBody(row.body);
        source.setManifestBusyTimes(row.busy);
        const Result r = copy(command(source.port()), pickDir("E:\\Games\\Quill"), fake_);
        EXPECT_EQ(r.reason(), row.reason) << row.name;
        // Whatever the answer, the manifest is asked for once.
        EXPECT_EQ(source.requests().size(), 1) << row.name;
        if (row.reason == QLatin1String("<none>")) {
            EXPECT_TRUE(r.ok());
            // An empty game still gets its folder.
            EXPECT_TRUE(QFileInfo(local("E:\\Games\\Quill")).isDir());
        }
    }

    // Nothing listening: the manifest cannot be asked for.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    EXPECT_EQ(copy(command(port), pickDir("E:\\Games\\Quill"), system_).reason(),
              QStringLiteral("source-offline"));
}

TEST_F(GameCopierTest, DroppedBodiesResumeWithARange) {
    FakeTransferSource source(fake_);
    ASSERT_TRUE(source.listen());
    source.setManifestBody(manifestText({{"a.bin", 300'000, 0}}));
    source.setFile("a.bin", pattern(300'000));
    source.setRule("a.bin", SourceFileRule{.dropAfter = 100'000, .dropTimes = 2});

    const Result r = copy(command(source.port()), pickDir("E:\\Games\\Quill"), fake_);
    ASSERT_TRUE(r.ok()) << r.reason().toStdString();
    EXPECT_EQ(readFile(local("E:\\Games\\Quill") + "/a.bin"), pattern(300'000));
    const auto requests = source.fileRequests("a.bin");
    ASSERT_EQ(requests.size(), 3);
    EXPECT_TRUE(requests[0].range.isEmpty());
    EXPECT_EQ(requests[1].range, QByteArray("bytes=100000-"));
    EXPECT_EQ(requests[2].range, QByteArray("bytes=200000-"));
    // Waits of 2 s, then 4 s, between the tries.
    EXPECT_TRUE(waitedAbout(requests[1].atMs - requests[0].atMs, 2000));
    EXPECT_TRUE(waitedAbout(requests[2].atMs - requests[1].atMs, 4000));
    for (const CopyProgress& p : r.reports) EXPECT_LE(p.bytes, p.total);
}

TEST_F(GameCopierTest, SourceIgnoringTheRangeRestartsTheFileAndTakesBackItsBytes) {
    FakeTransferSource source(fake_);
    ASSERT_TRUE(source.listen());
    const qint64 size = 3 * kMiB;
    source.setManifestBody(manifestText({{"a.bin", size, 0}}));
    source.setFile("a.bin", pattern(size));
    source.setRule(
        "a.bin",
        SourceFileRule{.dropAfter = 2 * kMiB + 500'000, .dropTimes = 1, .ignoreRange = true});
    // Every chunk is reported, so the going back shows.
    GameCopier::Options opts = options();
    opts.progressEveryMs = 0;

    const Result r =
        copy(command(source.port()), pickDir("E:\\Games\\Quill"), fake_, {}, {}, {}, opts);
    ASSERT_TRUE(r.ok()) << r.reason().toStdString();
    EXPECT_EQ(readFile(local("E:\\Games\\Quill") + "/a.bin"), pattern(size));
    const auto requests = source.fileRequests("a.bin");
    ASSERT_EQ(requests.size(), 2);
    // The second request asks for the rest of what arrived before the cut.
    ASSERT_TRUE(requests[1].range.startsWith("bytes=") && requests[1].range.endsWith("-"));
    const qint64 held = requests[1].range.mid(6).chopped(1).toLongLong();
    EXPECT_GT(held, 0);
    EXPECT_LE(held, 2 * kMiB + 500'000);
    qint64 peak = 0;
    bool wentBack = false;
    for (const CopyProgress& p : r.reports) {
        EXPECT_LE(p.bytes, size);
        if (p.bytes < peak) wentBack = true;
        peak = std::max(peak, p.bytes);
    }
    // Chunks are at most 1 MiB, so the first report after the restart is below what was held.
    if (held > kMiB) EXPECT_TRUE(wentBack);
    EXPECT_EQ(r.reports.back().bytes, size);
}

TEST_F(GameCopierTest, FileFailuresGiveTheirOutcomeWords) {
    const struct {
        const char* name;
        SourceFileRule rule;
        bool expiredToken;
        QString reason;
        int requests;
    } rows[] = {
        {"refused", {.status = 404}, false, "source-refused", 1},
        {"forbidden", {.status = 403}, false, "source-refused", 1},
        {"always failing", {.status = 500}, false, "timeout", 4},
        {"always cut", {.dropAfter = 10, .dropTimes = 100}, false, "timeout", 4},
        {"busy once", {.busyTimes = 1}, false, "<none>", 2},
        {"busy a while", {.busyTimes = 6}, false, "timeout", 4},
        {"busy past the token", {.busyTimes = 6}, true, "timeout", 4},
        {"stalls once", {.stallAfter = 50, .stallTimes = 1}, false, "<none>", 2},
    };
    for (const auto& row : rows) {
        FakeTransferSource source(fake_);
        ASSERT_TRUE(source.listen());
        source.setManifestBody(manifestText({{"a.bin", 1000, 0}}));
        source.setFile("a.bin", pattern(1000));
        source.setRule("a.bin", row.rule);
        CopyCommand cmd = command(source.port());
        if (row.expiredToken) cmd.tok = makeToken(cmd.key, 1000);
        fakeStepMs_ = 50;
        const Result r = copy(cmd, pickDir("E:\\Games\\Quill"), fake_);
        EXPECT_EQ(r.reason(), row.reason) << row.name;
        const auto requests = source.fileRequests("a.bin");
        EXPECT_EQ(requests.size(), row.requests) << row.name;
        if (row.reason == QLatin1String("timeout") && requests.size() == 4) {
            // 2, 4 and 6 s between the four tries; none after the fourth.
            EXPECT_TRUE(waitedAbout(requests[1].atMs - requests[0].atMs, 2000)) << row.name;
            EXPECT_TRUE(waitedAbout(requests[2].atMs - requests[1].atMs, 4000)) << row.name;
            EXPECT_TRUE(waitedAbout(requests[3].atMs - requests[2].atMs, 6000)) << row.name;
            EXPECT_LT(r.endedMs - requests[3].atMs, 2000) << row.name;
        }
        if (QString(row.name) == QLatin1String("stalls once") && requests.size() == 2)
            EXPECT_TRUE(waitedAbout(requests[1].atMs - requests[0].atMs, 30'000 + 2000));
        QDir(local("E:\\Games")).removeRecursively();
    }
}

// A busy source is one that cannot serve this copy now: the hub hears it within the times
// the copy keeps to and may send the PC elsewhere. The manifest is not asked for again; a
// file's 503 is a failed try like any other.
TEST_F(GameCopierTest, ABusySourceEndsTheCopyInTheTimesOfItsTries) {
    {
        SCOPED_TRACE("manifest");
        FakeTransferSource source(fake_);
        ASSERT_TRUE(source.listen());
        source.setManifestStatus(503);
        source.setManifestBody(manifestText({{"a.bin", 1000, 0}}));
        source.setFile("a.bin", pattern(1000));
        const Result r = copy(command(source.port()), pickDir("E:\\Games\\Quill"), fake_);
        EXPECT_EQ(r.reason().toStdString(), "source-offline");
        EXPECT_EQ(source.requests().size(), 1);
        EXPECT_LT(r.endedMs - r.startedMs, 1000);
        EXPECT_EQ(r.stages(), QStringList{"checking"});
    }
    {
        SCOPED_TRACE("every file request");
        FakeTransferSource source(fake_);
        ASSERT_TRUE(source.listen());
        source.setManifestBody(manifestText({{"a.bin", 1000, 0}, {"b.bin", 3 * kMiB, 0}}));
        source.setFile("a.bin", pattern(1000));
        source.setFile("b.bin", pattern(3 * kMiB));
        source.setRule("a.bin", SourceFileRule{.status = 503});
        source.setRule("b.bin", SourceFileRule{.status = 503});
        fakeStepMs_ = 50;
        const Result r = copy(command(source.port()), pickDir("E:\\Games\\Quill"), fake_);
        EXPECT_EQ(r.reason().toStdString(), "timeout");
        for (const QString& p : {QStringLiteral("a.bin"), QStringLiteral("b.bin")}) {
            const auto requests = source.fileRequests(p);
            ASSERT_EQ(requests.size(), 4) << p.toStdString();
            EXPECT_TRUE(waitedAbout(requests[1].atMs - requests[0].atMs, 2000));
            EXPECT_TRUE(waitedAbout(requests[2].atMs - requests[1].atMs, 4000));
            EXPECT_TRUE(waitedAbout(requests[3].atMs - requests[2].atMs, 6000));
            EXPECT_LT(r.endedMs - requests[3].atMs, 2000);
        }
        // 2 + 4 + 6 s of waits, and the outcome right after the fourth answer.
        EXPECT_LT(r.endedMs - r.startedMs, 15'000);
        EXPECT_FALSE(QFileInfo::exists(local("E:\\Games\\Quill") + "/a.bin"));
    }
}

// The wait for a head runs from the moment its request went out, however long the connection
// took: 60 s for the manifest, 30 s for a file.
TEST_F(GameCopierTest, EachHeadGetsItsWholeTimeFromItsRequest) {
    fakeStepMs_ = 50;
    const struct {
        const char* name;
        qint64 delayMs;
        QString reason;
        qint64 endsAfterMs;  // from the request, for a failure
    } manifestRows[] = {
        {"manifest head at 55 s", 55'000, "<none>", 0},
        {"manifest head at 61 s", 61'000, "source-offline", 60'000},
    };
    for (const auto& row : manifestRows) {
        SCOPED_TRACE(row.name);
        FakeTransferSource source(fake_);
        ASSERT_TRUE(source.listen());
        source.setManifestHeadDelay(row.delayMs);
        source.setManifestBody(manifestText({{"a.bin", 1000, 0}}));
        source.setFile("a.bin", pattern(1000));
        const Result r = copy(command(source.port()), pickDir("E:\\Games\\Quill"), fake_);
        EXPECT_EQ(r.reason().toStdString(), row.reason.toStdString());
        ASSERT_FALSE(source.requests().isEmpty());
        if (row.endsAfterMs > 0)
            EXPECT_TRUE(waitedAbout(r.endedMs - source.requests()[0].atMs, row.endsAfterMs));
        else
            EXPECT_EQ(readFile(local("E:\\Games\\Quill") + "/a.bin"), pattern(1000));
        QDir(local("E:\\Games")).removeRecursively();
    }

    const struct {
        const char* name;
        qint64 size;
        qint64 delayMs;
        QString reason;
        int requests;
    } fileRows[] = {
        {"small file head at 25 s", 1000, 25'000, "<none>", 1},
        {"big file head at 25 s", 3 * kMiB, 25'000, "<none>", 1},
        {"file head at 31 s", 1000, 31'000, "timeout", 4},
    };
    for (const auto& row : fileRows) {
        SCOPED_TRACE(row.name);
        FakeTransferSource source(fake_);
        ASSERT_TRUE(source.listen());
        source.setManifestBody(manifestText({{"a.bin", row.size, 0}}));
        source.setFile("a.bin", pattern(row.size));
        source.setRule("a.bin", SourceFileRule{.headDelayMs = row.delayMs});
        const Result r = copy(command(source.port()), pickDir("E:\\Games\\Quill"), fake_);
        EXPECT_EQ(r.reason().toStdString(), row.reason.toStdString());
        const auto requests = source.fileRequests("a.bin");
        ASSERT_EQ(requests.size(), row.requests);
        if (row.reason == QLatin1String("<none>")) {
            EXPECT_EQ(readFile(local("E:\\Games\\Quill") + "/a.bin"), pattern(row.size));
        } else {
            // Each try waits its 30 s, then 2, 4 and 6 s pass before the next.
            EXPECT_TRUE(waitedAbout(requests[1].atMs - requests[0].atMs, 30'000 + 2000));
            EXPECT_TRUE(waitedAbout(requests[2].atMs - requests[1].atMs, 30'000 + 4000));
            EXPECT_TRUE(waitedAbout(requests[3].atMs - requests[2].atMs, 30'000 + 6000));
            EXPECT_TRUE(waitedAbout(r.endedMs - requests[3].atMs, 30'000));
        }
        QDir(local("E:\\Games")).removeRecursively();
    }
}

// A file that has grown on the source since its manifest was read sends more than the size
// listed: that try failed, and what it brought is not kept, even when the listed size had
// been reached before the rest came or the connection broke.
TEST_F(GameCopierTest, ABodyLongerThanItsListedSizeIsAFailedTry) {
    const qint64 big = 3 * kMiB;
    const struct {
        const char* name;
        qint64 size;
        SourceFileRule rule;
        QString reason;
        int requests;
    } rows[] = {
        {"more bytes after a pause", big, {.grownBy = kMiB, .growPauseMs = 500}, "timeout", 4},
        {"cut after the listed bytes",
         big,
         {.grownBy = kMiB, .growPauseMs = 500, .grownCut = true},
         "timeout",
         4},
        {"small file, more bytes after a pause",
         1000,
         {.grownBy = 10, .growPauseMs = 500},
         "timeout",
         4},
        {"grown on the first request only",
         big,
         {.grownBy = kMiB, .growPauseMs = 500, .grownTimes = 1},
         "<none>",
         2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeTransferSource source(fake_);
        ASSERT_TRUE(source.listen());
        source.setManifestBody(manifestText({{"a.bin", row.size, 0}}));
        source.setFile("a.bin", pattern(row.size));
        source.setRule("a.bin", row.rule);
        fakeStepMs_ = 50;
        const Result r = copy(command(source.port()), pickDir("E:\\Games\\Quill"), fake_);
        EXPECT_EQ(r.reason().toStdString(), row.reason.toStdString());
        const auto requests = source.fileRequests("a.bin");
        EXPECT_EQ(requests.size(), row.requests);
        // Nothing of a failed try is resumed: every try starts at the first byte.
        for (const SourceRequest& req : requests)
            EXPECT_TRUE(req.range.isEmpty()) << req.range.toStdString();
        const QString dest = local("E:\\Games\\Quill") + "/a.bin";
        if (row.reason == QLatin1String("<none>")) {
            EXPECT_EQ(readFile(dest), pattern(row.size));
            EXPECT_EQ(r.reports.back().bytes, row.size);
        } else {
            EXPECT_FALSE(QFileInfo::exists(dest));
            EXPECT_FALSE(QFileInfo::exists(partOf("E:\\Games\\Quill", "a.bin")));
        }
        for (const CopyProgress& p : r.reports) EXPECT_LE(p.bytes, p.total);
        QDir(local("E:\\Games")).removeRecursively();
    }
}

TEST_F(GameCopierTest, CustomerPauseFreesTheSourcesSlotsAndResumesWithARange) {
    SharedGameSource source(kSource, kSecret);
    ASSERT_TRUE(source.start());
    const qint64 size = 6 * kMiB;
    ASSERT_TRUE(writeFile(source.gameDir() + "/big.bin", pattern(size)));

    bool customer = false;
    int pausedPolls = 0;
    int slotsWhilePaused = -1;
    const Result r = copy(
        command(source.port()), pickDir("E:\\Games\\Quill"), fake_, [] { return qint64(2); },
        [&] { return customer; },
        [&](GameCopier&, const Result& now) {
            // A customer sits down once some bytes are in, and leaves after a while.
            if (!customer && pausedPolls == 0 && !now.reports.isEmpty() &&
                now.reports.back().stage == QLatin1String("copying") &&
                now.reports.back().bytes > 0)
                customer = true;
            if (customer && ++pausedPolls > 800) {
                slotsWhilePaused = source.server().requestsInProgress();
                customer = false;
            }
        });
    ASSERT_TRUE(r.ok()) << r.reason().toStdString();
    EXPECT_EQ(readFile(local("E:\\Games\\Quill") + "/big.bin"), pattern(size));
    EXPECT_EQ(slotsWhilePaused, 0);
    const QStringList stages = r.stages();
    const qsizetype waiting = stages.indexOf("waiting");
    ASSERT_GE(waiting, 0);
    EXPECT_EQ(r.reports[waiting].msg, QStringLiteral("customer-active"));
    EXPECT_LT(r.reports[waiting].bytes, size);
    // Copying goes on after the pause, from where it stopped.
    EXPECT_GT(stages.lastIndexOf("copying"), waiting);
    EXPECT_GE(r.reports[stages.lastIndexOf("copying")].bytes, r.reports[waiting].bytes);
}

TEST_F(GameCopierTest, CancelEndsAPauseAndAStalledBodyAtOnce) {
    // In a customer pause: the next poll sees the flag.
    {
        FakeTransferSource source(fake_);
        ASSERT_TRUE(source.listen());
        source.setManifestBody(manifestText({{"a.bin", 200'000, 0}}));
        source.setFile("a.bin", pattern(200'000));
        qint64 cancelAt = -1;
        const Result r = copy(
            command(source.port()), pickDir("E:\\Games\\Quill"), fake_, {}, [] { return true; },
            [&](GameCopier&, const Result& now) {
                if (cancelAt < 0 && now.stages().contains("waiting")) {
                    cancel_->cancelled = true;
                    cancelAt = fake_.monotonicMs();
                }
            });
        EXPECT_EQ(r.reason(), QStringLiteral("cancelled"));
        EXPECT_LE(r.endedMs - cancelAt, 2100);
    }
    // A body that stalls is aborted by cancel() without waiting for the stall limit.
    {
        cancel_ = std::make_shared<CopyCancel>();
        FakeTransferSource source(fake_);
        ASSERT_TRUE(source.listen());
        source.setManifestBody(manifestText({{"a.bin", 200'000, 0}}));
        source.setFile("a.bin", pattern(200'000));
        source.setRule("a.bin", SourceFileRule{.stallAfter = 1000});
        qint64 cancelAt = -1;
        const Result r = copy(
            command(source.port()), pickDir("E:\\Games\\Quill2"), fake_, {}, {},
            [&](GameCopier& copier, const Result&) {
                // Once the first bytes are in, the body stalls.
                if (cancelAt < 0 && QFileInfo(partOf("E:\\Games\\Quill2", "a.bin")).size() > 0) {
                    copier.cancel();
                    cancelAt = fake_.monotonicMs();
                }
            });
        EXPECT_EQ(r.reason(), QStringLiteral("cancelled"));
        EXPECT_LE(r.endedMs - cancelAt, 200);
        EXPECT_EQ(source.fileRequests("a.bin").size(), 1);
        EXPECT_TRUE(QFileInfo::exists(partOf("E:\\Games\\Quill2", "a.bin")));
    }
}

TEST_F(GameCopierTest, SpeedLimitHoldsTheAverageRate) {
    FakeTransferSource source(fake_);
    ASSERT_TRUE(source.listen());
    const qint64 size = 8 * kMiB;
    source.setManifestBody(manifestText({{"big.bin", size, 0}}));
    source.setFile("big.bin", pattern(size));
    fakeStepMs_ = 1;
    qint64 limit = 4;
    const Result r =
        copy(command(source.port()), pickDir("E:\\Games\\Quill"), fake_, [&] { return limit; });
    ASSERT_TRUE(r.ok()) << r.reason().toStdString();
    // 8 MiB at 4 MiB/s takes two seconds, less the tenth of a second the bucket starts with.
    const qint64 took = r.endedMs - r.startedMs;
    // Only the floor: a busy machine stretches the copy, and the limiter's own test holds the
    // exact rate on its clock.
    EXPECT_GE(took, 1800);
    EXPECT_EQ(readFile(local("E:\\Games\\Quill") + "/big.bin"), pattern(size));
}

// One bucket for the run: three downloads at once share the rate, small files as big ones.
TEST_F(GameCopierTest, SpeedLimitHoldsAcrossTheThreeDownloads) {
    FakeTransferSource source(fake_);
    ASSERT_TRUE(source.listen());
    QList<TransferFile> list = {{"a.bin", 4 * kMiB, 0}, {"b.bin", 4 * kMiB, 0}};
    for (int i = 0; i < 64; ++i) list.append({QStringLiteral("small/%1.dat").arg(i), 64 * 1024, 0});
    source.setManifestBody(manifestText(list));
    for (const TransferFile& f : list) source.setFile(f.path, pattern(f.size, int(f.path.size())));
    fakeStepMs_ = 1;
    const Result r =
        copy(command(source.port()), pickDir("E:\\Games\\Quill"), fake_, [] { return qint64(6); });
    ASSERT_TRUE(r.ok()) << r.reason().toStdString();
    // 12 MiB at 6 MiB/s: two seconds, less the tenth of a second the bucket starts with.
    const qint64 took = r.endedMs - r.startedMs;
    // A limit that each download took for its own would let this through in a third of the
    // time.
    EXPECT_GE(took, 1800);
    for (const TransferFile& f : list)
        EXPECT_EQ(readFile(local("E:\\Games\\Quill") + "/" + f.path),
                  pattern(f.size, int(f.path.size())))
            << f.path.toStdString();
}

// A download that is ahead of the disk is held until its writer catches up, then goes on; with
// the speed limit holding it too, it goes on only when both let it. With a queue of one byte,
// every chunk of the big files waits for the disk.
TEST_F(GameCopierTest, ADownloadAheadOfTheDiskWaitsForItAndGoesOn) {
    FakeTransferSource source(fake_);
    ASSERT_TRUE(source.listen());
    QList<TransferFile> list = {{"a.bin", 4 * kMiB, 0}, {"b.bin", 4 * kMiB + 3, 0}};
    for (int i = 0; i < 64; ++i) list.append({QStringLiteral("small/%1.dat").arg(i), 64 * 1024, 0});
    source.setManifestBody(manifestText(list));
    for (const TransferFile& f : list) source.setFile(f.path, pattern(f.size, int(f.path.size())));
    fakeStepMs_ = 1;
    for (const qint64 limit : {0, 6}) {
        SCOPED_TRACE(limit);
        const QString dir = QStringLiteral("E:\\Games\\Limit%1").arg(limit);
        GameCopier::Options opts = options();
        opts.diskQueueBytes = 1;
        // A wait for the disk is not a stall.
        opts.stallMs = 50;
        const Result r = copy(
            command(source.port()), pickDir(dir), fake_, [limit] { return limit; }, {}, {}, opts);
        ASSERT_TRUE(r.ok()) << r.reason().toStdString();
        if (limit > 0) {
            const qint64 took = r.endedMs - r.startedMs;
            EXPECT_GE(took, 1800);
        }
        for (const TransferFile& f : list)
            EXPECT_EQ(readFile(local(dir) + "/" + f.path), pattern(f.size, int(f.path.size())))
                << f.path.toStdString();
    }
}

TEST_F(GameCopierTest, TargetThatCannotBeWrittenIsAWriteError) {
    FakeTransferSource source(system_);
    ASSERT_TRUE(source.listen());
    source.setManifestBody(manifestText({{"a.bin", 10, 0}}));
    source.setFile("a.bin", pattern(10));
    // A file sits where the game folder should be.
    ASSERT_TRUE(writeFile(local("E:\\Games") + "/Quill", "not a folder"));
    EXPECT_EQ(copy(command(source.port()), pickDir("E:\\Games\\Quill"), system_).reason(),
              QStringLiteral("write-error"));
    EXPECT_TRUE(source.fileRequests("a.bin").isEmpty());
}

// The check at the end sees sizes only, so a partial is trusted by its record alone: one begun
// from another version of the file, or with no record at all, is fetched again from byte 0.
TEST_F(GameCopierTest, APartialOfAnotherVersionIsFetchedAgainFromItsFirstByte) {
    SharedGameSource source(kSource, kSecret);
    ASSERT_TRUE(source.start());
    const qint64 t1 = 1'700'000'000'000;
    const qint64 t2 = 1'700'000'900'000;
    const QByteArray v1 = pattern(5 * kMiB, 1);
    const QByteArray v2 = pattern(8 * kMiB, 2);
    const QString served = source.gameDir() + "/data/level.pak";
    ASSERT_TRUE(writeFile(served, v2));
    setMtime(served, t2);
    const QString dest = local("E:\\Games\\Quill");
    const QString part = partOf("E:\\Games\\Quill", "data/level.pak");

    const struct {
        const char* name;
        std::optional<PartialRecord> record;
    } rows[] = {
        {"no record (left by an older agent)", std::nullopt},
        {"record of version 1", PartialRecord{5 * kMiB, t1}},
        {"same size, another time", PartialRecord{8 * kMiB, t1}},
        {"same time, another size", PartialRecord{5 * kMiB, t2}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(QDir(dest).removeRecursively());
        ASSERT_TRUE(writeFile(part, v1.left(3 * kMiB)));
        if (row.record) ASSERT_TRUE(row.record->write(PartialRecord::pathFor(part)).isEmpty());

        const Result r = copy(command(source.port()), pickDir("E:\\Games\\Quill"), system_);
        ASSERT_TRUE(r.ok()) << r.reason().toStdString();
        EXPECT_EQ(QCryptographicHash::hash(readFile(dest + "/data/level.pak"),
                                           QCryptographicHash::Sha256),
                  QCryptographicHash::hash(v2, QCryptographicHash::Sha256));
        EXPECT_FALSE(QFileInfo::exists(part));
        EXPECT_FALSE(QFileInfo::exists(PartialRecord::pathFor(part)));
    }
}

// A record of today's manifest entry keeps the partial: only the bytes after it are asked for.
TEST_F(GameCopierTest, APartialUnderAMatchingRecordResumesWithARange) {
    const qint64 t = 1'700'000'900'000;
    const QByteArray v2 = pattern(8 * kMiB, 2);
    const QString dest = local("E:\\Games\\Quill");
    const QString part = partOf("E:\\Games\\Quill", "level.pak");
    const PartialRecord record{8 * kMiB, t};

    // The source sees one request, for the rest.
    FakeTransferSource fakeSource(system_);
    ASSERT_TRUE(fakeSource.listen());
    fakeSource.setManifestBody(manifestText({{"level.pak", 8 * kMiB, t}}));
    fakeSource.setFile("level.pak", v2);
    ASSERT_TRUE(writeFile(part, v2.left(3 * kMiB)));
    ASSERT_TRUE(record.write(PartialRecord::pathFor(part)).isEmpty());
    Result r = copy(command(fakeSource.port()), pickDir("E:\\Games\\Quill"), system_);
    ASSERT_TRUE(r.ok()) << r.reason().toStdString();
    const auto requests = fakeSource.fileRequests("level.pak");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].range, QByteArray("bytes=3145728-"));
    EXPECT_EQ(readFile(dest + "/level.pak"), v2);
    EXPECT_FALSE(QFileInfo::exists(PartialRecord::pathFor(part)));

    // The real server: what was held is kept (marked bytes, not the source's), the rest comes.
    SharedGameSource source(kSource, kSecret);
    ASSERT_TRUE(source.start());
    ASSERT_TRUE(writeFile(source.gameDir() + "/level.pak", v2));
    setMtime(source.gameDir() + "/level.pak", t);
    ASSERT_TRUE(QDir(dest).removeRecursively());
    const QByteArray held(3 * kMiB, 'H');
    ASSERT_TRUE(writeFile(part, held));
    ASSERT_TRUE(record.write(PartialRecord::pathFor(part)).isEmpty());
    r = copy(command(source.port()), pickDir("E:\\Games\\Quill"), system_);
    ASSERT_TRUE(r.ok()) << r.reason().toStdString();
    EXPECT_TRUE(readFile(dest + "/level.pak") == held + v2.mid(3 * kMiB));
    EXPECT_FALSE(QFileInfo::exists(part));
}

namespace {

// Runs one copy on a thread of its own with the given stack, against real time.
class CopyThread : public QThread {
public:
    CopyThread(GameCopier::Options options, CopyCommand command, GameCopier::Pick pick)
        : options_(std::move(options)), command_(std::move(command)), pick_(std::move(pick)) {}

    std::optional<CopyOutcome> outcome;

protected:
    void run() override {
        GameCopier copier(options_, SystemClock::instance());
        QEventLoop loop;
        copier.copy(command_, std::make_shared<CopyCancel>(), {}, {}, pick_, {},
                    [&](const CopyOutcome& o) {
                        outcome = o;
                        loop.quit();
                    });
        loop.exec();
    }

private:
    GameCopier::Options options_;
    CopyCommand command_;
    GameCopier::Pick pick_;
};

bool makeEmptyFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

// Answers the manifest request with a body made as it is sent: 300,000 entries of 400-character
// paths, then spaces up to size bytes, so the test itself never holds it.
class StreamedManifestSource : public StreamedBodySource {
public:
    explicit StreamedManifestSource(qint64 size)
        : StreamedBodySource(size, [this](qint64 most) { return next(most); }), size_(size) {}

    static constexpr int kEntries = 300'000;

private:
    static QByteArray entry(int i) {
        QByteArray path = "f/" + QByteArray::number(i).rightJustified(6, '0') + '/';
        path += QByteArray(400 - path.size(), 'a');
        return "[\"" + path + "\",0]" + (i + 1 < kEntries ? "," : "");
    }

    static qint64 contentBytes() {
        return qint64(sizeof kHead - 1) + qint64(kEntries) * entry(1).size() - 1 +
               qint64(sizeof kTail - 1);
    }

    QByteArray next(qint64 most) {
        QByteArray out;
        if (stage_ == 0) {
            out = kHead;
            stage_ = 1;
        }
        while (stage_ == 1 && out.size() < most) {
            out += entry(index_);
            if (++index_ == kEntries) stage_ = 2;
        }
        if (stage_ == 2 && out.size() < most) {
            const qint64 spaces = std::min(most - out.size(), size_ - contentBytes() - padded_);
            out += QByteArray(spaces, ' ');
            padded_ += spaces;
            if (padded_ == size_ - contentBytes()) stage_ = 3;
        }
        if (stage_ == 3 && out.size() < most) {
            out += kTail;
            stage_ = 4;
        }
        return out;
    }

    static constexpr char kHead[] = "{\"dir\":\"Quill\",\"files\":[";
    static constexpr char kTail[] = "]}";

    const qint64 size_;
    int stage_ = 0;
    int index_ = 0;
    qint64 padded_ = 0;
};

}  // namespace

// Empty files need no request: a game of them is walked in a loop, not by a worker calling
// itself, so a small stack (Windows gives the main thread 1-2 MiB) holds any game.
TEST_F(GameCopierTest, ManyEmptyFilesCopyWholeOnASmallStack) {
    SharedGameSource source(kSource, kSecret);
    ASSERT_TRUE(source.start());
    constexpr int kFiles = 300'000;  // as many as a manifest may list
    for (int d = 0; d < 300; ++d) {
        const QString dir = source.gameDir() + "/d" + QString::number(d);
        ASSERT_TRUE(QDir().mkpath(dir));
        for (int i = 0; i < kFiles / 300; ++i)
            ASSERT_TRUE(makeEmptyFile(dir + "/e" + QString::number(i)));
    }

    CopyThread thread(options(), command(source.port()), pickDir("E:\\Games\\Quill"));
    thread.setStackSize(1 << 20);
    thread.start();
    ASSERT_TRUE(waitUntil([&] { return thread.isFinished(); }, 600'000));
    ASSERT_TRUE(thread.outcome && thread.outcome->ok)
        << (thread.outcome ? thread.outcome->reason.value_or("<none>").toStdString() : "none");

    int copied = 0;
    QDirIterator it(local("E:\\Games\\Quill"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        if (f.size() == 0) ++copied;
    }
    EXPECT_EQ(copied, kFiles);
}

// Sizes whose sum does not fit 64 bits would wrap the free-space need below zero and skip the
// check: such a manifest is refused before anything is written or fetched.
TEST_F(GameCopierTest, SizesThatOverflowAreABadManifest) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    const struct {
        const char* name;
        QByteArray body;
        QString reason;
    } rows[] = {
        {"two of 2^62", manifestText({{"a.bin", 1ll << 62, 0}, {"b.bin", 1ll << 62, 0}}),
         "bad-manifest"},
        {"2^63-1 and 1", manifestText({{"a.bin", kMax, 0}, {"b.bin", 1, 0}}), "bad-manifest"},
        {"one size past 64 bits", R"({"dir":"Quill","files":[["a.bin",9223372036854775808]]})",
         "bad-manifest"},
        {"one size of 1e30", R"({"dir":"Quill","files":[["a.bin",1e30],["b.bin",0]]})",
         "bad-manifest"},
        // The largest that fits is a manifest; the space check then refuses it.
        {"2^63-1 alone", manifestText({{"a.bin", kMax, 0}, {"b.bin", 0, 0}}), "no-space"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeTransferSource source(fake_);
        ASSERT_TRUE(source.listen());
        source.setManifestBody(row.body);
        source.setFile("a.bin", pattern(8 * kMiB));
        const Result r = copy(command(source.port()), pickDir("E:\\Games\\Quill"), fake_);
        EXPECT_EQ(r.reason().toStdString(), row.reason.toStdString());
        EXPECT_EQ(source.requests().size(), 1);
        EXPECT_EQ(QDir(tmp_.path() + "/E").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{});
    }
}

// A game file named like a partial download ("x.bin.qxpart" beside "x.bin") is a game file
// like any other: both arrive whole, and a second run finds both complete.
TEST_F(GameCopierTest, AGameFileNamedLikeAPartialIsCopiedLikeAnyOther) {
    SharedGameSource source(kSource, kSecret);
    ASSERT_TRUE(source.start());
    const std::map<QString, QByteArray> content = {
        {"x.bin", pattern(12 * kMiB, 4)},
        {"x.bin.qxpart", pattern(100, 5)},
        {"x.bin.qxpart.src", QByteArray("{\"size\":100,\"mtime\":0}")},
        {"quill.exe", pattern(1000, 6)},
    };
    for (const auto& [path, bytes] : content)
        ASSERT_TRUE(writeFile(source.gameDir() + "/" + path, bytes));
    const QString dest = local("E:\\Games\\Quill");
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(QDir(dest).removeRecursively());
        // 8 MiB/s: the big file is still coming in when the small ones are written.
        Result r = copy(command(source.port()), pickDir("E:\\Games\\Quill"), system_,
                        [] { return qint64(8); });
        ASSERT_TRUE(r.ok()) << r.reason().toStdString();
        for (const auto& [path, bytes] : content)
            EXPECT_TRUE(readFile(dest + "/" + path) == bytes) << path.toStdString();
        // The next run takes what the first finished as complete, and only that.
        r = copy(command(source.port()), pickDir("E:\\Games\\Quill"), system_);
        ASSERT_TRUE(r.ok()) << r.reason().toStdString();
        for (const auto& [path, bytes] : content)
            EXPECT_TRUE(readFile(dest + "/" + path) == bytes) << path.toStdString();
    }
}

// The manifest is held up to the longest text an honest source writes, and refused while it
// streams one byte past that; the copy never holds twice that much.
TEST_F(GameCopierTest, TheManifestIsHeldUpToItsCeilingAndRefusedPastIt) {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly)) GTEST_SKIP() << "cannot reset the peak resident size";
    constexpr qint64 kCeiling = kMaxManifestJsonBytes;
    for (const qint64 size : {kCeiling, kCeiling + 1}) {
        SCOPED_TRACE(size);
        StreamedManifestSource source(size);
        ASSERT_TRUE(source.listen());
        ASSERT_EQ(clear.write("5"), 1);
        clear.flush();
        const qint64 before = quillarene::test::processMemoryKiB("VmRSS");
        qsizetype listed = -1;
        // The copy runs on a loop of its own, so the source here streams at full speed.
        CopyThread thread(options(), command(source.port()),
                          [&](const TransferManifest& m) -> std::optional<CopyTarget> {
                              listed = m.files.size();
                              return std::nullopt;
                          });
        thread.start();
        ASSERT_TRUE(waitUntil([&] { return thread.isFinished(); }, 300'000));
        ASSERT_TRUE(thread.outcome);
        const std::string reason = thread.outcome->reason.value_or("<none>").toStdString();
        const qint64 growthKiB = quillarene::test::processMemoryKiB("VmHWM") - before;
        EXPECT_LT(growthKiB * 1024, 2 * kCeiling);
        if (size == kCeiling) {
            EXPECT_EQ(reason, "no-drive");
            EXPECT_EQ(listed, StreamedManifestSource::kEntries);
        } else {
            EXPECT_EQ(reason, "bad-manifest");
            EXPECT_EQ(listed, -1);
        }
    }
}

namespace {

// A valid manifest of no files whose member "junk" holds a list of zeros up to size bytes:
// what any PC of the LAN can send when it answers as the source.
StreamedBodySource::Next zerosManifest(qint64 size, const QByteArray& head) {
    struct Body {
        qint64 left;
        bool started = false;
    };
    auto body = std::make_shared<Body>(Body{size});
    return [body, head](qint64 most) {
        QByteArray out;
        if (!body->started) {
            body->started = true;
            out = head;
        }
        const QByteArray tail = "0]}";
        const qint64 zeros = std::min(most, body->left - qint64(head.size() + tail.size())) / 2;
        if (zeros > 0) {
            QByteArray run(zeros * 2, ',');
            for (qint64 i = 0; i < run.size(); i += 2) run[i] = '0';
            out += run;
            body->left -= zeros * 2;
        }
        if (body->left == head.size() + tail.size()) {
            out += tail;
            body->left = 0;
        }
        return out;
    };
}

struct ChildCopy {
    QString outcome;  // "1 -" on success
    qint64 peakKiB = 0;
    qint64 longestTurnUs = -1;
};

// Copies from a source on this test's loop with the copy child, which reports its peak memory
// and the most CPU its event loop spent in one turn.
ChildCopy copyWithChild(quint16 port, const QString& root) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLARENE_COPY_LOOP_WATCH"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(
        QStringLiteral(QUILLARENE_HELPER_DIR "/game_copy_child"),
        {QString::number(port), QStringLiteral("local:quill"), kDst, QStringLiteral("tok"), root});
    waitUntil([&] { return child.state() == QProcess::NotRunning; }, 120'000);
    if (child.state() != QProcess::NotRunning) child.kill();
    child.waitForFinished(5000);
    ChildCopy out;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts[0] == "loop") out.longestTurnUs = parts.value(1).toLongLong();
        if (parts[0] == "outcome") {
            out.outcome = QString::fromLatin1(parts.value(1) + ' ' + parts.value(2));
            out.peakKiB = parts.value(3).toLongLong();
        }
    }
    return out;
}

}  // namespace

// A manifest under the size cap whose unknown member holds 50 MiB of list: it is read with the
// memory of what it keeps, and the event loop goes on turning while it is read.
TEST_F(GameCopierTest, AHostileManifestIsReadInLittleMemoryAndLeavesTheLoopFree) {
    const QByteArray head = R"({"dir":"Quill","files":[],"junk":[)";
    const auto run = [&](qint64 size) {
        StreamedBodySource source(size, zerosManifest(size, head));
        EXPECT_TRUE(source.listen());
        const QString root = tmp_.path() + "/child" + QString::number(size);
        QDir().mkpath(root);
        const ChildCopy copy = copyWithChild(source.port(), root);
        EXPECT_EQ(source.sent(), size);
        return copy;
    };
    // The child's own memory, with a manifest of a few bytes.
    const ChildCopy small = run(head.size() + 3);
    ASSERT_EQ(small.outcome, QStringLiteral("1 -"));
    const ChildCopy hostile = run(head.size() + 3 + 50 * kMiB);
    ASSERT_EQ(hostile.outcome, QStringLiteral("1 -"));
    EXPECT_LT((hostile.peakKiB - small.peakKiB) * 1024, 32 * kMiB)
        << hostile.peakKiB << " KiB at its peak, " << small.peakKiB << " KiB for a small manifest";
    // Reading 50 MiB of JSON takes the best part of a second of CPU; no turn of the loop did.
    ASSERT_GE(hostile.longestTurnUs, 0);
    EXPECT_LT(hostile.longestTurnUs, 100'000);
}
