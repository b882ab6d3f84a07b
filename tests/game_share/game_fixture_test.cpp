/*
 * Checks that writeGameFixture puts on disk the files it returns, and that folderChecksums notices
 * a change in one of them. Each test writes smallShape into its own temporary folder, and relies
 * on the big file being first in the returned list.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include "support/game_fixture.h"

using namespace quillarene::test;

namespace {

// The big file and 300 small ones make the 301 files counted below, so the 4 empty files are among
// the 300. The extra 123 bytes keep the big file from ending on a 1 MiB boundary.
GameFixtureShape smallShape() {
    GameFixtureShape shape;
    shape.bigFileBytes = (3 << 20) + 123;
    shape.smallFiles = 300;
    shape.emptyFiles = 4;
    return shape;
}

TEST(GameFixtureTest, WritesTheShapeItReports) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const auto files = writeGameFixture(tmp.path(), smallShape());
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 301);
    EXPECT_EQ(files->front().size, (3 << 20) + 123);
    int empty = 0;
    QSet<QString> dirs;
    for (const FixtureFile& f : *files) {
        const QFileInfo info(tmp.path() + "/" + f.path);
        ASSERT_TRUE(info.isFile()) << f.path.toStdString();
        EXPECT_EQ(info.size(), f.size) << f.path.toStdString();
        // The big file is compared with its own size and passes; the others may hold at most 64 <<
        // 10 = 65536 bytes.
        EXPECT_LE(f.size, f.path == files->front().path ? f.size : 64 << 10);
        if (f.size == 0) ++empty;
        dirs.insert(info.path());
    }
    EXPECT_EQ(empty, 4);
    EXPECT_GT(dirs.size(), 100);
    // The sum comes from walking the disk, so a file with content that the list left out would
    // show.
    EXPECT_EQ(totalBytes(*files), [&] {
        qint64 sum = 0;
        QDirIterator it(tmp.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) sum += QFileInfo(it.next()).size();
        return sum;
    }());
}

TEST(GameFixtureTest, BlocksOfTheBigFileDiffer) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const auto files = writeGameFixture(tmp.path(), smallShape());
    ASSERT_TRUE(files);
    QFile big(tmp.path() + "/" + files->front().path);
    ASSERT_TRUE(big.open(QIODevice::ReadOnly));
    QSet<QByteArray> hashes;
    // Three reads return a full 1 MiB and the fourth the remaining 123 bytes.
    for (int i = 0; i < 4; ++i)
        hashes.insert(QCryptographicHash::hash(big.read(1 << 20), QCryptographicHash::Sha256));
    EXPECT_EQ(hashes.size(), 4);
}

TEST(GameFixtureTest, ChecksumsCoverEveryFileAndSeeOneChangedByte) {
    QTemporaryDir a, b;
    ASSERT_TRUE(a.isValid() && b.isValid());
    const auto files = writeGameFixture(a.path(), smallShape());
    ASSERT_TRUE(files);
    ASSERT_TRUE(writeGameFixture(b.path(), smallShape()));
    const auto sumsA = folderChecksums(a.path());
    EXPECT_EQ(sumsA.size(), size_t(files->size()));
    EXPECT_EQ(sumsA.count(files->back().path), 1u);
    EXPECT_EQ(sumsA.at(files->back().path).size(), 64);
    EXPECT_TRUE(sumsA == folderChecksums(b.path()));

    QFile f(b.path() + "/" + files->front().path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(2 << 20));
    // peek does not move the position, so the write lands on the byte just read. XOR with 1 flips
    // one bit, which gives a different value whatever the byte was.
    const char flipped = char(f.peek(1).at(0) ^ 1);
    ASSERT_EQ(f.write(&flipped, 1), 1);
    // Closing flushes the write before the folder is read again.
    f.close();
    const auto sumsB = folderChecksums(b.path());
    EXPECT_NE(sumsB.at(files->front().path), sumsA.at(files->front().path));
    EXPECT_EQ(sumsB.at(files->back().path), sumsA.at(files->back().path));
}

}  // namespace
