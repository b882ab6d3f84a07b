#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <map>
#include <optional>

#include "game_share/transfer/copier/copy_plan.h"
#include "game_share/transfer/server/transfer_server.h"
#include "support/game_fixture.h"
#include "support/shared_game_source.h"

using namespace quillarene;
using quillarene::test::FixtureFile;

namespace {

const QString kSource = QStringLiteral("pc-source-11");
const QString kDst = QStringLiteral("pc-dest-12");
const QString kKey = QStringLiteral("local:resume");
const QByteArray kSecret = QByteArray::fromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
const QString kChild = QStringLiteral(QUILLARENE_HELPER_DIR "/game_copy_child");
const QString kPartial = QStringLiteral(".qxpart");

QString makeToken() {
    const qint64 expiry = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
    const QString id = QStringLiteral("tok_resume_01");
    return quillarene::test::hubTransferToken(kSource, kDst, kKey, expiry, kSecret, id);
}

// Bytes this thread, the server's, has read through read() calls so far: its file reads.
// Not the process's count, which takes in the reads of every child it has reaped.
qint64 bytesRead() {
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

std::optional<ino_t> inodeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return st.st_ino;
}

// One run of the copy child; stops it with SIGKILL once its progress reaches killAtPercent.
struct ChildRun {
    bool finished = false;  // exited on its own
    int exitCode = -1;
    bool killed = false;
    double percentAtKill = 0;
    QByteArray outcome;  // its "outcome ..." line
};

ChildRun runChild(quint16 port, const QString& token, const QString& root,
                  std::optional<int> killAtPercent, int timeoutMs) {
    ChildRun run;
    QProcess p;
    QEventLoop loop;
    QByteArray pending;
    QObject::connect(&p, &QProcess::readyReadStandardOutput, &loop, [&] {
        pending += p.readAllStandardOutput();
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(nl);
            pending.remove(0, nl + 1);
            if (line.startsWith("outcome ")) run.outcome = line;
            const QList<QByteArray> parts = line.split(' ');
            if (!killAtPercent || run.killed || parts.value(0) != "progress") continue;
            const double total = parts.value(3).toDouble();
            const double percent = total > 0 ? parts.value(2).toDouble() * 100 / total : 0;
            if (percent >= *killAtPercent) {
                ::kill(pid_t(p.processId()), SIGKILL);
                run.killed = true;
                run.percentAtKill = percent;
            }
        }
    });
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // Progress every 50 ms, so the kill lands close to the mark.
    p.start(kChild, {QString::number(port), kKey, kDst, token, root, "0", "50"});
    if (!p.waitForStarted(5000)) return run;
    loop.exec();
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
        return run;
    }
    run.finished = p.exitStatus() == QProcess::NormalExit;
    run.exitCode = p.exitCode();
    return run;
}

// A copy killed part way leaves partial files; the next run over the same folder resumes
// them, fetches nothing it already has completely and ends with an exact copy.
TEST(CopyResumeTest, AKilledCopyResumesWithoutFetchingCompleteFilesAgain) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    if (QStorageInfo(tmp.path()).bytesAvailable() < (6ll << 30))
        GTEST_SKIP() << "needs 6 GB free in " << tmp.path().toStdString();
    ASSERT_TRUE(QFileInfo(kChild).isExecutable()) << kChild.toStdString();

    const QString gameDir = tmp.path() + "/src/Game";
    QString error;
    const std::optional<QList<FixtureFile>> files =
        quillarene::test::writeGameFixture(gameDir, {}, &error);
    ASSERT_TRUE(files) << error.toStdString();
    const std::map<QString, QByteArray> sums = quillarene::test::folderChecksums(gameDir);
    ASSERT_EQ(sums.size(), size_t(files->size()));

    PcFiles pcFiles;
    pcFiles.mapDrive(u'D', tmp.path() + "/src");
    const ShareableGame game{"D:\\Game", "Game", std::nullopt, std::nullopt};
    int lookups = 0;  // one per request that passed the token check
    GameTransferServer server(
        kSource,
        [&](const QString& key) -> std::optional<ShareableGame> {
            ++lookups;
            if (key == kKey) return game;
            return std::nullopt;
        },
        [] { return kSecret; });
    server.setPcFiles(pcFiles);
    server.setPort(0);
    server.setBindAddress(QHostAddress::LocalHost);
    ASSERT_TRUE(server.start());
    const QString token = makeToken();
    const QString root = tmp.path() + "/dst";
    const QString copy = root + "/Game";
    ASSERT_TRUE(QDir().mkpath(root));

    const ChildRun first = runChild(server.serverPort(), token, root, 60, 120000);
    ASSERT_TRUE(first.killed) << "outcome: " << first.outcome.toStdString();
    EXPECT_LT(first.percentAtKill, 70);

    // What the kill left: complete files (the copier's own rule: size, and time within 2 s),
    // and partial ones.
    const CopyWorkFiles work(copy, kPartial);
    std::map<QString, ino_t> complete;
    qint64 missing = 0;
    int toFetch = 0;
    for (const FixtureFile& f : *files) {
        const QFileInfo local(copy + "/" + f.path);
        const QFileInfo source(gameDir + "/" + f.path);
        if (local.isFile() && local.size() == f.size &&
            std::abs(local.lastModified().msecsTo(source.lastModified())) <= 2000) {
            complete[f.path] = *inodeOf(local.filePath());
            continue;
        }
        const QFileInfo part(work.partFor(f.path));
        const qint64 have = part.isFile() && part.size() <= f.size ? part.size() : 0;
        missing += f.size - have;
        if (f.size > 0) ++toFetch;
    }
    QStringList parts;
    QDirIterator it(work.folder(), {"*" + kPartial}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) parts.append(it.next());
    EXPECT_FALSE(parts.isEmpty());
    EXPECT_FALSE(complete.empty());
    ASSERT_GT(missing, 0);

    const int lookupsBefore = lookups;
    const qint64 readBefore = bytesRead();
    const ChildRun second = runChild(server.serverPort(), token, root, std::nullopt, 120000);
    const qint64 served = bytesRead() - readBefore;
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.exitCode, 0) << second.outcome.toStdString();
    EXPECT_TRUE(second.outcome.startsWith("outcome 1 ")) << second.outcome.toStdString();

    EXPECT_TRUE(quillarene::test::folderChecksums(copy) == sums);
    // Complete files were left as they were: a fetched file would be a renamed new inode.
    int replaced = 0;
    for (const auto& [path, inode] : complete)
        if (inodeOf(copy + "/" + path) != inode) ++replaced;
    EXPECT_EQ(replaced, 0) << "of " << complete.size() << " complete files";
    // One manifest plus at most one request per file still to fetch.
    EXPECT_LE(lookups - lookupsBefore, 1 + toFetch);
    // The server read what was missing and nothing it had sent before: its thread's reads
    // are the file bytes plus the request heads (under 1 KiB each).
    const qint64 requests = lookups - lookupsBefore;
    EXPECT_GE(served, missing);
    EXPECT_LE(served, missing + requests * 1024 + (1 << 20))
        << "missing " << missing << ", " << requests << " requests";
}

}  // namespace
