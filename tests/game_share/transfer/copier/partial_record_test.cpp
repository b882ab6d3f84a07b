/*
 * Checks how a size and mtime pair is parsed from JSON and kept in a side file beside a part file.
 * The first test hands parsed objects straight to fromJson. The second goes through pathFor, write
 * and read in a real temporary directory, where each step works on what the one before left on
 * disk. Input that gives no usable record is expected to yield std::nullopt.
 */
#include "game_share/transfer/copier/partial_record.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "support/test_files.h"

using namespace quillarene;

TEST(PartialRecord, ReadsOnlyTwoWholeNonNegativeNumbers) {
    const struct {
        const char* text;
        std::optional<PartialRecord> want;
    } rows[] = {
        {R"({"size":8388608,"mtime":1700000900000})", PartialRecord{8388608, 1700000900000}},
        {R"({"mtime":0,"size":0,"other":1})", PartialRecord{0, 0}},
        {R"({"size":8388608})", std::nullopt},
        {R"({"size":"8388608","mtime":1})", std::nullopt},
        {R"({"size":1.5,"mtime":1})", std::nullopt},
        {R"({"size":-1,"mtime":1})", std::nullopt},
        {R"({"size":1,"mtime":null})", std::nullopt},
    };
    for (const auto& row : rows) {
        const QJsonDocument doc = QJsonDocument::fromJson(row.text);
        EXPECT_EQ(PartialRecord::fromJson(doc.object()), row.want) << row.text;
    }
}

TEST(PartialRecord, RoundTripsThroughItsSideFile) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString part = tmp.filePath("game.pak.qxpart");
    const QString path = PartialRecord::pathFor(part);
    EXPECT_EQ(path, part + ".src");
    EXPECT_EQ(PartialRecord::read(path), std::nullopt);

    const PartialRecord first{5'242'880, 1'700'000'000'000};
    ASSERT_TRUE(first.write(path).isEmpty());
    EXPECT_EQ(PartialRecord::read(path), first);
    // A second record replaces the first; no temporary file stays behind.
    const PartialRecord second = PartialRecord::of({"game.pak", 8'388'608, 0});
    ASSERT_TRUE(second.write(path).isEmpty());
    EXPECT_EQ(PartialRecord::read(path), second);
    // Only the name of the part file is used and the file is never created, so the side file is
    // the one entry.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{"game.pak.qxpart.src"});

    // JSON allows leading spaces, so what sets the last content apart from a readable record is
    // its length, 5020 bytes.
    for (const QByteArray& bad : {QByteArray("{not json"), QByteArray("[1,2]"), QByteArray(),
                                  QByteArray(5000, ' ') + R"({"size":1,"mtime":1})"}) {
        ASSERT_TRUE(quillarene::test::writeBytes(path, bad));
        EXPECT_EQ(PartialRecord::read(path), std::nullopt) << bad.left(20).toStdString();
    }
}
