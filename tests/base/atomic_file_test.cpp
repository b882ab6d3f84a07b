#include "base/atomic_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "support/test_files.h"

using namespace quillarene;
using quillarene::test::readBytes;
using quillarene::test::writeBytes;

namespace {

class ReplaceFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp_.isValid()); }
    QString path(const QString& name) const { return tmp_.filePath(name); }
    QTemporaryDir tmp_;
};

TEST_F(ReplaceFileTest, ReplacesAnExistingTargetAndMakesAMissingOne) {
    ASSERT_TRUE(writeBytes(path("game.pak.qxpart"), "new bytes"));
    ASSERT_TRUE(writeBytes(path("game.pak"), "old bytes"));
    EXPECT_EQ(replaceFile(path("game.pak.qxpart"), path("game.pak")), QString());
    EXPECT_EQ(readBytes(path("game.pak")), "new bytes");
    EXPECT_FALSE(QFileInfo::exists(path("game.pak.qxpart")));

    const QString name = QStringLiteral("متن‌ها.txt");
    ASSERT_TRUE(writeBytes(path(name + ".qxtmp"), "first"));
    EXPECT_EQ(replaceFile(path(name + ".qxtmp"), path(name)), QString());
    EXPECT_EQ(readBytes(path(name)), "first");
}

TEST_F(ReplaceFileTest, AFailedReplaceLeavesTheTargetAsItWas) {
    ASSERT_TRUE(writeBytes(path("appmanifest_4420.acf"), "old manifest"));
    // The source is missing: the target is not deleted first.
    EXPECT_FALSE(replaceFile(path("missing.qxtmp"), path("appmanifest_4420.acf")).isEmpty());
    EXPECT_EQ(readBytes(path("appmanifest_4420.acf")), "old manifest");

    // A folder in the target's place stays, and so does the source.
    ASSERT_TRUE(writeBytes(path("data.bin.qxpart"), "bytes"));
    ASSERT_TRUE(QDir().mkpath(path("data.bin/inner")));
    EXPECT_FALSE(replaceFile(path("data.bin.qxpart"), path("data.bin")).isEmpty());
    EXPECT_TRUE(QFileInfo(path("data.bin/inner")).isDir());
    EXPECT_EQ(readBytes(path("data.bin.qxpart")), "bytes");
}

// Another process opening the target while it is replaced again and again always finds it,
// whole, with one of the versions written.
TEST_F(ReplaceFileTest, TheTargetIsNeverMissingWhileItIsReplaced) {
    const QString target = path("agent.json");
    auto version = [](int i) { return QByteArray("version ") + QByteArray::number(100000 + i); };
    ASSERT_TRUE(writeBytes(target, version(0)));

    std::atomic<bool> stop{false};
    std::atomic<int> missing{0}, torn{0}, opened{0};
    const std::string native = QFile::encodeName(target).toStdString();
    std::thread watcher([&] {
        while (!stop) {
            std::ifstream in(native, std::ios::binary);
            if (!in) {
                ++missing;
                continue;
            }
            const std::string text{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
            if (text.size() != 14 || text.rfind("version 1", 0) != 0) ++torn;
            ++opened;
        }
    });
    for (int i = 1; i <= 2000; ++i) {
        const QString next = target + ".tmp";
        ASSERT_TRUE(writeBytes(next, version(i)));
        ASSERT_EQ(replaceFile(next, target), QString());
    }
    stop = true;
    watcher.join();
    EXPECT_EQ(missing.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(opened.load(), 0);
    EXPECT_EQ(readBytes(target), version(2000));
}

}  // namespace
