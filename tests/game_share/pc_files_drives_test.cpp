// Drive letters lent to folders of a machine that has none, from the text of QUILLARENE_DRIVES.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "base/platform.h"
#include "game_share/pc_files.h"
#include "support/test_files.h"

namespace quillarene {
namespace {

TEST(PcFilesDrives, KeepsOnlyTheEntriesThatCanServe) {
    using Drives = QMap<QChar, QString>;
    const struct {
        const char* text;
        Drives kept;
    } rows[] = {
        {"", {}},
        {"C=/srv/pc/C;D=/srv/pc/D", {{u'C', "/srv/pc/C"}, {u'D', "/srv/pc/D"}}},
        // Spaces, a lower-case letter, a trailing separator and an untidy folder.
        {" d = /srv/pc//D/ ; ;", {{u'D', "/srv/pc/D"}}},
        // Not a letter, more than one, none at all.
        {"1=/srv/a;CD=/srv/b;=/srv/c;é=/srv/d", {}},
        // No "=", no folder, a relative folder, a Windows one, a resource path.
        {"C;D=;E=games/e;F=C:\\Games;G=~/g;H=:/res", {}},
        // A letter given twice keeps its first folder; "=" may stand inside a folder's name.
        {"C=/first;c=/second;D=/a=b", {{u'C', "/first"}, {u'D', "/a=b"}}},
        // A bad entry costs only itself.
        {"C=relative;D=/srv/pc/D;garbage", {{u'D', "/srv/pc/D"}}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(PcFiles::drivesFromText(QString::fromUtf8(row.text)), row.kept) << row.text;
}

TEST(PcFilesDrives, TheVariableLendsTheRunningSystemItsDrives) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath("D/Games/Quill"));
    ASSERT_TRUE(test::writeBytes(root.path() + "/D/Games/Quill/quill.exe", "exe"));
    const QByteArray before = qgetenv(PcFiles::kDrivesVariable);
    qputenv(PcFiles::kDrivesVariable, ("D=" + root.path() + "/D;E=nowhere").toUtf8());
    const PcFiles files = PcFiles::fromEnvironment();
    if (before.isNull())
        qunsetenv(PcFiles::kDrivesVariable);
    else
        qputenv(PcFiles::kDrivesVariable, before);

    if constexpr (kWindowsBuild) {
        EXPECT_EQ(files.toLocal("D:\\Games\\Quill"), "D:\\Games\\Quill");
        return;
    }
    EXPECT_EQ(files.toLocal("D:\\Games\\Quill"), root.path() + "/D/Games/Quill");
    // Names ignore case on the lent drive, as on Windows.
    EXPECT_TRUE(files.isFile("d:\\games\\QUILL\\quill.exe"));
    EXPECT_EQ(files.makeDirs("D:\\Games\\Other"), QString());
    EXPECT_TRUE(QFileInfo(root.path() + "/D/Games/Other").isDir());
    // The skipped entry lends nothing, and no drive without a folder is changed.
    EXPECT_NE(files.makeDirs("E:\\Games"), QString());
    EXPECT_NE(files.makeDirs("C:\\Games"), QString());
}

TEST(PcFilesDrives, WithoutTheVariableNoDriveIsLent) {
    const QByteArray before = qgetenv(PcFiles::kDrivesVariable);
    qunsetenv(PcFiles::kDrivesVariable);
    const PcFiles files = PcFiles::fromEnvironment();
    if (!before.isNull()) qputenv(PcFiles::kDrivesVariable, before);
    EXPECT_EQ(files.toLocal("D:\\Games\\Quill"), "D:\\Games\\Quill");
    if constexpr (!kWindowsBuild) EXPECT_NE(files.makeDirs("D:\\Games\\Quill"), QString());
}

}  // namespace
}  // namespace quillarene
