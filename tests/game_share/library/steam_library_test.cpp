/*
 * Tests how Steam games are found, from the text parsers up to a full scan. Library roots come
 * from the registry, the default folder and the library file; the manifests under each root then
 * give the games, merged by app id. SteamLibrary answers through callbacks, so two helpers wait
 * for the result. The tests keep apart an empty result, which means no games, and a missing one,
 * which means the scan itself failed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "game_share/fixture_pc.h"
#include "game_share/library/steam_library.h"
#include "support/test_files.h"
#include "support/wait.h"

using namespace quillarene;
using namespace quillarene::test;

namespace {

const QString kSteamKey = "HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam";
// Used both to set up the fake answer and to check the call, so the two cannot drift apart.
const QStringList kInstallPathArgs = {"query", kSteamKey, "/v", "InstallPath"};

QStringList rootsOf(SteamLibrary& library) {
    std::optional<QStringList> roots;
    library.roots([&](const QStringList& r) { roots = r; });
    EXPECT_TRUE(waitUntil([&] { return roots.has_value(); }, 2000));
    return roots.value_or(QStringList{});
}

std::optional<QList<LaunchItem>> scanOf(SteamLibrary& library) {
    // A separate flag is needed because a null list is a valid answer, the failed scan, and could
    // not be told from a callback that has not run.
    bool done = false;
    std::optional<QList<LaunchItem>> items;
    library.scan([&](std::optional<QList<LaunchItem>> r) {
        items = std::move(r);
        done = true;
    });
    EXPECT_TRUE(waitUntil([&] { return done; }, 2000));
    return items;
}

}  // namespace

TEST(LibraryFolderPaths, UnescapesAndDropsEmptiesAndRepeats) {
    // In the raw string the backslashes are the file's own escapes: two stand for one, so the four
    // before server become the two of a network path. PATH shows that the key's case does not
    // matter, and pathx that the key must match in full.
    const QString vdf = R"("libraryfolders"
{
	"0" { "path"		"C:\\Program Files (x86)\\Steam" "label" "" }
	"1" { "PATH"	"D:\\Games \"SSD\"\\Lib" }
	"2" { "path"		"" }
	"3" { "path"		"C:\\Program Files (x86)\\Steam" }
	"4" { "pathx"		"E:\\no" }
	"5" { "path"		"\\\\server\\share\\steam" }
})";
    EXPECT_EQ(libraryFolderPaths(vdf),
              (QStringList{"C:\\Program Files (x86)\\Steam", "D:\\Games \"SSD\"\\Lib",
                           "\\\\server\\share\\steam"}));
    EXPECT_TRUE(libraryFolderPaths("not a vdf").isEmpty());
}

TEST(AcfAppIdName, ReadsIdAndEscapedNameAndSkipsTools) {
    // The name loses its outer blanks, and the key is found as Name too.
    EXPECT_EQ(acfAppIdName("\"AppState\" { \"appid\" \"570\" \"Name\" \"  Dota 2 \" }"),
              (AcfAppIdName{570, "Dota 2"}));
    EXPECT_EQ(acfAppIdName(R"("appid" "1" "name" "\"Q\" \\ B")"), (AcfAppIdName{1, "\"Q\" \\ B"}));
    // Each of these lacks one half of the pair: no id, no name, a blank name, or an id that is not
    // a number.
    EXPECT_FALSE(acfAppIdName(R"("name" "No id")"));
    EXPECT_FALSE(acfAppIdName(R"("appid" "12")"));
    EXPECT_FALSE(acfAppIdName(R"("appid" "12" "name" "   ")"));
    EXPECT_FALSE(acfAppIdName(R"("appid" "x12" "name" "A")"));
    // Proton Mail Demo is refused like Proton 8.0, so the word at the start of the name decides.
    // SteamVR has to match whole, as the longer name below is accepted.
    for (const char* tool : {"Steamworks Common Redistributables", "Proton 8.0", "Proton Mail Demo",
                             "Steam Linux Runtime 3.0 (sniper)", "Some Redistributable", "SteamVR"})
        EXPECT_FALSE(acfAppIdName(QString(R"("appid" "5" "name" "%1")").arg(tool))) << tool;
    EXPECT_TRUE(acfAppIdName(R"("appid" "5" "name" "SteamVR Home Extras")"));
    // These ids are refused whatever the name says; Game alone would pass.
    for (qint64 id : {228980, 1070560, 1391110, 1628350, 1493710, 2180100})
        EXPECT_FALSE(acfAppIdName(QString(R"("appid" "%1" "name" "Game")").arg(id))) << id;
}

TEST(AcfInstallInfo, NumbersAboveZeroAndTheInstallFolder) {
    EXPECT_EQ(
        acfInstallInfo(
            R"("installdir" " dota 2 beta " "buildid" "16538290" "SizeOnDisk" "41253015640")"),
        (AcfInstallInfo{16538290, "dota 2 beta", 41253015640}));
    // Zero counts as unknown and leaves the field unset, as if the line were absent.
    EXPECT_EQ(acfInstallInfo(R"("buildid" "0" "SizeOnDisk" "0")"), AcfInstallInfo{});
    // Twenty nines exceed the largest signed 64-bit number, about 9.2 * 10^18, so the size is
    // dropped instead of being wrapped or cut; a blank folder name is dropped as well.
    EXPECT_EQ(acfInstallInfo(R"("installdir" "  " "sizeondisk" "99999999999999999999")"),
              AcfInstallInfo{});
    EXPECT_EQ(acfInstallInfo(R"("InstallDir" "A \\ B")").installDir, "A \\ B");
}

TEST(SteamRoots, RegistryDefaultAndLibraryFile) {
    FakeProcessRunner runner;
    answerFixturePc(runner);
    SteamLibrary library(runner, fixturePcFiles(), "https://cdn.test");
    // The order matters, since a later root's manifest replaces an earlier one's. The Steam folder
    // is listed once even though more than one source can name it.
    EXPECT_EQ(rootsOf(library), (QStringList{"C:\\Program Files (x86)\\Steam", "D:\\SteamLibrary",
                                             "E:\\Old \"Backup\" Library"}));
    ASSERT_EQ(runner.calls().size(), 1);
    EXPECT_EQ(runner.calls()[0].arguments, kInstallPathArgs);
}

TEST(SteamRoots, WithoutRegistryOrFolders) {
    FakeProcessRunner runner;  // reg does not start
    SteamLibrary library(runner, fixturePcFiles(), "https://cdn.test");
    // The default folder alone still finds the library file.
    EXPECT_EQ(rootsOf(library).size(), 3);

    PcFiles empty = fixturePcFiles();
    // The default folder is built from this variable, so pointing it to a place that does not
    // exist takes away the last source of roots.
    empty.setEnvironment(QHash<QString, QString>{{"ProgramFiles(x86)", "Z:\\Nowhere"}});
    runner.answer(
        "reg", kInstallPathArgs,
        finishedWith("ERROR: The system was unable to find the specified registry key or value.",
                     1));
    SteamLibrary none(runner, empty, "https://cdn.test");
    EXPECT_TRUE(rootsOf(none).isEmpty());
    const auto items = scanOf(none);
    // Finding no roots is a successful scan with no games, not a failure.
    ASSERT_TRUE(items);
    EXPECT_TRUE(items->isEmpty());
}

TEST(SteamScan, FixtureLibrariesGiveEachGameOnce) {
    FakeProcessRunner runner;
    answerFixturePc(runner);
    SteamLibrary library(runner, fixturePcFiles(), "https://cdn.test");
    const auto items = scanOf(library);
    ASSERT_TRUE(items);
    QStringList ids;
    for (const LaunchItem& i : *items) ids << i.id;
    // Each id occurs once, at the place where it was first found, even if a later library holds
    // the game too.
    EXPECT_EQ(ids, (QStringList{"steam:1091500", "steam:1172470", "steam:730", "steam:570",
                                "steam:440", "steam:587620"}));

    const LaunchItem& dota = (*items)[3];
    EXPECT_EQ(dota.name, "Dota 2");
    EXPECT_EQ(dota.target, "steam://rungameid/570");
    EXPECT_EQ(dota.image, "https://cdn.test/steam/apps/570/library_600x900.jpg");
    EXPECT_EQ(dota.steamAppId, 570);
    EXPECT_EQ(dota.buildId, 16538290);
    EXPECT_EQ(dota.sizeOnDisk, 41253015640);
    EXPECT_EQ(dota.installPath, "C:\\Program Files (x86)\\Steam\\steamapps\\common\\dota 2 beta");
    EXPECT_TRUE(dota.kind.isEmpty());
    EXPECT_TRUE(dota.cat.isEmpty());
    EXPECT_FALSE(dota.runAsAdmin);

    // The second library's manifest replaces the first one's, in its place.
    const LaunchItem& cs = (*items)[2];
    EXPECT_EQ(cs.buildId, 16634251);
    EXPECT_EQ(cs.installPath,
              "D:\\SteamLibrary\\steamapps\\common\\Counter-Strike Global Offensive");

    const LaunchItem& tf2 = (*items)[4];
    EXPECT_EQ(tf2.name, "Team Fortress 2");
    // Without usable values in the manifest these stay unset, so a caller can tell unknown from
    // zero.
    EXPECT_FALSE(tf2.buildId);
    EXPECT_FALSE(tf2.sizeOnDisk);
    EXPECT_FALSE(tf2.installPath);

    EXPECT_EQ((*items)[0].name, "\"Quoted\" Game \\ Backslash");
    EXPECT_EQ((*items)[0].installPath,
              "C:\\Program Files (x86)\\Steam\\steamapps\\common\\Quoted \\ Game");
    EXPECT_EQ((*items)[5].name, QString::fromUtf8("Ōkami HD"));
}

TEST(SteamScan, SameLibraryInAnotherLetterCaseIsScannedTwiceGamesOnce) {
    FakeProcessRunner runner;
    runner.answer("reg", kInstallPathArgs,
                  finishedWith("\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Valve\\Steam\r\n"
                               "    InstallPath    REG_SZ    c:\\program files (x86)\\steam\r\n"));
    SteamLibrary library(runner, fixturePcFiles(), "https://cdn.test");
    // Paths are compared letter for letter, so both spellings of the Steam folder stay in the list
    // and its manifests are read twice.
    EXPECT_EQ(rootsOf(library),
              (QStringList{"c:\\program files (x86)\\steam", "C:\\Program Files (x86)\\Steam",
                           "D:\\SteamLibrary", "E:\\Old \"Backup\" Library"}));
    const auto items = scanOf(library);
    ASSERT_TRUE(items);
    // Merging by app id undoes the double read: six games, as with a single spelling.
    ASSERT_EQ(items->size(), 6);
    // The later root's manifest replaces the earlier one's.
    EXPECT_EQ((*items)[3].installPath,
              "C:\\Program Files (x86)\\Steam\\steamapps\\common\\dota 2 beta");
}

// A library that cannot even be checked (a card reader without its card, a locked volume, a
// junction that points at itself) is passed over; the other libraries' games are still listed.
TEST(SteamScan, ALibraryThatCannotBeCheckedIsSkipped) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString steam = dir.path() + "/C/Program Files (x86)/Steam";
    ASSERT_TRUE(writeBytes(steam + "/steamapps/libraryfolders.vdf",
                           R"("libraryfolders" { "0" { "path" "D:\\Loop" } })"));
    ASSERT_TRUE(writeBytes(steam + "/steamapps/appmanifest_570.acf",
                           R"("AppState" { "appid" "570" "name" "Dota 2" })"));
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/D/Loop"));
    const QString loop = dir.path() + "/D/Loop/steamapps";
    // The link is its own target, so resolving it never ends and the system reports an error,
    // which is neither a folder nor a plain absence.
    ASSERT_TRUE(QFile::link(loop, loop));

    PcFiles files;
    files.mapDrive(u'C', dir.path() + "/C");
    files.mapDrive(u'D', dir.path() + "/D");
    files.setEnvironment(QHash<QString, QString>{{"ProgramFiles(x86)", "C:\\Program Files (x86)"}});
    // Makes sure the loop gives the undecided answer; a plain false would let the test pass
    // without reaching the case it is about.
    ASSERT_EQ(files.isDir("D:\\Loop\\steamapps"), std::nullopt);  // the check itself fails

    FakeProcessRunner runner;  // no registry value: the default folder and its library file
    SteamLibrary library(runner, files, "https://cdn.test");
    const auto items = scanOf(library);
    ASSERT_TRUE(items);
    // Only the game on C: is left: the failed root adds nothing and does not spoil the result of
    // the others.
    ASSERT_EQ(items->size(), 1);
    EXPECT_EQ(items->first().id, "steam:570");

    // Nothing could be checked at all: the scan fails, so the caller keeps the list it has.
    EXPECT_FALSE(library.scanRoots({"D:\\Loop"}));
}
