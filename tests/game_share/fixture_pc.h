/*
 * Supplies a library scan with fixed input in place of the real machine's disks, registry and
 * scripts. Files come from folders mapped to drive letters, while command output is registered on
 * a FakeProcessRunner, either for an exact argument list or for a condition on the call.
 * PowerShell calls are told apart by a marker word in their decoded script. Icon scripts are
 * answered by a separate function, because their result is files written to a folder that the
 * caller names. The functions and the constant are inline, so several test sources can include the
 * header without clashing definitions.
 */
#pragma once

// The recorded PC the library tests scan: two Steam libraries on C: and D:, Epic manifests,
// reg dumps of the GOG, Ubisoft and uninstall keys, and the shortcut script's output.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "game_share/library/launch_item.h"
#include "game_share/library/local_library.h"
#include "game_share/library/powershell.h"
#include "game_share/pc_files.h"
#include "support/fake_process_runner.h"

namespace quillarene::test {

// The macro must expand to a string literal, since it is joined to the rest of the path at compile
// time.
inline QString fixtureDir() {
    return QStringLiteral(QUILLARENE_TEST_SOURCE_DIR "/game_share/fixtures");
}

// A file that cannot be opened yields empty bytes and no error, so a misspelled name looks like a
// command that printed nothing.
inline QByteArray fixtureBytes(const QString& relative) {
    QFile file(fixtureDir() + u'/' + relative);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

inline PcFiles fixturePcFiles() {
    PcFiles files;
    files.mapDrive(u'C', fixtureDir() + QStringLiteral("/pc/C"));
    files.mapDrive(u'D', fixtureDir() + QStringLiteral("/pc/D"));
    // The variables hold Windows paths on C:, the drive mapped above, and not folders of the
    // machine that runs the test.
    files.setEnvironment(QHash<QString, QString>{
        {QStringLiteral("ProgramData"), QStringLiteral("C:\\ProgramData")},
        {QStringLiteral("ProgramFiles(x86)"), QStringLiteral("C:\\Program Files (x86)")},
        {QStringLiteral("WINDIR"), QStringLiteral("C:\\Windows")},
    });
    return files;
}

inline const QString kFixtureTalkExe = QStringLiteral(
    "C:\\Users\\Player\\AppData\\Local\\Programs\\Quillarene Talk\\quillarene_talk.exe");

// The prefix accepts both powershell and powershell.exe. It is tested first, so the arguments of
// other programs such as reg are never decoded.
inline bool isScriptCall(const QString& program, const QStringList& args, const char* marker) {
    return program.startsWith(QLatin1String("powershell")) &&
           encodedScriptOf(args).contains(QLatin1String(marker));
}

// The icon jobs (file id, executable) of an icon script.
inline QList<std::pair<QString, QString>> iconJobsOf(const QString& script) {
    // Spaces and the order of id and exe must match the script's text exactly. Inside the quotes a
    // doubled quote counts as content, so 'O''Neil' is captured whole as O''Neil and does not end
    // at the first quote.
    static const QRegularExpression entry(
        QStringLiteral("@\\{ id = '((?:[^']|'')*)'; exe = '((?:[^']|'')*)' \\}"));
    QList<std::pair<QString, QString>> jobs;
    auto it = entry.globalMatch(script);
    while (it.hasNext()) {
        const auto m = it.next();
        const auto unquote = [](QString text) {
            // PowerShell also takes these curly quotes as single quotes, so they too are doubled
            // inside a literal. Each pair becomes one again: O''Neil turns into O'Neil.
            for (const char16_t q : {u'\'', u'\u2018', u'\u2019', u'\u201A', u'\u201B'})
                text.replace(QString(2, QChar(q)), QString(QChar(q)));
            return text;
        };
        jobs.append({unquote(m.captured(1)), unquote(m.captured(2))});
    }
    return jobs;
}

// Icon scripts "extract" every icon they are given: a PNG-sized file per job in localIconDir.
inline void answerIconScripts(FakeProcessRunner& runner, const QString& localIconDir) {
    runner.answerWhen(
        [](const QString& p, const QStringList& a) {
            return isScriptCall(p, a, "ExtractAssociatedIcon");
        },
        [localIconDir](const QString&, const QStringList& a) {
            QDir().mkpath(localIconDir);
            for (const auto& [id, exe] : iconJobsOf(encodedScriptOf(a))) {
                QFile png(localIconDir + u'/' + id + QStringLiteral(".png"));
                // The 256 bytes are filler and no real image: a test can check a file's presence,
                // name and size, but cannot decode it.
                if (png.open(QIODevice::WriteOnly)) png.write(QByteArray(256, 'p'));
            }
            return finishedWith({});
        });
}

// reg and PowerShell answers of the fixture PC.
inline void answerFixturePc(FakeProcessRunner& runner) {
    const QString reg = QStringLiteral("reg");
    runner.answer(
        reg,
        {QStringLiteral("query"), QStringLiteral("HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam"),
         QStringLiteral("/v"), QStringLiteral("InstallPath")},
        finishedWith(fixtureBytes(QStringLiteral("reg/steam_install_path.txt"))));
    // Answers a recursive query (/s) of one key with a recorded dump. The dump is read here, at
    // registration.
    const auto tree = [&](const QString& key, const char* file) {
        runner.answer(reg, {QStringLiteral("query"), key, QStringLiteral("/s")},
                      finishedWith(fixtureBytes(QString::fromLatin1(file))));
    };
    tree(reg_keys::kGog, "reg/gog_games.txt");
    tree(reg_keys::kUbisoft, "reg/ubisoft_installs.txt");
    // The dumps are tied to positions in kUninstall: machine-wide, its WOW6432Node view, then the
    // current user. Reordering that list would pair keys with the wrong dumps.
    tree(reg_keys::kUninstall.at(0), "reg/uninstall_hklm.txt");
    tree(reg_keys::kUninstall.at(1), "reg/uninstall_hklm_wow.txt");
    tree(reg_keys::kUninstall.at(2), "reg/uninstall_hkcu.txt");
    runner.answerWhen(
        [](const QString& p, const QStringList& a) { return isScriptCall(p, a, "WScript.Shell"); },
        [](const QString&, const QStringList&) {
            // Unlike the reg dumps, this file is read each time the script is answered.
            return finishedWith(fixtureBytes(QStringLiteral("powershell/shortcuts.json")));
        });
    // Starts with a backslash so that a hive name can be put directly in front of it.
    const QString talkKey = QStringLiteral(
        "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
        "{B4C1A7E2-3F58-4D9A-8E6B-7A2D5C9F1E30}_is1");
    // The per-user key fails with exit code 1 while the machine-wide one below holds 1.4.2, so the
    // version is found only by a lookup that also asks HKLM.
    runner.answer(reg,
                  {QStringLiteral("query"), QStringLiteral("HKCU") + talkKey, QStringLiteral("/v"),
                   QStringLiteral("DisplayVersion")},
                  finishedWith("ERROR: The system was unable to find the specified registry key "
                               "or value.\r\n",
                               1));
    runner.answer(reg,
                  {QStringLiteral("query"), QStringLiteral("HKLM") + talkKey, QStringLiteral("/v"),
                   QStringLiteral("DisplayVersion")},
                  finishedWith("\r\nHKEY_LOCAL_MACHINE" + talkKey.toUtf8() +
                               "\r\n    DisplayVersion    REG_SZ    1.4.2\r\n\r\n"));
}

// The cafe's manager applications on the fixture PC.
inline QList<QJsonObject> fixtureManagerApps() {
    // The first entry has blanks around its name and mixed case in its path, so it equals a tidier
    // spelling only after trimming and ignoring case. The second has a web address where a path
    // would be, and no id or admin flag.
    return {
        QJsonObject{{"id", 7},
                    {"name", " VLC "},
                    {"exe", "c:\\program files\\videolan\\vlc\\VLC.EXE"},
                    {"admin", true}},
        QJsonObject{{"name", "Cafe Menu"},
                    {"exe", "https://menu.example.ir/"},
                    {"image", "/media/menu.png"}},
    };
}

// A game this PC copied from another one.
inline LaunchItem fixtureCopiedGame() {
    // The paths lie on E:, a drive fixturePcFiles does not map. Fields not set here keep their
    // defaults.
    LaunchItem item;
    item.id = QStringLiteral("copied:racer");
    item.name = QStringLiteral("Copied Racer");
    item.target = QStringLiteral("E:\\Copied\\Racer\\racer.exe");
    item.exePath = item.target;
    item.workDir = QStringLiteral("E:\\Copied\\Racer");
    item.installPath = item.workDir;
    item.kind = QStringLiteral("game");
    item.cat = QStringLiteral("game");
    return item;
}

}  // namespace quillarene::test
