/*
 * Checks how games and apps installed on a PC are found in Epic manifests, registry dumps and
 * shortcut output, how the findings are merged, and how icons are extracted for them. The parsing
 * functions are fed text and fixture bytes directly. LocalLibrary runs against a fake process
 * runner that answers the reg and PowerShell calls and records them, so a test sets the answers
 * first, starts the work, waits for the callback and then inspects both the result and the calls.
 * Icon tests also share a temporary folder, where files left by one call decide what the next call
 * still has to do.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "fixtures/persian_console_fixture.h"
#include "game_share/fixture_pc.h"
#include "game_share/library/local_library.h"
#include "support/wait.h"

using namespace quillarene;
using namespace quillarene::test;

namespace {

QStringList idsOf(const QList<LaunchItem>& items) {
    QStringList ids;
    for (const LaunchItem& i : items) ids << i.id;
    return ids;
}

QStringList namesOf(const QList<LaunchItem>& items) {
    QStringList names;
    for (const LaunchItem& i : items) names << i.name;
    return names;
}

// Without a target of its own the item starts its executable; with neither, the target stays
// empty.
LaunchItem make(QString id, QString name, QString kind, std::optional<QString> exe,
                QString target = {}) {
    LaunchItem i;
    i.id = std::move(id);
    i.name = std::move(name);
    i.kind = std::move(kind);
    i.exePath = exe;
    i.target = target.isEmpty() ? exe.value_or(QString()) : target;
    return i;
}

QList<LaunchItem> runItems(const std::function<void(LocalLibrary::ItemsDone)>& source) {
    // The optional tells "not finished yet" from "finished with no items". The callback writes to
    // this local by reference, so the source has to be done before the function returns.
    std::optional<QList<LaunchItem>> out;
    source([&](const QList<LaunchItem>& items) { out = items; });
    EXPECT_TRUE(waitUntil([&] { return out.has_value(); }, 2000));
    return out.value_or(QList<LaunchItem>{});
}

// The file an icon script saves one job's bitmap to, read from the script's own path
// expression as PowerShell would evaluate it: Combine of $out, the job's id and literals joined
// with +, variables looked up where the script assigns them.
QString iconSaveTarget(const QString& script, const QString& out, const QString& id) {
    // Gives the right-hand side of the first line that assigns the variable, or an empty string if
    // there is none. The name has to be escaped because its $ would otherwise mean the end of a
    // line.
    const auto assigned = [&](const QString& variable) -> QString {
        const QRegularExpression line(QStringLiteral("^\\s*") +
                                          QRegularExpression::escape(variable) +
                                          QStringLiteral(" = (.+)$"),
                                      QRegularExpression::MultilineOption);
        return line.match(script).captured(1);
    };
    // A std::function rather than a plain lambda, because the evaluation calls itself. With the id
    // local_app_s, the expression [System.IO.Path]::Combine($out, $it.id + '.png') gives the out
    // folder, a slash and local_app_s.png.
    std::function<QString(const QString&)> eval = [&](const QString& expression) -> QString {
        static const QRegularExpression combine(
            QStringLiteral(R"(^\[System\.IO\.Path\]::Combine\(\$out, (.+)\)$)"));
        const QString e = expression.trimmed();
        // Combine is handled before the split, since its argument may itself contain " + " and
        // would be torn apart.
        if (const auto m = combine.match(e); m.hasMatch()) return out + u'/' + eval(m.captured(1));
        QString value;
        for (const QString& term : e.split(QStringLiteral(" + "))) {
            const QString t = term.trimmed();
            // This test must come before the one for a leading $, which would look for an
            // assignment to $it.id and find none.
            if (t == QLatin1String("$it.id"))
                value += id;
            else if (t.size() >= 2 && t.startsWith(u'\'') && t.endsWith(u'\''))
                value += t.mid(1, t.size() - 2);
            else if (t.startsWith(u'$'))
                value += eval(assigned(t));
        }
        return value;
    };
    // The path expression is whatever stands between "Save(" and the PNG format argument, so the
    // script is free to save under a temporary name and the helper still follows it.
    static const QRegularExpression save(
        QStringLiteral(R"(\$bmp\.Save\((.+), \[System\.Drawing\.Imaging\.ImageFormat\]::Png\))"));
    const auto m = save.match(script);
    EXPECT_TRUE(m.hasMatch());
    return eval(m.captured(1));
}

}  // namespace

TEST(EpicItem, ManifestFieldsAndFilters) {
    auto fortnite =
        epicItem(fixtureBytes("pc/C/ProgramData/Epic/EpicGamesLauncher/Data/Manifests/"
                              "4FE75BBC5A674F4F9B356B5C90567DA5.item"));
    ASSERT_TRUE(fortnite);
    // The id uses the manifest's app name, while the launch URI joins three parts with encoded
    // colons (%3A): fn, the long hex id and Fortnite.
    EXPECT_EQ(fortnite->id, "local:epic:Fortnite");
    EXPECT_EQ(fortnite->target,
              "com.epicgames.launcher://apps/fn%3A4fe75bbc5a674f4f9b356b5c90567da5%3AFortnite"
              "?action=launch&silent=true");
    EXPECT_EQ(fortnite->exePath,
              "C:\\Program Files\\Epic Games\\Fortnite\\FortniteGame\\Binaries\\Win64\\"
              "FortniteClient-Win64-Shipping.exe");
    EXPECT_EQ(fortnite->installPath, "C:\\Program Files\\Epic Games\\Fortnite");
    EXPECT_EQ(fortnite->kind, "epic");
    EXPECT_EQ(fortnite->cat, "game");
    EXPECT_FALSE(fortnite->workDir);

    // An incomplete install is refused when the flag is the literal true; the text "true" does not
    // count. A MainGameAppName that differs from the item's own AppName refuses it too. A category
    // list holding just "applications" is refused, but an empty list or a value that is no list
    // does not filter. JSON that is an array or is cut off gives no item instead of an error.
    const struct {
        const char* json;
        bool taken;
    } rows[] = {
        {R"({"DisplayName":"A","AppName":"a"})", true},
        {R"({"DisplayName":" ","AppName":"a"})", false},
        {R"({"DisplayName":"A","AppName":""})", false},
        {R"({"DisplayName":"A","AppName":"a","bIsIncompleteInstall":true})", false},
        {R"({"DisplayName":"A","AppName":"a","bIsIncompleteInstall":"true"})", true},
        {R"({"DisplayName":"A","AppName":"a","MainGameAppName":"b"})", false},
        {R"({"DisplayName":"A","AppName":"a","AppCategories":["applications"]})", false},
        {R"({"DisplayName":"A","AppName":"a","AppCategories":[]})", true},
        {R"({"DisplayName":"A","AppName":"a","AppCategories":"games"})", true},
        {R"(["DisplayName"])", false},
        {R"({"DisplayName":"A",)", false},
    };
    for (const auto& row : rows) EXPECT_EQ(epicItem(row.json).has_value(), row.taken) << row.json;
}

TEST(EpicItem, LaunchUriEncodesEachPart) {
    // If either the namespace or the item id is empty, the URI falls back to the app name alone.
    EXPECT_EQ(epicLaunchUri("", "id", "Sugar"),
              "com.epicgames.launcher://apps/Sugar?action=launch&silent=true");
    EXPECT_EQ(epicLaunchUri("ns", "", "Sugar"),
              "com.epicgames.launcher://apps/Sugar?action=launch&silent=true");
    // The parts are encoded as UTF-8 bytes, so Ö becomes %C3%96. The colon inside x:y and the
    // colons joining the parts both end up as %3A.
    EXPECT_EQ(epicLaunchUri("a b/c", "x:y", QString::fromUtf8("Ö&?")),
              "com.epicgames.launcher://apps/a%20b%2Fc%3Ax%3Ay%3A%C3%96%26%3F"
              "?action=launch&silent=true");
    // These marks stay as they are, the same set that JavaScript's encodeURIComponent leaves
    // alone.
    EXPECT_EQ(epicLaunchUri("-_.!~*'()", "id", "n"),
              "com.epicgames.launcher://apps/-_.!~*'()%3Aid%3An?action=launch&silent=true");
}

TEST(LocalSources, GogUbisoftAndUninstallFromFixtureDumps) {
    const auto dump = [](const char* file) {
        return parseRegDump(QString::fromLocal8Bit(fixtureBytes(file)));
    };
    const auto gog = gogItemsFrom(dump("reg/gog_games.txt"));
    ASSERT_EQ(gog.size(), 2);
    EXPECT_EQ(gog[0].id, "local:gog:1207664663");
    EXPECT_EQ(gog[0].target, "D:\\GOG Games\\The Witcher 3 Wild Hunt GOTY\\bin\\x64\\witcher3.exe");
    EXPECT_EQ(gog[0].exePath, gog[0].target);
    EXPECT_EQ(gog[0].workDir, "D:\\GOG Games\\The Witcher 3 Wild Hunt GOTY\\bin\\x64");
    EXPECT_EQ(gog[1].id, "local:gog:1453375253");  // no game id value: the key's last segment
    EXPECT_EQ(gog[1].name, "Stardew Valley");
    EXPECT_EQ(gog[1].target, "D:\\GOG Games\\Stardew Valley\\Stardew Valley.exe");
    // The trailing backslash stays here, while the first game's folder has none, so a working
    // folder may come in either form.
    EXPECT_EQ(gog[1].workDir, "D:\\GOG Games\\Stardew Valley\\");

    const auto ubisoft = ubisoftItemsFrom(dump("reg/ubisoft_installs.txt"));
    ASSERT_EQ(ubisoft.size(), 2);
    EXPECT_EQ(ubisoft[0].id, "local:ubisoft:5266");
    EXPECT_EQ(ubisoft[0].name, "Far Cry 5");
    // The game starts through the launcher's URI. With no executable known, exePath stays unset,
    // and later merging cannot match the item by file.
    EXPECT_EQ(ubisoft[0].target, "uplay://launch/5266/0");
    EXPECT_FALSE(ubisoft[0].exePath);
    EXPECT_EQ(ubisoft[1].name, "Assassin's Creed Unity");

    // The three dumps are joined into one text, with a line break after each so that the last line
    // of one cannot run into the first line of the next.
    QString all;
    for (const char* f :
         {"reg/uninstall_hklm.txt", "reg/uninstall_hklm_wow.txt", "reg/uninstall_hkcu.txt"})
        all += QString::fromLocal8Bit(fixtureBytes(f)) + u'\n';
    const auto games = uninstallItemsFrom(parseRegDump(all));
    // These names are not in alphabetical order: sorting belongs to the merge, not to this parser.
    EXPECT_EQ(namesOf(games),
              (QStringList{"League of Legends", "Battlefield 2042", "Genshin Impact", "Among Us"}));
    // Uninstall records get their id from a hash of the executable's path.
    EXPECT_EQ(games[0].id,
              "local:game:" + fnv1aHex("C:\\Riot Games\\League of Legends\\LeagueClient.exe"));
    EXPECT_EQ(games[0].workDir, "C:\\Riot Games\\League of Legends");
    EXPECT_EQ(games[2].target, "D:\\Genshin Impact\\Genshin Impact Game\\GenshinImpact.exe");
    EXPECT_FALSE(games[2].workDir);
    EXPECT_EQ(games[3].kind, "game");
    EXPECT_EQ(games[3].cat, "game");
}

TEST(LocalSources, UninstallFilters) {
    // Tells whether a single uninstall record is taken as a game. A null publisher leaves the
    // value out of the record entirely, which is a different case from an empty one.
    const auto one = [](const QString& name, const QString& publisher, const QString& icon) {
        RegRecord r{"HKEY_LOCAL_MACHINE\\X\\k", {}};
        r.values.insert("DisplayName", name);
        if (!publisher.isNull()) r.values.insert("Publisher", publisher);
        r.values.insert("DisplayIcon", icon);
        return uninstallItemsFrom({r}).size() == 1;
    };
    EXPECT_TRUE(one("Game", "Valve", "C:\\G\\game.exe"));
    EXPECT_FALSE(one("Game", QString(), "C:\\G\\game.exe"));
    EXPECT_FALSE(one("Game", "Notepad++ Team", "C:\\G\\game.exe"));
    // From here each refused row spoils one thing: the display name, the file name, the extension,
    // and then the publisher.
    EXPECT_FALSE(one("Some Launcher", "Valve", "C:\\G\\game.exe"));
    EXPECT_FALSE(one("Game", "Valve", "C:\\G\\setup.exe"));
    EXPECT_FALSE(one("Game", "Valve", "C:\\G\\game.dll"));
    EXPECT_FALSE(one("Game", "Feast", "C:\\G\\game.exe"));  // "EA" only as a word
    EXPECT_TRUE(one("Game", "EA Swiss Sarl", "C:\\G\\game.exe"));

    // Quotes, outer spaces and a trailing icon index are removed, and the index may be negative.
    // What follows the comma must be a number; otherwise it is kept as part of the path.
    EXPECT_EQ(displayIconExecutable("\"C:\\G\\game.exe\",0"), "C:\\G\\game.exe");
    EXPECT_EQ(displayIconExecutable(" C:\\G\\game.exe,-101 "), "C:\\G\\game.exe");
    EXPECT_EQ(displayIconExecutable("C:\\G\\game.exe,abc"), "C:\\G\\game.exe,abc");
    EXPECT_EQ(displayIconExecutable("C:\\,0"), "C:\\,0");  // comma too early to be an index
}

TEST(LocalSources, ShortcutTargetRules) {
    const QString windir = "C:\\Windows";
    EXPECT_TRUE(isShortcutTarget("Chrome", "C:\\Program Files\\Google\\chrome.exe", windir));
    // Slashes and letter case are evened out before the path is compared with the Windows folder.
    EXPECT_FALSE(isShortcutTarget("Prompt", "c:/windows/system32/cmd2.exe", windir));
    EXPECT_FALSE(isShortcutTarget("Batch", "C:\\Tools\\run.bat", windir));
    // TaskMgr.exe is refused by its file name, even outside the Windows folder.
    EXPECT_FALSE(isShortcutTarget("Task", "D:\\Tools\\TaskMgr.exe", windir));
    EXPECT_FALSE(isShortcutTarget("Uninstall Game", "D:\\Game\\game.exe", windir));
    EXPECT_FALSE(isShortcutTarget("Game", "D:\\Game\\unins000.exe", windir));
    EXPECT_FALSE(isShortcutTarget("Game", "D:\\Game\\Updater.exe", windir));
    // Updater.exe is refused but UpdateChecker.exe is not, so beginning with "Update" is not
    // enough to drop a program.
    EXPECT_TRUE(isShortcutTarget("Game", "D:\\Game\\UpdateChecker.exe", windir));
    // The Persian name means "help file", so the name filter has to know more than English words.
    EXPECT_FALSE(isShortcutTarget(QString::fromUtf8("فایل راهنما"), "D:\\Game\\doc.exe", windir));
    EXPECT_FALSE(isShortcutTarget("Game", "  ", windir));
    // The match with C:\Windows must end at a folder boundary, or C:\WindowsApps would be taken
    // for a part of it.
    EXPECT_TRUE(isShortcutTarget("Windows Game", "C:\\WindowsApps\\game.exe", windir));

    // The word Games counts both as a whole folder name and at the end of one, as in Epic Games,
    // and with either kind of slash.
    EXPECT_TRUE(looksLikeGameDir("D:/Games/Hollow Knight/hk.exe"));
    EXPECT_TRUE(looksLikeGameDir("C:\\Program Files\\Epic Games\\x.exe"));
    EXPECT_FALSE(looksLikeGameDir("C:\\Program Files\\Google\\chrome.exe"));
}

TEST(LocalSources, ShortcutOutputShapes) {
    // The result tells two cases apart: blank output means that there are no shortcuts and gives
    // an empty list, while output that is not JSON gives no list at all, so a failure is not
    // mistaken for an empty desktop.
    EXPECT_EQ(shortcutItemsFrom("  \r\n", "C:\\Windows"), QList<LaunchItem>{});
    EXPECT_FALSE(shortcutItemsFrom("Get-ChildItem : error", "C:\\Windows"));
    EXPECT_EQ(shortcutItemsFrom("42", "C:\\Windows"), QList<LaunchItem>{});
    // PowerShell's ConvertTo-Json writes a lone object without an array around it, so this shape
    // has to be read as a list of one. The null arguments become an empty string, and the D:\Games
    // folder makes the category "game" while the kind stays "app".
    const auto single = shortcutItemsFrom(
        R"({"n":"Game","t":"D:\\Games\\G\\g.exe","a":null,"w":"D:\\Games\\G"})", "C:\\Windows");
    ASSERT_TRUE(single);
    ASSERT_EQ(single->size(), 1);
    EXPECT_EQ(single->first().id, "local:app:" + fnv1aHex("D:\\Games\\G\\g.exe"));
    EXPECT_EQ(single->first().cat, "game");
    EXPECT_EQ(single->first().kind, "app");
    EXPECT_EQ(single->first().workDir, "D:\\Games\\G");
    EXPECT_EQ(single->first().args, "");

    // The four entries share one target once letter case is ignored, so a single item may remain.
    // "Game" and "Gamf" both have four letters, and the earlier one is kept.
    const auto pair = shortcutItemsFrom(
        R"([{"n":"Game Launcher","t":"C:\\G\\g.exe"},{"n":"Game","t":"c:\\g\\G.EXE"},
            {"n":"Game 2","t":"C:\\G\\g.exe"},{"n":"Gamf","t":"C:\\G\\g.exe"}])",
        "C:\\Windows");
    ASSERT_TRUE(pair);
    ASSERT_EQ(pair->size(), 1);
    EXPECT_EQ(pair->first().name, "Game");  // shortest wins, the first on a tie
    EXPECT_EQ(pair->first().cat, "app");
}

TEST(LocalSources, MergeKeepsLaunchersOverShortcuts) {
    // The epic entry takes the place of the shortcut with the same executable, and the gog entry
    // that of local:game:d. For C:\c.exe the game entry wins over the app although it comes later.
    // The second local:gog:1 goes because its id repeats, whatever its executable. The two ubisoft
    // entries have no executable and do not clash with each other. What remains is sorted by name
    // without regard to case, so "A" comes before "b".
    const QList<LaunchItem> items = {
        make("local:epic:F", "Fortnite", "epic", "C:\\F\\f.exe", "com.epicgames.launcher://apps/F"),
        make("local:gog:1", "Witcher", "gog", "D:\\W\\w.exe"),
        make("local:app:a", "fortnite shortcut", "app", "c:\\f\\F.EXE"),
        make("local:app:b", "Chrome", "app", "C:\\c.exe"),
        make("local:game:c", "Chrome Game", "game", "C:\\C.exe"),
        make("local:game:d", "Witcher Again", "game", "d:\\w\\w.exe"),
        make("local:gog:1", "Duplicate id", "gog", "E:\\other.exe"),
        make("local:ubisoft:1", "b", "ubisoft", std::nullopt, "uplay://launch/1/0"),
        make("local:ubisoft:2", "A", "ubisoft", std::nullopt, "uplay://launch/2/0"),
    };
    const auto merged = mergeLocalItems(items);
    EXPECT_EQ(idsOf(merged), (QStringList{"local:ubisoft:2", "local:ubisoft:1", "local:game:c",
                                          "local:epic:F", "local:gog:1"}));
}

TEST(LocalSources, IconFileIds) {
    // The id becomes a file name, so the colons, the space and the curly apostrophe turn into one
    // underscore each, while dots and hyphens stay.
    EXPECT_EQ(iconFileId("local:epic:Fortnite"), "local_epic_Fortnite");
    EXPECT_EQ(iconFileId(QString::fromUtf8("m:Tom’s Game.v2-x")), "m_Tom_s_Game.v2-x");
}

// Gives each test a library over the fixture PC with its own empty icon folder. Members are built
// in the order they are declared, so icons and runner have to stand before library, whose
// constructor takes both.
class LocalLibraryTest : public ::testing::Test {
protected:
    LocalLibraryTest() : library(runner, fixturePcFiles(), icons.path()) {
        answerFixturePc(runner);
    }

    QTemporaryDir icons;
    FakeProcessRunner runner;
    LocalLibrary library;
};

TEST_F(LocalLibraryTest, ScanMergesSourcesInNameOrder) {
    const auto items = runItems([&](auto done) { library.scan(done); });
    EXPECT_EQ(
        namesOf(items),
        (QStringList{"Alan Wake 2", "Among Us", "Assassin's Creed Unity", "Battlefield 2042",
                     "Far Cry 5", "Fortnite", "Genshin Impact", "Google Chrome", "Hollow Knight",
                     "League of Legends", QString::fromUtf8("Rocket League®"), "Stardew Valley",
                     "The Witcher 3: Wild Hunt - Game of the Year Edition",
                     QString::fromUtf8("Tom’s Editor"), "VLC media player"}));
    // Sources ran one after another, each reg call with its 30 s limit.
    QStringList order;
    for (const auto& c : runner.calls()) {
        // For reg the arguments are "query", the key and "/s", so index 1 names the key that was
        // read.
        order << (c.program == "reg" ? c.arguments.at(1) : c.program);
        EXPECT_EQ(c.timeoutMs, c.program == "reg" ? 30000 : 60000);
    }
    // Five registry reads and one PowerShell run make up the scan; the Epic manifests are read as
    // files and start no process.
    EXPECT_EQ(order, (QStringList{reg_keys::kGog, reg_keys::kUbisoft, reg_keys::kUninstall[0],
                                  reg_keys::kUninstall[1], reg_keys::kUninstall[2], "powershell"}));
    const QString script = runner.powerShellScripts().value(0);
    // The encoding has to be set before the script prints anything, or names such as Tom’s Editor
    // could be damaged on their way through the console's code page.
    EXPECT_TRUE(script.startsWith("[Console]::OutputEncoding = [System.Text.Encoding]::UTF8\n"));
    EXPECT_TRUE(script.contains("$env:PUBLIC\\Desktop"));
    EXPECT_TRUE(script.contains("-Compress"));
}

TEST_F(LocalLibraryTest, OnAPersianWindowsAGameInAPersianFolderKeepsItsPath) {
    // reg writes the console's code page 720 there, not the ANSI 1256.
    FakeProcessRunner persian;
    persian.setPersianConsole(true);
    const QString folder = QString::fromStdU16String(std::u16string(fixtures::kPersianFolder));
    // The answer is encoded by the same fake console, so the folder name survives only if the
    // library decodes the bytes with the console's code page. The folder doubles as the game's
    // name, which checks both values at once.
    persian.answer(
        "reg", {"query", reg_keys::kGog, "/s"},
        finishedWith(persian.consoleBytes(
            "\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\GOG.com\\Games\\7\r\n"
            "    launchCommand    REG_SZ    D:\\" +
            folder + "\\game.exe\r\n    gameID    REG_SZ    7\r\n    gameName    REG_SZ    " +
            folder + "\r\n\r\n")));
    LocalLibrary pc(persian, fixturePcFiles(), icons.path());
    const auto items = runItems([&](auto done) { pc.gogItems(done); });
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].name, folder);
    EXPECT_EQ(items[0].exePath, "D:\\" + folder + "\\game.exe");
}

TEST_F(LocalLibraryTest, FailingSourcesDropOnlyTheirItems) {
    FakeProcessRunner failing;
    failing.answer("reg", {"query", reg_keys::kGog, "/s"}, timedOut());
    // The dump itself is complete and readable; the exit code 1 alone must make the library ignore
    // it.
    failing.answer("reg", {"query", reg_keys::kUbisoft, "/s"},
                   finishedWith(fixtureBytes("reg/ubisoft_installs.txt"), 1));
    failing.answerWhen([](const QString& p, const QStringList&) { return p == "powershell"; },
                       [](const QString&, const QStringList&) { return finishedWith("not json"); });
    LocalLibrary broken(failing, fixturePcFiles(), icons.path());
    const auto items = runItems([&](auto done) { broken.scan(done); });
    // The three names left come from the Epic manifests, which depend on no process.
    EXPECT_EQ(namesOf(items),
              (QStringList{"Alan Wake 2", "Fortnite", QString::fromUtf8("Rocket League®")}));
}

TEST_F(LocalLibraryTest, IconsAreExtractedAtMost160PerCall) {
    // The answer has to leave an icon file for each job, since the later calls count the icons
    // already on disk.
    answerIconScripts(runner, icons.path());
    QList<LaunchItem> items;
    for (int n = 0; n < 200; ++n) {
        // Long paths, so one script could not carry them all.
        const QString exe =
            QString("D:\\Games\\%1\\%2\\game%3.exe")
                .arg(QString(120, u'x'), QString::fromUtf8("Tom’s"), QString::number(n));
        // The number is padded to four digits, so item 7 has the id local:game:0007 and its icon
        // the name local_game_0007.png.
        items << make(QString("local:game:%1").arg(n, 4, 10, QChar('0')), "G", "game", exe);
    }
    // An item without an executable gives no icon job, which is why the totals below stop at 200
    // and not 201.
    items << make("steam:1", "No exe", "", std::nullopt, "steam://rungameid/1");

    std::optional<QHash<QString, QString>> first, second;
    library.extractIcons(items, [&](const auto& icons) { first = icons; });
    ASSERT_TRUE(waitUntil([&] { return first.has_value(); }, 2000));
    EXPECT_EQ(first->size(), 160);
    EXPECT_EQ(first->value("local:game:0000"), icons.path() + "/local_game_0000.png");
    // Numbers 0000 to 0159 make up the first 160, so 0160 is the first item left for the next
    // call.
    EXPECT_FALSE(first->contains("local:game:0160"));

    const QStringList firstScripts = runner.powerShellScripts();
    EXPECT_GT(firstScripts.size(), 1);
    // The counter runs on across the scripts, so comparing it with each id and file name shows
    // that no job is skipped, repeated or out of order where one script ends and the next begins.
    int jobs = 0;
    for (const auto& call : runner.calls()) {
        EXPECT_LE(windowsCommandLineLength(call.program, call.arguments), kWindowsCommandLineMax);
        const QString script = encodedScriptOf(call.arguments);
        EXPECT_TRUE(script.startsWith("Add-Type -AssemblyName System.Drawing"));
        for (const auto& [id, exe] : iconJobsOf(script)) {
            EXPECT_EQ(id, QString("local_game_%1").arg(jobs, 4, 10, QChar('0')));
            EXPECT_TRUE(exe.endsWith(QString("\\game%1.exe").arg(jobs)));
            EXPECT_TRUE(exe.contains(QString::fromUtf8("Tom’s")));
            ++jobs;
        }
    }
    EXPECT_EQ(jobs, 160);

    // Clearing the recorded calls makes the next count cover the second round alone: 200 icons
    // less the 160 on disk leaves 40 jobs, yet the result lists the full 200.
    runner.clearCalls();
    library.extractIcons(items, [&](const auto& icons) { second = icons; });
    ASSERT_TRUE(waitUntil([&] { return second.has_value(); }, 2000));
    EXPECT_EQ(second->size(), 200);
    int secondJobs = 0;
    for (const QString& script : runner.powerShellScripts())
        secondJobs += iconJobsOf(script).size();
    EXPECT_EQ(secondJobs, 40);

    // Everything on disk: no PowerShell at all.
    runner.clearCalls();
    std::optional<QHash<QString, QString>> third;
    library.extractIcons(items, [&](const auto& icons) { third = icons; });
    ASSERT_TRUE(waitUntil([&] { return third.has_value(); }, 2000));
    EXPECT_EQ(third->size(), 200);
    EXPECT_TRUE(runner.calls().isEmpty());
}

TEST_F(LocalLibraryTest, SmallOrFailedIconsDoNotCount) {
    // A file of 100 bytes under the icon's own name is too small to count, so it must not spare
    // the PowerShell run, and after the time-out it must not be returned either.
    QFile small(icons.path() + "/local_app_s.png");
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    small.write(QByteArray(100, 'x'));
    small.close();
    runner.answerWhen([](const QString& p, const QStringList&) { return p == "powershell"; },
                      [](const QString&, const QStringList&) { return timedOut(); });
    // From here on, icons means the result and hides the folder of the same name, so the file had
    // to be written before.
    std::optional<QHash<QString, QString>> icons;
    library.extractIcons({make("local:app:s", "S", "app", "C:\\s.exe")},
                         [&](const auto& found) { icons = found; });
    ASSERT_TRUE(waitUntil([&] { return icons.has_value(); }, 2000));
    EXPECT_TRUE(icons->isEmpty());
    EXPECT_EQ(runner.calls().size(), 1);
}

// PowerShell killed at its time-out in the middle of saving an icon leaves part of a PNG,
// large enough to pass for one: that is no icon, and the next call extracts it again.
TEST_F(LocalLibraryTest, AnIconCutOffWhileSavingIsNoIconAndIsExtractedAgain) {
    int runs = 0;
    runner.answerWhen(
        [](const QString& p, const QStringList& a) {
            return isScriptCall(p, a, "ExtractAssociatedIcon");
        },
        [&](const QString&, const QStringList& a) {
            ++runs;
            const QString script = encodedScriptOf(a);
            for (const auto& [id, exe] : iconJobsOf(script)) {
                // The partial file goes where the script itself would save. Were that the icon's
                // final name, its 180 bytes would be taken for a finished icon.
                QFile png(iconSaveTarget(script, icons.path(), id));
                if (png.open(QIODevice::WriteOnly)) png.write(QByteArray(180, 'p'));
            }
            return timedOut();
        });
    const QList<LaunchItem> items = {make("local:app:s", "S", "app", "C:\\s.exe")};
    // The first pass shows that the partial file is not returned, the second that it does not stop
    // a new attempt: runs has to rise to 2.
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call);
        std::optional<QHash<QString, QString>> found;
        library.extractIcons(items, [&](const auto& icons) { found = icons; });
        ASSERT_TRUE(waitUntil([&] { return found.has_value(); }, 2000));
        EXPECT_TRUE(found->isEmpty());
        EXPECT_EQ(runs, call);
    }
}

TEST(IconScripts, OneJobTooLongForWindowsIsLeftOut) {
    // The middle path has 3 + 20000 + 4 = 20007 characters and does not fit into a command line
    // even on its own. It is dropped, and the jobs on both sides of it still share one script.
    const QList<IconJob> jobs = {
        {"a", "C:\\a.exe"}, {"huge", "C:\\" + QString(20000, u'h') + ".exe"}, {"b", "C:\\b.exe"}};
    const QStringList scripts = iconScripts(jobs, "C:\\ProgramData\\Quillarene Agent\\icons");
    ASSERT_EQ(scripts.size(), 1);
    EXPECT_EQ(iconJobsOf(scripts[0]).size(), 2);
    EXPECT_TRUE(scripts[0].contains("$out = 'C:\\ProgramData\\Quillarene Agent\\icons'"));
    // With -LiteralPath, square brackets in a game's folder name are taken as they are and not as
    // wildcards.
    EXPECT_TRUE(scripts[0].contains("Test-Path -LiteralPath $it.exe"));
    EXPECT_TRUE(scripts[0].contains("[System.Drawing.Icon]::ExtractAssociatedIcon($it.exe)"));
}
