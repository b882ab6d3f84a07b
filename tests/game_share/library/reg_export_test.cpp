/*
 * Covers reading the registry through reg export, whose UTF-16 files keep letters that the console
 * listing of reg query loses. The first tests check the file format: bytes become text, text
 * becomes keys, and keys become the same records a listing gives. The later ones run LocalLibrary
 * and SteamLibrary on a fake PC, where a fake reg writes fixture bytes to the file named in its
 * arguments. They follow the order of calls: export first, the listing only if that fails, and no
 * file left in TEMP.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "fixtures/persian_names_fixture.h"
#include "game_share/fixture_pc.h"
#include "game_share/library/local_library.h"
#include "game_share/library/reg_export.h"
#include "game_share/library/reg_export_text.h"
#include "game_share/library/steam_library.h"
#include "support/code_page_720.h"
#include "support/wait.h"

using namespace quillarene;
using namespace quillarene::test;

namespace {

QString text16(std::u16string_view s) { return QString::fromStdU16String(std::u16string(s)); }

const QString kAccount = text16(fixtures::kPersianAccount);
const QString kFolder = text16(fixtures::kPersianGameFolder);
const QString kGameName = text16(fixtures::kPersianGameName);

// A file of reg export: UTF-16 little-endian after its mark.
std::string exportBytes(const QString& text) {
    std::string bytes = "\xFF\xFE";
    for (const QChar c : text) {
        // The low byte goes first, so U+067E is written as 7E 06.
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

std::vector<regexport::Key> parsed(const QString& text) {
    const auto file = regexport::fileText(exportBytes(text));
    // A fatal gtest assertion needs a function that returns void, so a refused file is recorded as
    // a failure here and the caller gets an empty list.
    EXPECT_TRUE(file);
    return file ? regexport::parse(*file) : std::vector<regexport::Key>{};
}

using Values = std::vector<std::pair<std::u16string, std::u16string>>;

// The PC's C: drive in a temporary folder, with the account's TEMP folder made.
struct ExportPc {
    ExportPc() {
        files.mapDrive(u'C', drive.path());
        files.mapDrive(u'D', fixtureDir() + QStringLiteral("/pc/D"));
        files.setEnvironment(QHash<QString, QString>{
            {QStringLiteral("TEMP"), temp},
            {QStringLiteral("ProgramFiles(x86)"), QStringLiteral("C:\\Program Files (x86)")},
        });
        files.makeDirs(temp);
        runner.setPersianConsole(true);
    }

    // reg export of key writes this fixture's bytes to the file it is given.
    void answerExport(const QString& key, const QString& fixture) {
        runner.answerWhen(
            [key](const QString& p, const QStringList& a) {
                return p == "reg" && a.value(0) == "export" && a.value(1) == key;
            },
            [this, fixture](const QString&, const QStringList& a) {
                // Noted for each answered export, so a test can check the chosen file names after
                // the files themselves are gone.
                exportedTo << a.value(2);
                files.writeFile(a.value(2), fixtureBytes(fixture));
                return finishedWith("The operation completed successfully.\r\n");
            });
    }

    // The files left in the TEMP folder.
    QStringList leftInTemp() const {
        return QDir(files.toLocal(temp)).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }

    QTemporaryDir drive;
    const QString temp = "C:\\Users\\" + kAccount + "\\AppData\\Local\\Temp";
    PcFiles files;
    FakeProcessRunner runner;
    QStringList exportedTo;
};

QList<LaunchItem> itemsOf(const std::function<void(LocalLibrary::ItemsDone)>& source) {
    // The optional tells an answer with no items from no answer within two seconds; the second is
    // recorded as a failure and then also gives an empty list.
    std::optional<QList<LaunchItem>> out;
    source([&](const QList<LaunchItem>& items) { out = items; });
    EXPECT_TRUE(waitUntil([&] { return out.has_value(); }, 2000));
    return out.value_or(QList<LaunchItem>{});
}

std::optional<QString> installPathOf(SteamLibrary& library) {
    // The outer optional says whether the callback ran, the inner one whether it brought a path.
    // With a single level, "no path found" would look like a callback still pending.
    std::optional<std::optional<QString>> out;
    library.registryInstallPath([&](std::optional<QString> path) { out = path; });
    EXPECT_TRUE(waitUntil([&] { return out.has_value(); }, 2000));
    return out.value_or(std::nullopt);
}

}  // namespace

// Only FF FE at the start is accepted: empty input, plain ASCII and the big-endian mark are
// refused. The mark alone is a valid file with empty text, which differs from a refusal.
TEST(RegExportFile, TextNeedsTheUtf16Mark) {
    EXPECT_FALSE(regexport::fileText(""));
    EXPECT_FALSE(regexport::fileText("Windows Registry Editor Version 5.00\r\n"));
    EXPECT_FALSE(regexport::fileText("\xFE\xFF\x00W"));
    // The length is given because the bytes hold a zero, where a plain C string would end. 57 00
    // is W and 7E 06 is U+067E.
    EXPECT_EQ(regexport::fileText(std::string("\xFF\xFE\x57\x00\x7E\x06", 6)), u"W\u067E");
    EXPECT_EQ(regexport::fileText("\xFF\xFE"), u"");
}

TEST(RegExportFile, ValuesReadAsTheListingPrintsThem) {
    // Each line is one shape of value. The hex bytes run from low to high, so
    // 00,00,00,00,01,00,00,00 is 0x100000000, and a backslash at the end of a hex line carries it
    // on to the next. The strings in hex(2) and hex(7) are UTF-16 bytes with closing zeros.
    const auto keys = parsed(
        "Windows Registry Editor Version 5.00\r\n"
        "\"orphan\"=\"before any key\"\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\A]\r\n"
        "@=\"default\"\r\n"
        "\"Path\"=\"C:\\\\Games\\\\\\\"Quoted\\\" " +
        kFolder +
        "\"\r\n"
        "\"Size\"=dword:0000001a\r\n"
        "\"Big\"=hex(b):00,00,00,00,01,00,00,00\r\n"
        "\"Small\"=hex(4):ff,00,00,00\r\n"
        "\"Icon\"=hex(2):43,00,3a,00,5c,00,\\\r\n"
        "  7e,06,00,00\r\n"
        "\"List\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
        "\"Blob\"=hex:0a,ff,00\r\n"
        "\"None\"=hex(0):\r\n"
        "\"Two lines\"=\"first\r\n"
        "second\"\r\n"
        "\"Broken\"=dword:xyz\r\n"
        "\"Unclosed\"=\"no end\r\n"
        "[HKEY_CURRENT_USER\\Software\\A\\" +
        kFolder +
        "]\r\n"
        "  \"Name\" = \"" +
        kGameName + "\"\r\n");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].path, u"HKEY_CURRENT_USER\\Software\\A");
    // The vector fixes the order as well as the content. @ becomes (Default), the two strings of
    // List are joined by a backslash and a 0 as in the listing, and None stays with empty data.
    // The orphan, the malformed dword and the unclosed string leave no entry, and the unclosed
    // string does not swallow the key after it.
    EXPECT_EQ(keys[0].values,
              (Values{{u"(Default)", u"default"},
                      {u"Path", u"C:\\Games\\\"Quoted\" " + kFolder.toStdU16String()},
                      {u"Size", u"0x1a"},
                      {u"Big", u"0x100000000"},
                      {u"Small", u"0xff"},
                      {u"Icon", u"C:\\\u067E"},
                      {u"List", u"a\\0b"},
                      {u"Blob", u"0AFF00"},
                      {u"None", u""},
                      {u"Two lines", u"first\r\nsecond"}}));
    EXPECT_EQ(keys[1].path, u"HKEY_CURRENT_USER\\Software\\A\\" + kFolder.toStdU16String());
    EXPECT_EQ(keys[1].values, (Values{{u"Name", kGameName.toStdU16String()}}));
    EXPECT_TRUE(parsed("").empty());
}

// Export and listing have to be interchangeable for the callers, so both forms of each stored key
// are read and compared record by record.
TEST(RegExportFile, RecordsMatchTheListingsOfTheSameKeys) {
    for (const char* name : {"gog_games", "ubisoft_installs", "uninstall_hklm",
                             "uninstall_hklm_wow", "uninstall_hkcu", "steam_install_path"}) {
        SCOPED_TRACE(name);
        const auto exported = RegExport::recordsOf(
            fixtureBytes(QStringLiteral("reg_export/%1.reg").arg(QLatin1String(name))));
        ASSERT_TRUE(exported);
        const QList<RegRecord> listed = parseRegDump(QString::fromLocal8Bit(
            fixtureBytes(QStringLiteral("reg/%1.txt").arg(QLatin1String(name)))));
        // Two empty lists would agree and prove nothing.
        ASSERT_FALSE(listed.isEmpty());
        ASSERT_EQ(exported->size(), listed.size());
        for (qsizetype i = 0; i < listed.size(); ++i) {
            EXPECT_EQ(exported->at(i).key, listed.at(i).key);
            EXPECT_EQ(exported->at(i).values, listed.at(i).values)
                << listed.at(i).key.toStdString();
        }
    }
    EXPECT_FALSE(RegExport::recordsOf("HKEY_CURRENT_USER\\Software\r\n"));
}

// Guards the premise of the Persian tests: if a name lacked one of these letters, they would pass
// without showing that it survives.
TEST(RegExportFile, TheFixtureNamesHoldEachLetterTheConsoleLoses) {
    for (const QString& name : {kAccount, kFolder, kGameName}) {
        const QByteArray console = toCodePage720(name);
        for (const char16_t letter : fixtures::kLettersCp720Lacks) {
            // The index found in the name is used on the encoded bytes too, which works because
            // the code page has one byte for each of these characters. The assertion below keeps a
            // missing letter's -1 from being used as an index.
            const qsizetype at = name.indexOf(QChar(letter));
            ASSERT_GE(at, 0) << name.toStdString();
            EXPECT_EQ(console.at(at), '?');
        }
    }
}

TEST(RegExportLibrary, PersianNamesAndFoldersKeepEveryLetter) {
    ExportPc pc;
    pc.answerExport(reg_keys::kGog, "reg_export/persian_gog.reg");
    pc.answerExport(reg_keys::kUbisoft, "reg_export/persian_ubisoft.reg");
    pc.answerExport(reg_keys::kUninstall.at(0), "reg_export/persian_uninstall.reg");
    // Takes the remaining keys, which are the second and third uninstall keys here: both verbs
    // exit with 1, so each of them is exported, then listed, then given up as absent.
    pc.runner.answerWhen(
        [](const QString& p, const QStringList& a) {
            return p == "reg" && (a.value(0) == "export" || a.value(0) == "query");
        },
        [](const QString&, const QStringList&) {
            return finishedWith(
                "ERROR: The system was unable to find the specified registry "
                "key or value.\r\n",
                1);
        });
    QTemporaryDir icons;
    LocalLibrary library(pc.runner, pc.files, icons.path());

    const auto gog = itemsOf([&](auto done) { library.gogItems(done); });
    ASSERT_EQ(gog.size(), 1);
    EXPECT_EQ(gog[0].name, kGameName);
    EXPECT_EQ(gog[0].exePath, "D:\\" + kFolder + "\\game.exe");
    // The working folder is not the folder of the program here, so it must have been read from the
    // registry and not derived from exePath.
    EXPECT_EQ(gog[0].workDir, "D:\\" + kFolder + "\\bin");

    const auto ubisoft = itemsOf([&](auto done) { library.ubisoftItems(done); });
    ASSERT_EQ(ubisoft.size(), 1);
    // The expected name is the folder's name, so a letter lost in the path would show up in the
    // title as well.
    EXPECT_EQ(ubisoft[0].name, kFolder);
    EXPECT_EQ(ubisoft[0].target, "uplay://launch/4100/0");

    const auto uninstall = itemsOf([&](auto done) { library.uninstallItems(done); });
    ASSERT_EQ(uninstall.size(), 2);
    EXPECT_EQ(uninstall[0].name, kGameName);
    EXPECT_EQ(uninstall[0].exePath, "D:\\" + kFolder + "\\game.exe");
    EXPECT_EQ(uninstall[0].workDir, "D:\\" + kFolder);
    EXPECT_EQ(uninstall[1].name, kGameName + " 2");
    EXPECT_EQ(uninstall[1].exePath, "D:\\" + kFolder + " 2\\game2.exe");

    // Every key went through reg export into the TEMP folder, 30 s each, and no file is left
    // behind; only the keys the export did not find were listed.
    QStringList keys;
    QStringList listed;
    for (const auto& c : pc.runner.calls()) {
        EXPECT_EQ(c.program, "reg");
        EXPECT_EQ(c.timeoutMs, 30000);
        if (c.arguments.value(0) == "query") {
            listed << c.arguments.value(1);
            continue;
        }
        EXPECT_EQ(c.arguments.value(0), "export");
        // The four are export, the key, the file and /y, which lets reg overwrite an existing file
        // without asking; a question would leave it waiting for input.
        EXPECT_EQ(c.arguments.size(), 4);
        EXPECT_EQ(c.arguments.value(3), "/y");
        keys << c.arguments.value(1);
    }
    EXPECT_EQ(keys, (QStringList{reg_keys::kGog, reg_keys::kUbisoft, reg_keys::kUninstall[0],
                                 reg_keys::kUninstall[1], reg_keys::kUninstall[2]}));
    EXPECT_EQ(listed, (QStringList{reg_keys::kUninstall[1], reg_keys::kUninstall[2]}));
    // Three and not five, because only the answered exports note their file.
    ASSERT_EQ(pc.exportedTo.size(), 3);
    for (const QString& file : pc.exportedTo) {
        EXPECT_TRUE(file.startsWith(pc.temp + "\\quillarene-reg-")) << file.toStdString();
        EXPECT_TRUE(file.endsWith(".reg"));
    }
    // A set drops repeats, so its size shows that no two exports shared a file name.
    EXPECT_EQ(QSet<QString>(pc.exportedTo.begin(), pc.exportedTo.end()).size(), 3);
    EXPECT_TRUE(pc.leftInTemp().isEmpty()) << pc.leftInTemp().join(' ').toStdString();
}

TEST(RegExportLibrary, TheConsoleListingLosesTheLettersTheExportKeeps) {
    // The same key as reg query prints it on a Persian Windows: what a PC without a TEMP
    // folder reads.
    FakeProcessRunner console;
    console.setPersianConsole(true);
    console.answer("reg", {"query", reg_keys::kGog, "/s"},
                   finishedWith(console.consoleBytes(
                       "\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\GOG.com\\Games\\1207700001"
                       "\r\n    gameName    REG_SZ    " +
                       kGameName + "\r\n    path    REG_SZ    D:\\" + kFolder +
                       "\r\n    exe    REG_SZ    game.exe\r\n\r\n")));
    QTemporaryDir icons;
    LocalLibrary listed(console, fixturePcFiles(), icons.path());
    const auto items = itemsOf([&](auto done) { listed.gogItems(done); });
    ASSERT_EQ(items.size(), 1);
    EXPECT_NE(items[0].name, kGameName);
    // The console puts a question mark in place of a letter it lacks, so the name still arrives
    // but is damaged.
    EXPECT_TRUE(items[0].name.contains(u'?'));
    ASSERT_EQ(console.calls().size(), 1);
    // Without a TEMP folder there is no place for the file, so export is not even tried and the
    // listing is the only call.
    EXPECT_EQ(console.calls()[0].arguments.value(0), "query");
}

// reg export fails for reasons of its own besides the key (a full drive, a TEMP folder that
// is gone or names a file), in the PC's display language: every failure is listed, and only
// the listing tells that a key is not there.
TEST(RegExportLibrary, EveryFailedExportIsListedAndOnlyTheListingTellsNoSuchKey) {
    // One way for the export to fail. setUp changes the PC beforehand and may be empty; exportRun
    // stands for reg and gets the PC so that it can write to its files.
    struct Row {
        const char* name;
        std::function<void(ExportPc&)> setUp;
        std::function<ProcessResult(ExportPc&, const QStringList&)> exportRun;
    };
    // reg as it runs: the key's bytes go to the file it is given, or it exits 1.
    const auto writes = [](ExportPc& pc, const QStringList& a) {
        // writeFile returns an empty value on success, so a non-empty one means that the file
        // could not be made.
        if (!pc.files.writeFile(a.value(2), fixtureBytes("reg_export/persian_gog.reg")).isEmpty())
            return finishedWith("ERROR: Access is denied.\r\n", 1);
        return finishedWith("The operation completed successfully.\r\n");
    };
    const std::vector<Row> rows = {
        {"access denied",
         {},
         [](ExportPc&, const QStringList&) { return finishedWith("ERROR: Access denied\r\n", 1); }},
        {"TEMP names a file",
         [](ExportPc& pc) {
             // The folder gives way to a file of the same name, so a path below TEMP can no longer
             // be created.
             pc.files.removeAll(pc.temp);
             pc.files.writeFile(pc.temp, "left by a cleaner");
         },
         writes},
        {"TEMP on a drive not mounted",
         [](ExportPc& pc) {
             pc.files.setEnvironment(QHash<QString, QString>{{"TEMP", "R:\Temp"}});
         },
         writes},
        {"timed out", {}, [](ExportPc&, const QStringList&) { return timedOut(); }},
        {"not started", {}, [](ExportPc&, const QStringList&) { return notStarted(); }},
        {"not an export",
         {},
         [](ExportPc& pc, const QStringList& a) {
             // reg reports success here, yet the file has no UTF-16 mark: the exit code alone does
             // not make an export usable.
             pc.files.writeFile(a.value(2), "not an export");
             return finishedWith({});
         }},
    };
    QTemporaryDir icons;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each failure meets both kinds of listing, which shows that the failed export by itself
        // never decides whether the key exists.
        for (const bool listed : {true, false}) {
            SCOPED_TRACE(listed ? "the listing has the key" : "the listing has no such key");
            ExportPc pc;
            pc.runner.setPersianConsole(false);
            if (row.setUp) row.setUp(pc);
            pc.runner.answerWhen(
                [](const QString& p, const QStringList& a) {
                    return p == "reg" && a.value(0) == "export";
                },
                [&](const QString&, const QStringList& a) { return row.exportRun(pc, a); });
            pc.runner.answer("reg", {"query", reg_keys::kGog, "/s"},
                             listed ? finishedWith(fixtureBytes("reg/gog_games.txt"))
                                    : finishedWith("ERROR: The system was unable to find the "
                                                   "specified registry key or value.\r\n",
                                                   1));
            LocalLibrary library(pc.runner, pc.files, icons.path());
            const auto items = itemsOf([&](auto done) { library.gogItems(done); });
            // The dump holds four keys, of which two become items; without the key the result is
            // an empty list.
            EXPECT_EQ(items.size(), listed ? 2 : 0);
            QStringList verbs;
            for (const auto& c : pc.runner.calls()) verbs << c.arguments.value(0);
            // One export and one query in each case: a failure is not retried, and a timeout leads
            // to the listing like any other.
            EXPECT_EQ(verbs, (QStringList{"export", "query"}));
            // In the row where TEMP is a file there is no folder to look into, and value_or covers
            // a check that fails altogether.
            if (pc.files.isDir(pc.temp).value_or(false)) EXPECT_TRUE(pc.leftInTemp().isEmpty());
        }
    }
}

// Steam's library folder and the sign-out's Steam folder come from the same registry: a TEMP
// that names a file still finds them.
TEST(RegExportLibrary, SteamsFolderIsListedWhenTheExportCannotWriteItsFile) {
    ExportPc pc;
    pc.runner.setPersianConsole(false);
    pc.files.removeAll(pc.temp);
    pc.files.writeFile(pc.temp, "left by a cleaner");
    pc.runner.answerWhen(
        [](const QString& p, const QStringList& a) { return p == "reg" && a.value(0) == "export"; },
        [&pc](const QString&, const QStringList& a) {
            // TEMP is a file by now, so this write is expected to fail and reg to exit with 1, as
            // it would on a real PC.
            if (!pc.files.writeFile(a.value(2), "x").isEmpty())
                return finishedWith("ERROR: Access is denied.\r\n", 1);
            return finishedWith({});
        });
    pc.runner.answer("reg",
                     {"query", "HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam", "/v", "InstallPath"},
                     finishedWith(fixtureBytes("reg/steam_install_path.txt")));
    SteamLibrary library(pc.runner, pc.files, "https://cdn.test");
    EXPECT_EQ(installPathOf(library), "C:\\Program Files (x86)\\Steam");
    QStringList verbs;
    for (const auto& c : pc.runner.calls()) verbs << c.arguments.value(0);
    EXPECT_EQ(verbs, (QStringList{"export", "query"}));
}

TEST(RegExportLibrary, SteamsFolderKeepsEveryLetter) {
    ExportPc pc;
    pc.answerExport("HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam", "reg_export/persian_steam.reg");
    SteamLibrary library(pc.runner, pc.files, "https://cdn.test");
    EXPECT_EQ(installPathOf(library), "D:\\" + kFolder + "\\Steam");
    // A usable export ends the search, so no listing follows it.
    ASSERT_EQ(pc.runner.calls().size(), 1);
    EXPECT_EQ(pc.runner.calls()[0].arguments.value(0), "export");
    EXPECT_TRUE(pc.leftInTemp().isEmpty());

    // The same export of the fixture PC reads the folder its listing does.
    ExportPc plain;
    plain.answerExport("HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam",
                       "reg_export/steam_install_path.reg");
    SteamLibrary fixture(plain.runner, plain.files, "https://cdn.test");
    EXPECT_EQ(installPathOf(fixture), "C:\\Program Files (x86)\\Steam");
}
