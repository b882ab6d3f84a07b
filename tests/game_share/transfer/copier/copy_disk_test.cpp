// The copier against the disk it writes to: a target that is a file system of its own, one
// whose parent is read-only, a disk that fills, the partials older layouts left, and the
// flushes before a copy is reported done.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "base/clock.h"
#include "game_share/transfer/copier/copy_plan.h"
#include "game_share/transfer/copier/disk/copy_sync.h"
#include "game_share/transfer/copier/game_copier.h"
#include "game_share/transfer/copier/partial_record.h"
#include "support/fake_transfer_source.h"
#include "support/shared_game_source.h"
#include "support/test_files.h"
#include "support/wait.h"

using namespace quillarene;
using quillarene::test::FakeTransferSource;
using quillarene::test::SharedGameSource;

namespace {

const QString kSource = QStringLiteral("pc-source-07");
const QString kDst = QStringLiteral("pc-dest-03");
const QByteArray kSecret = QByteArray::fromHex("00112233445566778899aabbccddeeff");
constexpr qint64 kMiB = 1ll << 20;
const QString kTarget = QStringLiteral("E:\\Games\\Quill");

QByteArray pattern(qint64 size, int seed) {
    QByteArray out(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) out[i] = char((i * 7 + seed * 13) ^ (i >> 9));
    return out;
}

// A mount the test makes and undoes: a tmpfs of a given size, or a folder bound onto itself
// and made read-only. It needs the rights of root; without them the test is skipped.
class ScratchMount {
public:
    static std::unique_ptr<ScratchMount> tmpfs(const QString& at, qint64 bytes) {
        const QByteArray options = "size=" + QByteArray::number(bytes);
        if (::mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", 0, options.constData()) !=
            0)
            return failed(at);
        return std::unique_ptr<ScratchMount>(new ScratchMount(at));
    }
    static std::unique_ptr<ScratchMount> readOnly(const QString& at) {
        const QByteArray path = QFile::encodeName(at);
        if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0)
            return failed(at);
        auto mount = std::unique_ptr<ScratchMount>(new ScratchMount(at));
        if (::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                    nullptr) != 0)
            return failed(at);
        return mount;
    }
    static QString lastError() { return error_; }

    ~ScratchMount() { ::umount2(QFile::encodeName(at_).constData(), MNT_DETACH); }

private:
    explicit ScratchMount(QString at) : at_(std::move(at)) {}
    static std::unique_ptr<ScratchMount> failed(const QString& at) {
        error_ = QStringLiteral("cannot mount at %1: %2")
                     .arg(at, QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }

    QString at_;
    static inline QString error_;
};

struct Outcome {
    std::optional<CopyOutcome> outcome;
    bool ok() const { return outcome && outcome->ok; }
    std::string reason() const {
        return outcome ? outcome->reason.value_or(QStringLiteral("<none>")).toStdString()
                       : "<no outcome>";
    }
};

QByteArray manifestText(const QList<TransferFile>& files) {
    TransferManifest m;
    m.files = files;
    m.dir = QStringLiteral("Quill");
    return QJsonDocument(m.toJson()).toJson(QJsonDocument::Compact);
}

// Every file under folder, relative to it, with its bytes.
std::map<QString, QByteArray> tree(const QString& folder) {
    std::map<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out[path.mid(folder.size() + 1)] = quillarene::test::readBytes(path);
    }
    return out;
}

class CopyDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        files_.mapDrive(u'E', tmp_.path() + "/E");
        ASSERT_TRUE(QDir().mkpath(dest()));
    }

    QString dest() const { return files_.toLocal(kTarget); }

    CopyCommand command(quint16 port) const {
        CopyCommand c;
        c.job = QStringLiteral("job_0001abcd");
        c.key = QStringLiteral("local:quill");
        c.name = QStringLiteral("Quill");
        c.src = kSource;
        c.host = QStringLiteral("127.0.0.1");
        c.port = port;
        const qint64 expiry = QDateTime::currentMSecsSinceEpoch() + 3'600'000;
        c.tok = quillarene::test::hubTransferToken(kSource, kDst, c.key, expiry, kSecret);
        c.exp = expiry;
        return c;
    }

    GameCopier::Options options() const {
        GameCopier::Options o;
        o.dstId = kDst;
        // The space check before the copy passes; the disk itself says when it is full.
        o.freeBytes = [](const QString&) { return std::optional<qint64>(1ll << 40); };
        o.files = files_;
        return o;
    }

    Outcome copy(quint16 port, GameCopier::Options opts, GameCopier::Sink sink = {},
                 std::function<void()> onOutcome = {},
                 std::optional<QString> acfPath = std::nullopt) {
        Outcome r;
        GameCopier copier(std::move(opts), SystemClock::instance());
        copier.copy(
            command(port), std::make_shared<CopyCancel>(), {}, std::move(sink),
            [acfPath](const TransferManifest&) {
                return CopyTarget{acfPath, kTarget};
            },
            {},
            [&r, onOutcome](const CopyOutcome& o) {
                if (onOutcome) onOutcome();
                r.outcome = o;
            });
        quillarene::test::waitUntil([&] { return r.outcome.has_value(); }, 120'000);
        return r;
    }
    Outcome copy(quint16 port) { return copy(port, options()); }

    QTemporaryDir tmp_;
    PcFiles files_;
};

const std::map<QString, QByteArray>& smallGame() {
    static const std::map<QString, QByteArray> content = {
        {"quill.exe", pattern(300'000, 1)},
        {"data/big.pak", pattern(3 * kMiB + 5, 2)},
        {"data/small.txt", QByteArray("quill")},
        {"empty.dat", {}},
    };
    return content;
}

}  // namespace

// The working files live inside the target: a target that is a file system of its own (a
// game folder mounted from another disk) is copied into, and so is one whose parent takes no
// new entries. Nothing is left beside or inside the target but the game.
TEST_F(CopyDiskTest, ATargetOnItsOwnFileSystemOrUnderAReadOnlyParentIsCopiedInto) {
    struct Row {
        const char* name;
        bool readOnlyParent;
    };
    for (const Row row : {Row{"own file system", false}, Row{"read-only parent", true}}) {
        SCOPED_TRACE(row.name);
        SharedGameSource source(kSource, kSecret);
        ASSERT_TRUE(source.start());
        for (const auto& [path, bytes] : smallGame())
            ASSERT_TRUE(quillarene::test::writeBytes(source.gameDir() + "/" + path, bytes));
        const QString parent = QFileInfo(dest()).path();
        std::unique_ptr<ScratchMount> readOnly;
        if (row.readOnlyParent) {
            readOnly = ScratchMount::readOnly(parent);
            if (!readOnly) GTEST_SKIP() << ScratchMount::lastError().toStdString();
            ASSERT_FALSE(QDir().mkpath(parent + "/probe")) << "the parent is still writable";
        }
        auto own = ScratchMount::tmpfs(dest(), 64 * kMiB);
        if (!own) GTEST_SKIP() << ScratchMount::lastError().toStdString();

        const Outcome r = copy(source.port());
        ASSERT_TRUE(r.ok()) << r.reason();
        EXPECT_TRUE(tree(dest()) == smallGame());
        EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"Quill"});
    }
}

// A successful copy takes its whole working folder along: partials of files the manifest no
// longer names go too, so deleting the game folder frees all the copy ever used.
TEST_F(CopyDiskTest, PartialsOfFilesNoLongerInTheManifestGoWithASuccessfulCopy) {
    SharedGameSource source(kSource, kSecret);
    ASSERT_TRUE(source.start());
    for (const auto& [path, bytes] : smallGame())
        ASSERT_TRUE(quillarene::test::writeBytes(source.gameDir() + "/" + path, bytes));
    const CopyWorkFiles work(dest(), QStringLiteral(".qxpart"));
    const QString gone = work.partFor(QStringLiteral("data/removed-in-the-update.pak"));
    ASSERT_TRUE(quillarene::test::writeBytes(gone, pattern(5 * kMiB, 3)));
    const PartialRecord record{9 * kMiB, 0};
    ASSERT_TRUE(record.write(PartialRecord::pathFor(gone)).isEmpty());

    const Outcome r = copy(source.port());
    ASSERT_TRUE(r.ok()) << r.reason();
    EXPECT_TRUE(tree(dest()) == smallGame());
    EXPECT_FALSE(QFileInfo::exists(work.folder()));
    EXPECT_EQ(QDir(QFileInfo(dest()).path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Quill"});
}

// What the two layouts before left is taken up: a partial in the folder beside the target and
// one beside its game file resume from where they stopped; the others are removed. A game file
// that is itself named like a partial stays a game file.
TEST_F(CopyDiskTest, PartialsOfOlderLayoutsAreResumedOrRemoved) {
    FakeTransferSource source(SystemClock::instance());
    ASSERT_TRUE(source.listen());
    const QByteArray a = pattern(4 * kMiB, 4), b = pattern(3 * kMiB, 5), c = pattern(100, 6);
    const QList<TransferFile> files = {
        {"a.bin", a.size(), 0}, {"data/b.bin", b.size(), 0}, {"c.bin.qxpart", c.size(), 0}};
    source.setManifestBody(manifestText(files));
    source.setFile("a.bin", a);
    source.setFile("data/b.bin", b);
    source.setFile("c.bin.qxpart", c);

    const CopyWorkFiles work(dest(), QStringLiteral(".qxpart"));
    // The last layout: "<target>.qxcopy" beside the target, the same names inside.
    const QString besidePart = dest() + ".qxcopy/" + work.partNameFor("a.bin");
    ASSERT_TRUE(quillarene::test::writeBytes(besidePart, a.left(kMiB)));
    ASSERT_TRUE(PartialRecord::of(files[0]).write(PartialRecord::pathFor(besidePart)).isEmpty());
    ASSERT_TRUE(quillarene::test::writeBytes(dest() + ".qxcopy/" + work.partNameFor("gone.bin"),
                                             pattern(2 * kMiB, 7)));
    // The one before: "<file>.qxpart" and its record beside the game file.
    ASSERT_TRUE(quillarene::test::writeBytes(dest() + "/data/b.bin.qxpart", b.left(2 * kMiB)));
    ASSERT_TRUE(PartialRecord::of(files[1])
                    .write(PartialRecord::pathFor(dest() + "/data/b.bin.qxpart"))
                    .isEmpty());
    ASSERT_TRUE(quillarene::test::writeBytes(dest() + "/data/gone.bin.qxpart", pattern(kMiB, 8)));
    ASSERT_TRUE(quillarene::test::writeBytes(dest() + "/data/gone.bin.qxpart.src", "{}"));

    const Outcome r = copy(source.port());
    ASSERT_TRUE(r.ok()) << r.reason();
    const std::map<QString, QByteArray> expected = {
        {"a.bin", a}, {"data/b.bin", b}, {"c.bin.qxpart", c}};
    EXPECT_TRUE(tree(dest()) == expected);
    EXPECT_FALSE(QFileInfo::exists(dest() + ".qxcopy"));
    // Each partial was asked for from where it stopped.
    ASSERT_EQ(source.fileRequests("a.bin").size(), 1);
    EXPECT_EQ(source.fileRequests("a.bin").front().range,
              "bytes=" + QByteArray::number(kMiB) + "-");
    ASSERT_EQ(source.fileRequests("data/b.bin").size(), 1);
    EXPECT_EQ(source.fileRequests("data/b.bin").front().range,
              "bytes=" + QByteArray::number(2 * kMiB) + "-");
}

// No manifest entry reaches into the working folder, by its name in any case or by the short
// name Windows gives it: such entries are not copied.
TEST(CopyWorkFiles, NoManifestPathNamesTheWorkingFolder) {
    for (const char* path :
         {".qxcopy/x.qxpart", ".QXCopy/a/b", ".qxcopy", "QXCOPY~1/x.qxpart", "qxcopy~12/x"})
        EXPECT_TRUE(CopyWorkFiles::isWorkPath(QString::fromUtf8(path))) << path;
    for (const char* path :
         {"data/.qxcopy/x", "qxcopy/x", ".qxcopy2/x", "qxcopy~/x", "QXCOPY~1A/x", "a.qxcopy"})
        EXPECT_FALSE(CopyWorkFiles::isWorkPath(QString::fromUtf8(path))) << path;
}

TEST_F(CopyDiskTest, ManifestEntriesInTheWorkingFolderAreNotCopied) {
    FakeTransferSource source(SystemClock::instance());
    ASSERT_TRUE(source.listen());
    const QByteArray a = pattern(200'000, 4), trap = pattern(100'000, 5);
    const CopyWorkFiles work(dest(), QStringLiteral(".qxpart"));
    const QString trapPath = ".qxcopy/" + work.partNameFor("a.bin");
    source.setManifestBody(manifestText({{trapPath, trap.size(), 0}, {"a.bin", a.size(), 0}}));
    source.setFile(trapPath, trap);
    source.setFile("a.bin", a);
    const Outcome r = copy(source.port());
    ASSERT_TRUE(r.ok()) << r.reason();
    const std::map<QString, QByteArray> expected = {{"a.bin", a}};
    EXPECT_TRUE(tree(dest()) == expected);
    EXPECT_TRUE(source.fileRequests(trapPath).isEmpty());
}

// A disk that fills mid-copy says so: the big-file and the small-file writers both take the
// reason from the system's error, so the owner reads that the disk is full.
TEST_F(CopyDiskTest, ADiskThatFillsMidCopyReadsNoSpace) {
    struct Row {
        const char* name;
        int files;
        qint64 size;
    };
    for (const Row row : {Row{"one big file", 1, 12 * kMiB}, Row{"small files", 300, 40'000}}) {
        SCOPED_TRACE(row.name);
        auto disk = ScratchMount::tmpfs(dest(), 4 * kMiB);
        if (!disk) GTEST_SKIP() << ScratchMount::lastError().toStdString();
        FakeTransferSource source(SystemClock::instance());
        ASSERT_TRUE(source.listen());
        QList<TransferFile> files;
        for (int i = 0; i < row.files; ++i) {
            const QString path = QStringLiteral("data/%1.pak").arg(i);
            files.append({path, row.size, 0});
            source.setFile(path, pattern(row.size, i));
        }
        source.setManifestBody(manifestText(files));
        const Outcome r = copy(source.port());
        EXPECT_EQ(r.reason(), "no-space");
    }
}

namespace {

// Records each flush the copier asks for, in one line with its progress reports and its
// outcome, and what was on disk at that moment.
class SyncLog : public CopySync {
public:
    struct Event {
        QString what;  // "file", "flush", "all", "report" or "outcome"
        QString path;  // the file or folder flushed; the stage of a report
        qint64 bytes = 0;
        bool open = false;
        bool gameInPlace = false;   // at "all": every game file at its place
        QThread* thread = nullptr;  // where it was asked for
    };

    // eachFile: it stands for a disk whose fileWritten waits, as on Windows.
    explicit SyncLog(std::function<bool()> gameInPlace, bool eachFile = false)
        : gameInPlace_(std::move(gameInPlace)), eachFile_(eachFile) {}

    void partWritten(QFile&) override {}
    DiskError flushNow(QFile& file) override {
        add({"flush", file.fileName(), file.size(), file.isOpen(), false});
        return {};
    }
    DiskError fileWritten(QFile& file) override {
        add({"file", file.fileName(), file.size(), file.isOpen(), false});
        return {};
    }
    DiskError allWritten(const QString& folder) override {
        add({"all", folder, 0, false, gameInPlace_()});
        return {};
    }
    bool flushesEachFile() const override { return eachFile_; }
    void add(Event e) {
        e.thread = QThread::currentThread();
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(e));
    }
    std::vector<Event> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    std::function<bool()> gameInPlace_;
    const bool eachFile_;
    std::mutex mutex_;
    std::vector<Event> events_;
};

// Serves a Steam game of these files, with its app manifest; returns the manifest served.
TransferManifest serveSteamGame(FakeTransferSource& source,
                                const std::map<QString, QByteArray>& game) {
    TransferManifest m;
    for (const auto& [path, bytes] : game) {
        m.files.append({path, bytes.size(), 0});
        source.setFile(path, bytes);
    }
    m.dir = QStringLiteral("Quill");
    m.acfName = QStringLiteral("appmanifest_4420.acf");
    m.acf = QStringLiteral("\"AppState\"\n{\n}\n");
    source.setManifestBody(QJsonDocument(m.toJson()).toJson(QJsonDocument::Compact));
    return m;
}

}  // namespace

// Before a copy is reported done, and so before the game is recorded as copied, each file it
// wrote was flushed while still open in the working folder, the game's folder and the Steam
// app manifest's were flushed with every file in place, and the app manifest's ".qxtmp" was
// flushed before it took its name.
TEST_F(CopyDiskTest, TheCopiedFilesAreOnTheDiskBeforeTheCopyIsReportedDone) {
    FakeTransferSource source(SystemClock::instance());
    ASSERT_TRUE(source.listen());
    std::map<QString, QByteArray> game = {{"quill.exe", pattern(3 * kMiB, 1)},
                                          {"data/big.pak", pattern(5 * kMiB + 3, 2)},
                                          {"empty.dat", {}}};
    for (int i = 0; i < 40; ++i)
        game[QStringLiteral("data/small/%1.txt").arg(i)] = pattern(1000 + i * 500, i);
    const TransferManifest m = serveSteamGame(source, game);
    const QList<TransferFile>& files = m.files;

    const CopyWorkFiles work(dest(), QStringLiteral(".qxpart"));
    const QString steamapps = files_.toLocal(QStringLiteral("E:\\Steam\\steamapps"));
    const QString acf = steamapps + "/appmanifest_4420.acf";
    auto log = std::make_shared<SyncLog>([&] {
        for (const auto& [path, bytes] : game)
            if (QFileInfo(dest() + "/" + path).size() != bytes.size()) return false;
        return true;
    });
    GameCopier::Options opts = options();
    opts.sync = log;
    const Outcome r = copy(
        source.port(), opts,
        [&](const CopyProgress& p) {
            log->add({"report", p.stage, p.bytes, false, false});
        },
        [&] {
            log->add({"outcome", {}, 0, false, false});
        },
        QStringLiteral("E:\\Steam\\steamapps\\appmanifest_4420.acf"));
    ASSERT_TRUE(r.ok()) << r.reason();
    EXPECT_EQ(quillarene::test::readBytes(acf), m.acf->toUtf8());

    const std::vector<SyncLog::Event> events = log->events();
    const auto indexOf = [&](const QString& what, const QString& path) {
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i].what == what && events[i].path == path) return int(i);
        return -1;
    };
    // Every file with bytes, once, open and whole in the working folder.
    int lastFile = -1;
    for (const auto& [path, bytes] : game) {
        SCOPED_TRACE(path.toStdString());
        const int at = indexOf("file", work.partFor(path));
        if (bytes.isEmpty()) continue;
        ASSERT_GE(at, 0);
        EXPECT_TRUE(events[at].open);
        EXPECT_EQ(events[at].bytes, bytes.size());
        lastFile = std::max(lastFile, at);
    }
    const int gameFlushed = indexOf("all", dest());
    ASSERT_GE(gameFlushed, 0);
    EXPECT_GT(gameFlushed, lastFile);
    EXPECT_TRUE(events[gameFlushed].gameInPlace);
    const int acfFlushed = indexOf("flush", acf + ".qxtmp");
    const int steamFlushed = indexOf("all", steamapps);
    ASSERT_GE(acfFlushed, 0);
    EXPECT_TRUE(events[acfFlushed].open);
    EXPECT_EQ(events[acfFlushed].bytes, m.acf->toUtf8().size());
    EXPECT_GT(steamFlushed, acfFlushed);
    // The last report, whose bytes reach the total, and the outcome come after all of them.
    int lastReport = -1;
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].what == "report") lastReport = int(i);
    ASSERT_GE(lastReport, 0);
    EXPECT_EQ(events[lastReport].bytes, r.outcome->manifest->totalBytes());
    EXPECT_GT(lastReport, std::max(gameFlushed, steamFlushed));
    EXPECT_EQ(events.back().what, "outcome");
}

namespace {

// A game of one file per way a copy puts a file in place: a download ending in its partial, a
// small file fetched whole, an empty file, and a partial an earlier run left whole.
struct FourWays {
    std::map<QString, QByteArray> game = {{"data/big.pak", pattern(3 * kMiB + 7, 1)},
                                          {"quill.exe", pattern(20'000, 2)},
                                          {"empty.dat", {}},
                                          {"data/whole.pak", pattern(2 * kMiB, 3)}};
    QString wholePartial;

    // Serves the game and leaves the partial of "data/whole.pak" whole in the target.
    bool setUp(FakeTransferSource& source, const QString& dest) {
        serveSteamGame(source, game);
        const CopyWorkFiles work(dest, QStringLiteral(".qxpart"));
        wholePartial = work.partFor(QStringLiteral("data/whole.pak"));
        const TransferFile whole{"data/whole.pak", game["data/whole.pak"].size(), 0};
        return quillarene::test::writeBytes(wholePartial, game["data/whole.pak"]) &&
               PartialRecord::of(whole).write(PartialRecord::pathFor(wholePartial)).isEmpty();
    }
};

}  // namespace

// A flush waits for the disk, a big file's for seconds: none of them runs on the event loop
// that receives the downloads, however the file came, whether the disk waits with each file
// or only at the end.
TEST_F(CopyDiskTest, NoFlushRunsOnTheEventLoop) {
    FakeTransferSource source(SystemClock::instance());
    ASSERT_TRUE(source.listen());
    for (const bool eachFile : {false, true}) {
        SCOPED_TRACE(eachFile ? "flushed with each file" : "flushed at the end");
        ASSERT_TRUE(QDir(dest()).removeRecursively() && QDir().mkpath(dest()));
        FourWays game;
        ASSERT_TRUE(game.setUp(source, dest()));
        auto log = std::make_shared<SyncLog>([] { return true; }, eachFile);
        GameCopier::Options opts = options();
        opts.sync = log;
        const Outcome r = copy(source.port(), opts, {}, {},
                               QStringLiteral("E:\\Steam\\steamapps\\appmanifest_4420.acf"));
        ASSERT_TRUE(r.ok()) << r.reason();
        EXPECT_TRUE(tree(dest()) == game.game);
        int flushes = 0;
        for (const SyncLog::Event& e : log->events()) {
            if (e.what == "report" || e.what == "outcome") continue;
            ++flushes;
            EXPECT_NE(e.thread, QThread::currentThread())
                << e.what.toStdString() << " " << e.path.toStdString();
        }
        // Each file with bytes, the app manifest's temporary file and the two folders.
        EXPECT_GE(flushes, 3 + 1 + 2);
    }
}

// A partial an earlier run left whole (a pause, a cancel or a restart on the file's last
// chunk) is flushed before it takes its place, like a file whose download ends now.
TEST_F(CopyDiskTest, APartialLeftWholeIsFlushedBeforeItTakesItsPlace) {
    FakeTransferSource source(SystemClock::instance());
    ASSERT_TRUE(source.listen());
    for (const bool eachFile : {false, true}) {
        SCOPED_TRACE(eachFile ? "flushed with each file" : "flushed at the end");
        ASSERT_TRUE(QDir(dest()).removeRecursively() && QDir().mkpath(dest()));
        FourWays game;
        ASSERT_TRUE(game.setUp(source, dest()));
        auto log = std::make_shared<SyncLog>([] { return true; }, eachFile);
        GameCopier::Options opts = options();
        opts.sync = log;
        const Outcome r = copy(source.port(), opts);
        ASSERT_TRUE(r.ok()) << r.reason();
        EXPECT_TRUE(tree(dest()) == game.game);
        // Nothing was fetched for it.
        EXPECT_TRUE(source.fileRequests("data/whole.pak").isEmpty());
        int flushed = 0;
        for (const SyncLog::Event& e : log->events()) {
            if (e.what != "file" || e.path != game.wholePartial) continue;
            ++flushed;
            EXPECT_TRUE(e.open);
            EXPECT_EQ(e.bytes, game.game["data/whole.pak"].size());
        }
        EXPECT_EQ(flushed, 1);
    }
}

namespace {

// Holds every flush of a file until it is let go, and counts how many wait at once.
class HeldSync : public CopySync {
public:
    void partWritten(QFile&) override {}
    DiskError fileWritten(QFile& file) override {
        std::unique_lock lock(mutex_);
        flushed_.append(file.fileName());
        mostAtOnce_ = std::max(mostAtOnce_, ++waiting_);
        released_.wait(lock, [this] { return open_; });
        --waiting_;
        return {};
    }
    DiskError flushNow(QFile&) override { return {}; }
    DiskError allWritten(const QString&) override { return {}; }
    bool flushesEachFile() const override { return true; }

    int mostAtOnce() {
        std::lock_guard lock(mutex_);
        return mostAtOnce_;
    }
    QStringList flushed() {
        std::lock_guard lock(mutex_);
        return flushed_;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        released_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    QStringList flushed_;
    int waiting_ = 0;
    int mostAtOnce_ = 0;
    bool open_ = false;
};

}  // namespace

// Windows flushes each file before it takes its name. The flushes run several at once, beside
// the downloads, which go on while the disk is slow; the copy waits for all of them only
// before it is done.
TEST_F(CopyDiskTest, FlushesRunTogetherBesideTheDownloadsAndOnlyDoneWaitsForThem) {
    FakeTransferSource source(SystemClock::instance());
    ASSERT_TRUE(source.listen());
    QList<TransferFile> files;
    std::map<QString, QByteArray> game;
    for (int i = 0; i < 20; ++i) {
        const QString path = QStringLiteral("data/%1.pak").arg(i);
        game[path] = pattern(30'000 + i, i);
        files.append({path, game[path].size(), 0});
        source.setFile(path, game[path]);
    }
    source.setManifestBody(manifestText(files));
    auto sync = std::make_shared<HeldSync>();
    GameCopier::Options opts = options();
    opts.sync = sync;

    std::optional<CopyOutcome> outcome;
    GameCopier copier(opts, SystemClock::instance());
    copier.copy(
        command(source.port()), std::make_shared<CopyCancel>(), {}, {},
        [](const TransferManifest&) {
            return CopyTarget{std::nullopt, kTarget};
        },
        {}, [&](const CopyOutcome& o) { outcome = o; });
    // While no flush ends, every file is fetched, and several flushes wait at once.
    EXPECT_TRUE(quillarene::test::waitUntil(
        [&] { return source.requests().size() == files.size() + 1 && sync->mostAtOnce() >= 4; },
        20'000))
        << source.requests().size() - 1 << " files fetched, " << sync->mostAtOnce()
        << " flushes at once";
    quillarene::test::spinFor(200);
    EXPECT_FALSE(outcome.has_value());
    sync->release();
    ASSERT_TRUE(quillarene::test::waitUntil([&] { return outcome.has_value(); }, 60'000));
    ASSERT_TRUE(outcome->ok) << outcome->reason.value_or("<none>").toStdString();
    EXPECT_TRUE(tree(dest()) == game);
    EXPECT_EQ(sync->flushed().size(), files.size());
}
