#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "game_share/transfer/copier/chunk_writer.h"
#include "game_share/transfer/copier/whole_file_writer.h"
#include "support/test_files.h"
#include "support/wait.h"

using namespace quillarene;

namespace {

constexpr qint64 kKiB = 1024;

// A pipe nobody reads stands for a disk that has stopped: writes to it wait until the test
// reads.
struct StoppedDisk {
    int fds[2] = {-1, -1};
    QFile file;

    StoppedDisk() {
        if (::pipe(fds) == 0) file.open(fds[1], QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    ~StoppedDisk() {
        file.close();
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
    QByteArray read(qint64 bytes) {
        QByteArray out;
        char buf[16384];
        while (out.size() < bytes) {
            const ssize_t n =
                ::read(fds[0], buf, size_t(std::min<qint64>(sizeof buf, bytes - out.size())));
            if (n <= 0) break;
            out.append(buf, qsizetype(n));
        }
        return out;
    }
};

QByteArray chunkOf(int index, qint64 size) {
    return QByteArray(qsizetype(size), char('a' + index));
}

}  // namespace

// The event loop that hands a download's chunks over never waits for the disk: past its queue
// it is told to hold the download, and hears when half of the queue is written.
TEST(ChunkWriter, ADiskFarBehindHoldsTheDownloadInsteadOfTheCaller) {
    StoppedDisk disk;
    ASSERT_TRUE(disk.file.isOpen());
    std::atomic<int> caughtUp{0};
    QByteArray written;
    {
        ChunkWriter writer(1024 * kKiB, [&] { ++caughtUp; });
        // Four chunks of 256 KiB fill the queue while the disk takes nothing; the fifth still
        // returns at once.
        const auto start = std::chrono::steady_clock::now();
        QList<bool> behind;
        for (int i = 0; i < 5; ++i) {
            const QByteArray chunk = chunkOf(i, 256 * kKiB);
            behind << writer.write(&disk.file, chunk.constData(), chunk.size());
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(behind, QList<bool>({false, false, false, true, true}));
        EXPECT_EQ(caughtUp.load(), 0);

        // Once the disk has taken all but half of the queue, the download may go on, once.
        written += disk.read(768 * kKiB);
        EXPECT_TRUE(quillarene::test::waitUntil([&] { return caughtUp.load() == 1; }));
        std::thread reader([&] { written += disk.read(512 * kKiB); });
        EXPECT_TRUE(writer.drain());
        reader.join();
        EXPECT_EQ(caughtUp.load(), 1);
    }
    QByteArray expected;
    for (int i = 0; i < 5; ++i) expected += chunkOf(i, 256 * kKiB);
    EXPECT_EQ(written, expected);
}

TEST(ChunkWriter, AFailedWriteIsReportedAndDrainSaysSo) {
    QTemporaryDir tmp;
    ASSERT_TRUE(quillarene::test::writeBytes(tmp.path() + "/read-only", "x"));
    QFile readOnly(tmp.path() + "/read-only");
    ASSERT_TRUE(readOnly.open(QIODevice::ReadOnly));
    ChunkWriter writer(ChunkWriter::kDefaultQueueBytes, {});
    const QByteArray chunk = chunkOf(0, 100);
    EXPECT_FALSE(writer.write(&readOnly, chunk.constData(), chunk.size()));
    EXPECT_TRUE(quillarene::test::waitUntil([&] { return writer.failed(); }));
    EXPECT_FALSE(writer.drain());
    // The failure is told once; the next drain starts clean.
    EXPECT_TRUE(writer.drain());
}

namespace {

// Records what the writer threads were asked to write, and can hold them.
struct WriteLog {
    std::mutex mutex;
    QStringList parts;
    std::atomic<bool> hold{false};
    std::atomic<int> notified{0};

    WholeFileWriter::Write write() {
        return [this](const WholeFileWriter::File& f) -> std::optional<QString> {
            while (hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::lock_guard lock(mutex);
            parts << f.part;
            if (f.local.endsWith(QLatin1String("full"))) return QStringLiteral("no-space");
            return std::nullopt;
        };
    }
    qsizetype count() {
        std::lock_guard lock(mutex);
        return parts.size();
    }
};

WholeFileWriter::File fileNamed(const QString& name, qint64 size = 10) {
    return {name + ".part", name, QByteArray(qsizetype(size), 'z'), 0};
}

}  // namespace

// A game's thousands of small files reach the threads a batch at a time: a file is held until
// its batch is full or the owner flushes, and pending counts it from the moment it is added.
TEST(WholeFileWriter, HoldsFilesUntilTheBatchIsFullOrFlushed) {
    WriteLog log;
    WholeFileWriter writer(2, log.write(), [&] { ++log.notified; });
    for (int i = 0; i < WholeFileWriter::kBatchFiles - 1; ++i)
        writer.add(fileNamed(QStringLiteral("f%1").arg(i)));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(log.count(), 0);
    EXPECT_EQ(writer.pending(), WholeFileWriter::kBatchFiles - 1);

    writer.add(fileNamed(QStringLiteral("last")));
    EXPECT_TRUE(quillarene::test::waitUntil([&] { return writer.pending() == 0; }));
    EXPECT_EQ(log.count(), WholeFileWriter::kBatchFiles);

    // A batch's bytes count too: one file of a mebibyte goes at once.
    writer.add(fileNamed(QStringLiteral("big"), WholeFileWriter::kBatchBytes));
    EXPECT_TRUE(quillarene::test::waitUntil([&] { return writer.pending() == 0; }));

    writer.add(fileNamed(QStringLiteral("one")));
    writer.flush();
    EXPECT_TRUE(quillarene::test::waitUntil([&] { return writer.pending() == 0; }));
    EXPECT_EQ(log.count(), WholeFileWriter::kBatchFiles + 2);
    // Nobody listened: nobody was told.
    EXPECT_EQ(log.notified.load(), 0);
}

// The owner hears of the first write that ends after it listened, once; a failure waits to be
// taken, once.
TEST(WholeFileWriter, TellsTheOwnerOnceWhenAskedAndKeepsTheFirstFailure) {
    WriteLog log;
    log.hold = true;
    WholeFileWriter writer(1, log.write(), [&] { ++log.notified; });
    writer.add(fileNamed(QStringLiteral("a/full")));
    writer.add(fileNamed(QStringLiteral("b")));
    writer.add(fileNamed(QStringLiteral("c/full")));
    writer.flush();
    writer.listen();
    EXPECT_EQ(writer.pending(), 3);
    log.hold = false;
    EXPECT_TRUE(quillarene::test::waitUntil([&] { return writer.pending() == 0; }));
    EXPECT_EQ(log.notified.load(), 1);
    EXPECT_EQ(writer.takeFailure(), std::optional<QString>(QStringLiteral("no-space")));
    EXPECT_EQ(writer.takeFailure(), std::nullopt);
}

// What was added is written before the writer goes, held batch included: a copy that ends
// does not lose the files it fetched.
TEST(WholeFileWriter, WritesEverythingBeforeItGoes) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const auto write = [](const WholeFileWriter::File& f) -> std::optional<QString> {
        if (!quillarene::test::writeBytes(f.part, f.bytes) || !QFile::rename(f.part, f.local))
            return QStringLiteral("write-error");
        return std::nullopt;
    };
    {
        WholeFileWriter writer(2, write, {});
        for (int i = 0; i < 20; ++i) {
            const QString name = tmp.path() + QStringLiteral("/f%1").arg(i);
            writer.add({name + ".part", name, chunkOf(i, 1000 + i), 0});
        }
    }
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(quillarene::test::readBytes(tmp.path() + QStringLiteral("/f%1").arg(i)),
                  chunkOf(i, 1000 + i))
            << i;
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files).size(), 20);
}

// With a place step, every file is written, then placed; a file already in its part only
// placed. The owner that says no more files come has them placed without the wait, and one
// that goes has every file written and placed first.
TEST(WholeFileWriter, WritesThenPlacesEveryFileAndDrainsOnRequest) {
    std::mutex mutex;
    QStringList steps;
    const auto step = [&](const char* what) {
        return [&, what](const WholeFileWriter::File& f) -> std::optional<QString> {
            std::lock_guard lock(mutex);
            steps << QString::fromLatin1(what) + ' ' + f.local;
            return std::nullopt;
        };
    };
    const auto stepsOf = [&](const QString& name) {
        std::lock_guard lock(mutex);
        QStringList out;
        for (const QString& s : steps)
            if (s.endsWith(' ' + name)) out << s.section(' ', 0, 0);
        return out;
    };
    std::atomic<int> notified{0};
    {
        WholeFileWriter writer(2, step("write"), 4, step("place"), [&] { ++notified; });
        writer.add(fileNamed(QStringLiteral("a")));
        WholeFileWriter::File whole = fileNamed(QStringLiteral("b"), 0);
        whole.inPart = true;
        writer.add(std::move(whole));
        EXPECT_EQ(writer.pending(), 2);
        EXPECT_EQ(writer.unwritten(), 1);
        writer.drain();
        writer.listen();
        EXPECT_TRUE(quillarene::test::waitUntil([&] { return writer.pending() == 0; }));
        EXPECT_EQ(stepsOf("a"), QStringList({"write", "place"}));
        EXPECT_EQ(stepsOf("b"), QStringList({"place"}));
        EXPECT_GE(notified.load(), 1);

        for (int i = 0; i < 20; ++i) writer.add(fileNamed(QStringLiteral("f%1").arg(i)));
    }
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(stepsOf(QStringLiteral("f%1").arg(i)), QStringList({"write", "place"})) << i;
}
