/*
 * Runs the changing calls of PcFiles (write, make folders, delete, rename) against a real
 * temporary folder that plays the C: drive, then looks at the disk itself. The calls report
 * failure as text, so an empty QString means success and anything else is an error. The fixture
 * maps the drive before each of its tests, and most checks compare a Windows path given to PcFiles
 * with the local file it should have touched. Two tests do without the fixture: one deletes
 * through a fake lister that can refuse, the other uses a PcFiles with no drive mapped.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "game_share/folder_tree.h"
#include "game_share/pc_files.h"
#include "support/fake_folder_lister.h"
#include "support/test_files.h"

namespace quillarene {
namespace {

// A PC whose C: drive is a temporary folder holding a Steam folder; the folder beside the
// drive stands for everything outside the mapping.
class MappedSteamPc : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running. The "outside" folder sits right
    // beside "C", so a single ".." too many from the drive's root would reach keep.txt.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("C/Program Files (x86)/Steam/config")));
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("outside")));
        ASSERT_TRUE(test::writeBytes(outside(QStringLiteral("keep.txt")), "keep"));
        files.mapDrive(u'C', root.path() + QStringLiteral("/C"));
    }
    // Gives the path on the real disk without asking PcFiles, so a wrong mapping cannot hide
    // itself by being used on both sides of a check.
    QString local(const QString& relative) const {
        return root.path() + QStringLiteral("/C/") + relative;
    }
    QString outside(const QString& name) const {
        return root.path() + QStringLiteral("/outside/") + name;
    }

    // Each test gets its own fixture object and so its own folder, which QTemporaryDir deletes at
    // the end; no test sees files left by another.
    QTemporaryDir root;
    PcFiles files;
    const QString steam = QStringLiteral("C:\\Program Files (x86)\\Steam");
};

TEST_F(MappedSteamPc, WritesAFileWholeAndReplacesIt) {
    const QString users = steam + QStringLiteral("\\config\\loginusers.vdf");
    EXPECT_EQ(files.writeFile(users, "first"), QString());
    EXPECT_EQ(
        test::readBytes(local(QStringLiteral("Program Files (x86)/Steam/config/loginusers.vdf"))),
        QByteArray("first"));
    // Another spelling of the same folders reaches the same file, as on Windows.
    EXPECT_EQ(files.writeFile(QStringLiteral("c:/program files (x86)/STEAM/config/loginusers.vdf"),
                              "second"),
              QString());
    // Read back by the first spelling: the second write must have replaced this file, not made a
    // twin.
    EXPECT_EQ(files.readAll(users), QByteArray("second"));
    // Exactly one name may be left. On a disk that tells case apart a second spelling would show
    // up here, and so would a temporary file left by the write.
    EXPECT_EQ(
        QDir(local(QStringLiteral("Program Files (x86)/Steam/config"))).entryList(QDir::Files),
        QStringList{QStringLiteral("loginusers.vdf")});
    // Folders above a new file are made.
    EXPECT_EQ(files.writeFile(QStringLiteral("C:\\Users\\Player\\AppData\\Local\\Steam\\local.vdf"),
                              "local"),
              QString());
    EXPECT_EQ(test::readBytes(local(QStringLiteral("Users/Player/AppData/Local/Steam/local.vdf"))),
              QByteArray("local"));
}

TEST_F(MappedSteamPc, MakesFoldersWithTheirParents) {
    EXPECT_EQ(files.makeDirs(steam + QStringLiteral("\\config\\a\\b")), QString());
    EXPECT_TRUE(QFileInfo(local(QStringLiteral("Program Files (x86)/Steam/config/a/b"))).isDir());
    EXPECT_EQ(files.makeDirs(steam + QStringLiteral("\\config")), QString());  // already there
    // A plain file stands where a parent folder is needed, so the folder below it cannot be made
    // and the call must say so.
    ASSERT_TRUE(test::writeBytes(local(QStringLiteral("file")), "x"));
    EXPECT_NE(files.makeDirs(QStringLiteral("C:\\file\\sub")), QString());
}

TEST_F(MappedSteamPc, DeletesFilesAndWholeFolders) {
    const QString cache = QStringLiteral("C:\\Users\\Player\\AppData\\Local\\Steam\\htmlcache");
    ASSERT_TRUE(test::writeBytes(
        local(QStringLiteral("Users/Player/AppData/Local/Steam/htmlcache/a/b/c.bin")), "c"));
    ASSERT_TRUE(test::writeBytes(
        local(QStringLiteral("Users/Player/AppData/Local/Steam/htmlcache/d.bin")), "d"));
    // A neighbour of the folder to be deleted, which has to survive the first removal. It is then
    // deleted by itself, to show that removeAll takes a single file as well, in any case.
    ASSERT_TRUE(
        test::writeBytes(local(QStringLiteral("Users/Player/AppData/Local/Steam/local.vdf")), "l"));
    EXPECT_EQ(files.removeAll(cache), QString());
    EXPECT_FALSE(files.exists(cache));
    EXPECT_TRUE(
        files.exists(QStringLiteral("C:\\Users\\Player\\AppData\\Local\\Steam\\local.vdf")));
    EXPECT_EQ(
        files.removeAll(QStringLiteral("C:\\USERS\\player\\AppData\\Local\\Steam\\LOCAL.VDF")),
        QString());
    EXPECT_FALSE(
        QFileInfo::exists(local(QStringLiteral("Users/Player/AppData/Local/Steam/local.vdf"))));
    // Nothing there: no error.
    EXPECT_EQ(files.removeAll(cache), QString());
}

TEST_F(MappedSteamPc, DeletingALinkedFolderLeavesWhatItPointsTo) {
    // The web cache made a link to the games, and a link to them inside it.
    const QString cache = QStringLiteral("C:\\Users\\Player\\AppData\\Local\\Steam\\htmlcache");
    const QString games = outside(QStringLiteral("Games"));
    ASSERT_TRUE(test::writeBytes(games + QStringLiteral("/Quill/game.exe"), "MZ"));
    // Only the parent is made, because the link itself has to take the name htmlcache.
    ASSERT_TRUE(QDir().mkpath(local(QStringLiteral("Users/Player/AppData/Local/Steam"))));
    ASSERT_TRUE(
        QFile::link(games, local(QStringLiteral("Users/Player/AppData/Local/Steam/htmlcache"))));
    EXPECT_EQ(files.removeAll(cache), QString());
    // isSymLink asks about the link and not its target, which still exists and must.
    EXPECT_FALSE(
        QFileInfo(local(QStringLiteral("Users/Player/AppData/Local/Steam/htmlcache"))).isSymLink());
    EXPECT_EQ(test::readBytes(games + QStringLiteral("/Quill/game.exe")), QByteArray("MZ"));

    // The first removal freed the name, so this write makes htmlcache a real folder. The link now
    // lies one level down, where the removal meets it among the folder's entries instead of at the
    // path it was given.
    ASSERT_TRUE(test::writeBytes(
        local(QStringLiteral("Users/Player/AppData/Local/Steam/htmlcache/index")), "i"));
    ASSERT_TRUE(QFile::link(
        games, local(QStringLiteral("Users/Player/AppData/Local/Steam/htmlcache/games"))));
    EXPECT_EQ(files.removeAll(cache), QString());
    EXPECT_FALSE(files.exists(cache));
    EXPECT_EQ(test::readBytes(games + QStringLiteral("/Quill/game.exe")), QByteArray("MZ"));
}

TEST(LocalTreeRemoval, ThroughAListerTellsTheFirstFailureWithItsPath) {
    test::FakeFolderLister lister;
    lister.addFile(L"C:\\Steam\\htmlcache\\Cache\\data_0");
    lister.addFile(L"C:\\Steam\\htmlcache\\index");
    // Only this one path is refused. The code set here comes back as the number in the expected
    // message.
    lister.refuse[L"C:\\Steam\\htmlcache\\index"] = test::FakeFolderLister::kDenied;
    EXPECT_EQ(removeLocalTree(QStringLiteral("C:\\Steam\\htmlcache"), lister),
              QStringLiteral("cannot delete C:\\Steam\\htmlcache\\index (system error 5)"));
    // The failure does not undo or prevent the removal of the sibling folder with its file. Once
    // nothing is refused, a second call finishes what is left.
    EXPECT_FALSE(lister.has(L"C:\\Steam\\htmlcache\\Cache"));
    lister.refuse.clear();
    EXPECT_EQ(removeLocalTree(QStringLiteral("C:\\Steam\\htmlcache"), lister), QString());
    EXPECT_FALSE(lister.has(L"C:\\Steam\\htmlcache"));
}

TEST_F(MappedSteamPc, RenamesOverAnExistingFile) {
    const QString config = steam + QStringLiteral("\\config\\config.vdf");
    ASSERT_EQ(files.writeFile(config, "old"), QString());
    ASSERT_EQ(files.writeFile(config + QStringLiteral(".new"), "new"), QString());
    EXPECT_EQ(files.rename(config + QStringLiteral(".new"), config), QString());
    EXPECT_EQ(files.readAll(config), QByteArray("new"));
    EXPECT_FALSE(files.exists(config + QStringLiteral(".new")));
    // A rename whose source is missing must fail before it touches the target; the old content is
    // read again to prove that.
    EXPECT_NE(files.rename(steam + QStringLiteral("\\missing"), config), QString());
    EXPECT_EQ(files.readAll(config), QByteArray("new"));
}

TEST_F(MappedSteamPc, NoPathReachesOutsideTheMapping) {
    // The paths with ".." climb further than they descend. In "C:\a\.\..\..\outside", "a" goes one
    // down, "." stays, the first ".." is back at the root and the second would leave the drive.
    // "C:\Steam\.." ends exactly at the root, which counts as the drive itself.
    const QString escapes[] = {
        QStringLiteral("C:\\..\\outside\\keep.txt"),
        QStringLiteral("C:\\Program Files (x86)\\..\\..\\outside\\keep.txt"),
        QStringLiteral("C:/Steam/../../outside/keep.txt"),
        QStringLiteral("C:\\a\\.\\..\\..\\outside\\keep.txt"),
        root.path() + QStringLiteral("/outside/keep.txt"),  // an absolute local path
        QStringLiteral("\\\\server\\share\\keep.txt"),
        QStringLiteral("\\outside\\keep.txt"),
        QStringLiteral("outside\\keep.txt"),
        QStringLiteral("C:outside\\keep.txt"),  // relative to the drive's current folder
        QStringLiteral("D:\\keep.txt"),         // a drive that is not mapped
        QStringLiteral("C:\\"),                 // the drive itself
        QStringLiteral("C:\\Steam\\.."),
        QString(),
    };
    for (const QString& path : escapes) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_NE(files.writeFile(path, "bad"), QString());
        EXPECT_NE(files.removeAll(path), QString());
        // Each path is tried as the source and then as the target. The other side is a good path
        // within the drive, and config exists, so the refusal has to come from the bad path.
        EXPECT_NE(files.rename(path, steam + QStringLiteral("\\x")), QString());
        EXPECT_NE(files.rename(steam + QStringLiteral("\\config"), path), QString());
    }
    // These names do not exist yet, so a folder made by mistake would appear in the listings
    // below.
    for (const QString& path : {QStringLiteral("C:\\..\\outside\\made"),
                                root.path() + QStringLiteral("/made"), QStringLiteral("D:\\made")})
        EXPECT_NE(files.makeDirs(path), QString()) << path.toStdString();
    // An error text alone does not prove that nothing happened, so the disk is checked too: the
    // content outside, the names outside, the names beside the drive, and config, which the
    // renames tried to move away.
    EXPECT_EQ(test::readBytes(outside(QStringLiteral("keep.txt"))), QByteArray("keep"));
    EXPECT_EQ(QDir(root.path() + QStringLiteral("/outside"))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("keep.txt")});
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("C"), QStringLiteral("outside")}));
    EXPECT_TRUE(QFileInfo(local(QStringLiteral("Program Files (x86)/Steam/config"))).isDir());
    // ".." that stays inside the drive is an ordinary path.
    EXPECT_EQ(files.writeFile(steam + QStringLiteral("\\config\\..\\inside.txt"), "in"), QString());
    EXPECT_EQ(test::readBytes(local(QStringLiteral("Program Files (x86)/Steam/inside.txt"))),
              QByteArray("in"));
}

TEST(PcFilesWrites, WithoutAMappingNothingOnThisSystemIsChanged) {
    QTemporaryDir root;
    const PcFiles files;
    // The test could write this path itself, so a refusal comes from PcFiles and not from the
    // disk.
    const QString target = root.path() + QStringLiteral("/file");
    EXPECT_NE(files.writeFile(target, "x"), QString());
    EXPECT_NE(files.writeFile(QStringLiteral("C:\\file"), "x"), QString());
    EXPECT_FALSE(QFileInfo::exists(target));
    // Where there are no drives, "C:" is an ordinary name relative to the current folder, and a
    // path passed on unchanged could have created it.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("C:")));
}

}  // namespace
}  // namespace quillarene
