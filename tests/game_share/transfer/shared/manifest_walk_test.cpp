/*
 * Builds a real folder tree in a temporary directory and checks that writeManifestAnswer lists it
 * exactly as a plain recursive readdir walk does. SetUp makes the tree for each test and maps
 * drive D to the temporary directory, so the game path D:\Games\Big leads into it. The expected
 * list is read back from the same disk, because the order readdir gives depends on the file
 * system. The second test checks the status for the file limit, for a stop flag set beforehand and
 * for a missing game folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>

#include "game_share/transfer/shared/manifest_walk.h"
#include "support/test_files.h"

#ifdef Q_OS_LINUX
#include <dirent.h>
#include <sys/stat.h>

using namespace quillarene;
using quillarene::test::writeBytes;

namespace {

// The plain one-thread walk the listing must match entry for entry: each folder in the order
// readdir gives, a sub-folder's files where the sub-folder is listed.
void referenceWalk(const QString& local, const QString& prefix, QList<TransferFile>& out) {
    // An ASSERT leaves the function with a bare return, so it needs a void function; the entries
    // therefore go out through a parameter.
    DIR* dir = ::opendir(QFile::encodeName(local).constData());
    ASSERT_NE(dir, nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name == "." || name == "..") continue;
        struct stat st {};
        // lstat describes a link itself and not its target, so a link is neither a directory nor a
        // regular file below and drops out.
        ASSERT_EQ(::lstat(QFile::encodeName(local + "/" + name).constData(), &st), 0);
        if (S_ISDIR(st.st_mode)) {
            referenceWalk(local + "/" + name, prefix + name + "/", out);
        } else if (S_ISREG(st.st_mode) && isSafeRelativePath(prefix + name)) {
            // The time is in whole milliseconds with the rest cut off: 5 s and 1,999,999 ns give
            // 5001.
            out.append({prefix + name, qint64(st.st_size),
                        qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000});
        }
    }
    ::closedir(dir);
}

class ManifestWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        game_ = tmp_.path() + "/Games/Big";
        files_.mapDrive(u'D', tmp_.path());
        // Wide and deep enough that the walk hands folders to its other threads.
        // Files made before and after a folder's sub-folders, so the two interleave.
        for (int a = 0; a < 12; ++a) {
            // The inner loops give sub-folder b of folder a 1 + (a + b) % 4 files of a * 7 + f
            // bytes: d3/s2 gets f0 with 21 bytes and f1 with 22.
            const QString note = QStringLiteral("%1/d%2/note%2.txt").arg(game_).arg(a);
            if (a % 2 == 0) ASSERT_TRUE(writeBytes(note, "n"));
            for (int b = 0; b < 6; ++b)
                for (int f = 0; f < 1 + (a + b) % 4; ++f)
                    ASSERT_TRUE(writeBytes(
                        QStringLiteral("%1/d%2/s%3/f%4.bin").arg(game_).arg(a).arg(b).arg(f),
                        QByteArray(a * 7 + f, 'x')));
            if (a % 2 == 1) ASSERT_TRUE(writeBytes(note, "n"));
        }
        ASSERT_TRUE(writeBytes(game_ + "/top.exe", "MZ"));
        ASSERT_TRUE(
            writeBytes(game_ + QString::fromUtf8("/d3/s2/\xd8\xa8\xd8\xa7 \xc3\xa9.txt"), "u"));
        // Not listed: unsafe names, links to a file and to a folder (whose files are real).
        ASSERT_TRUE(writeBytes(game_ + "/d1/bad?.txt", "x"));
        ASSERT_TRUE(writeBytes(game_ + "/d1/s0/con.txt", "x"));
        ASSERT_TRUE(writeBytes(tmp_.path() + "/Outside/secret.txt", "secret"));
        ASSERT_TRUE(QFile::link(game_ + "/top.exe", game_ + "/d2/link.exe"));
        ASSERT_TRUE(QFile::link(tmp_.path() + "/Outside", game_ + "/d4/s1/outside"));
        ASSERT_TRUE(QDir().mkpath(game_ + "/d5/empty/deeper"));
    }

    QList<TransferFile> expected() {
        QList<TransferFile> out;
        referenceWalk(game_, QString(), out);
        return out;
    }

    ManifestAnswer walk(int maxFiles, const std::atomic<bool>* stop = nullptr) {
        const ShareableGame game{"D:\\Games\\Big", "Big", std::nullopt,
                                 LaunchSpec{"top.exe", "", "game", "local"}};
        return writeManifestAnswer(files_, game, maxFiles, stop);
    }

    QTemporaryDir tmp_;
    QString game_;
    PcFiles files_;
};

TEST_F(ManifestWalkTest, ListsWhatTheOneThreadWalkListsInItsOrderAndBytes) {
    TransferManifest want;
    want.dir = "Big";
    want.files = expected();
    want.launch = LaunchSpec{"top.exe", "", "game", "local"};
    // The loops alone make 180 .bin files and 12 notes, so this stops the test from passing on two
    // nearly empty lists.
    ASSERT_GT(want.files.size(), 150);
    for (const TransferFile& f : want.files) {
        EXPECT_FALSE(f.path.contains("outside") || f.path.contains("link.exe") ||
                     f.path.contains("bad?") || f.path.contains("con.txt"))
            << f.path.toStdString();
    }
    // Threads can finish in a different order each time, so the same bytes are asked for in
    // several runs.
    for (int run = 0; run < 5; ++run) {
        const ManifestAnswer answer = walk(300'000);
        ASSERT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, want.toCompactJson()) << "run " << run;
    }
}

TEST_F(ManifestWalkTest, TheFileLimitAndTheStopFlagEndTheWalk) {
    const int count = int(expected().size());
    std::atomic<bool> stop{true};
    struct Case {
        int maxFiles;
        const std::atomic<bool>* stop;
        int status;
    };
    // The limit is inclusive: exactly count files pass and one fewer allowed gives 413. With a
    // limit that fits, the stop flag alone causes the 500.
    const Case cases[] = {
        {count, nullptr, 200}, {count - 1, nullptr, 413}, {1, nullptr, 413},
        {0, nullptr, 413},     {count, &stop, 500},
    };
    for (const Case& c : cases) {
        const ManifestAnswer answer = walk(c.maxFiles, c.stop);
        EXPECT_EQ(answer.status, c.status) << c.maxFiles;
        if (c.status != 200) EXPECT_TRUE(answer.body.isEmpty());
    }
    // A game folder that is gone must give an error, not a 200 with an empty list.
    QDir(game_).removeRecursively();
    EXPECT_EQ(walk(count).status, 500);
}

}  // namespace

#endif
