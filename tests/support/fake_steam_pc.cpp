/*
 * Simulates a Windows PC with Steam by installing rules on the fake process runner. Calls to reg,
 * tasklist, taskkill and steam.exe are answered from shared state: one registry map, the
 * steamRunning flag and the test's failure switches. What one command changes, the next one sees,
 * so a shutdown shows in tasklist and a reg add in a later query. Tests set the scene with
 * installSteam(), giveTempFolder() and signIn(), then let driveUntil() move events and fake time
 * along.
 */
#include "support/fake_steam_pc.h"

#include <QCoreApplication>
#include <QDir>

#include "support/fake_clock.h"

namespace quillarene::test {
namespace {

QString regKey(const QString& key, const QString& name) {
    // Windows ignores case in registry names, so both parts are lowered. The NUL keeps them apart
    // and lets export split them again.
    return key.toLower() + QChar(0) + name.toLower();
}

// A value as reg export writes it.
QString exportLine(const QString& name, const QString& type, const QString& value) {
    QString quotedName = name;
    // Backslashes are doubled first; the other way round, the backslash added before a quote would
    // be doubled too, and a"b would come out as a\\"b instead of a\"b.
    quotedName.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    // Numbers are stored as reg query prints them and exported as eight hex digits: 0x1a2b3c
    // becomes dword:001a2b3c.
    if (type == QLatin1String("REG_DWORD"))
        return QStringLiteral("\"%1\"=dword:%2\r\n")
            .arg(quotedName)
            .arg(value.toUInt(nullptr, 16), 8, 16, QLatin1Char('0'));
    QString data = value;
    data.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return QStringLiteral("\"%1\"=\"%2\"\r\n").arg(quotedName, data);
}

QString longRoot(QString key) {
    // Expects a lower-cased key. Dropping four letters keeps the backslash: hkcu\software becomes
    // HKEY_CURRENT_USER\software.
    if (key.startsWith(QLatin1String("hkcu\\")))
        return QStringLiteral("HKEY_CURRENT_USER") + key.mid(4);
    if (key.startsWith(QLatin1String("hklm\\")))
        return QStringLiteral("HKEY_LOCAL_MACHINE") + key.mid(4);
    return key;
}

}  // namespace

qint64 driveUntil(FakeClock& clock, const std::function<bool()>& predicate, qint64 maxMs) {
    qint64 moved = 0;
    for (;;) {
        // Several passes, because one zero-timer answer may start a run whose own answer is queued
        // behind it.
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        clock.advance(0);
        if (predicate()) return moved;
        // The predicate gets its last look before giving up. Time moves in whole steps, so a maxMs
        // of 250 ends at 300.
        if (moved >= maxMs) return -1;
        clock.advance(100);
        moved += 100;
    }
}

FakeSteamPc::FakeSteamPc() {
    QDir(root.path()).mkpath(QStringLiteral("C"));
    files.mapDrive(u'C', root.path() + QStringLiteral("/C"));
    // TEMP is left out until giveTempFolder() adds it.
    files.setEnvironment(QHash<QString, QString>{
        {"LOCALAPPDATA", kLocalAppData}, {"USERNAME", "Player"}, {"WINDIR", "C:\\Windows"}});
    runner.answerWhen(
        [](const QString& p, const QStringList&) { return p == QLatin1String("reg"); },
        [this](const QString&, const QStringList& a) -> ProcessResult {
            // Arguments are read by position: the key at 1 and the value name at 3, after the
            // switch.
            if (a.size() >= 4 && a.at(0) == QLatin1String("query")) {
                const auto it = registry_.find(regKey(a.at(1), a.at(3)));
                if (it == registry_.end())
                    return finishedWith(
                        "ERROR: The system was unable to find the specified "
                        "registry key or value.\r\n",
                        1);
                return finishedWith(runner.consoleBytes(
                    QStringLiteral("\r\nHKEY_CURRENT_USER\\%1\r\n    %2    %3    %4\r\n\r\n")
                        .arg(a.at(1).mid(5), a.at(3), it->first, it->second)));
            }
            if (a.size() >= 3 && a.at(0) == QLatin1String("export")) {
                const QString key = a.at(1).toLower();
                QMap<QString, QString> keys;  // key -> its value lines
                for (auto it = registry_.cbegin(); it != registry_.cend(); ++it) {
                    const QString itemKey = it.key().section(QChar(0), 0, 0);
                    // The added backslash keeps siblings out: exporting a key that ends in \steam
                    // takes \steam\activeprocess but not \steamapps.
                    if (itemKey != key && !itemKey.startsWith(key + u'\\')) continue;
                    keys[itemKey] +=
                        exportLine(it.key().section(QChar(0), 1), it->first, it->second);
                }
                if (keys.isEmpty())
                    return finishedWith(
                        "ERROR: The system was unable to find the specified "
                        "registry key or value.\r\n",
                        1);
                QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n");
                // A key with values only below it still gets its own section. The map is sorted,
                // so that section comes first.
                if (!keys.contains(key)) keys.insert(key, {});
                for (auto it = keys.cbegin(); it != keys.cend(); ++it)
                    text += u'[' + longRoot(it.key()) + QStringLiteral("]\r\n") + *it +
                            QStringLiteral("\r\n");
                // The file is UTF-16 with a little-endian byte order mark, two bytes to each code
                // unit, hence size() * 2.
                QByteArray bytes("\xFF\xFE");
                bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
                // Noted before the write, so a refused export is listed as well.
                exportedTo << a.at(2);
                if (!files.writeFile(a.at(2), bytes).isEmpty())
                    return finishedWith("ERROR: Access is denied.\r\n", 1);
                return finishedWith("The operation completed successfully.\r\n");
            }
            if (a.size() >= 8 && a.at(0) == QLatin1String("add")) {
                // Matched by value name alone, whatever the key, and before the registry changes.
                if (failingAdds.contains(a.at(3)))
                    return finishedWith("ERROR: Access is denied.", 1);
                registry_[regKey(a.at(1), a.at(3))] = {a.at(5), a.at(7)};
                return finishedWith("The operation completed successfully.\r\n");
            }
            if (a.size() >= 4 && a.at(0) == QLatin1String("delete")) {
                // Success is reported even when the value was not there.
                if (deleteLeavesValue)
                    return finishedWith("The operation completed successfully.\r\n");
                if (registry_.remove(regKey(a.at(1), a.at(3))) == 0)
                    return finishedWith(
                        "ERROR: The system was unable to find the specified "
                        "registry key or value.\r\n",
                        1);
                return finishedWith("The operation completed successfully.\r\n");
            }
            return finishedWith("ERROR: Invalid syntax.\r\n", 1);
        });
    // This rule comes before the /V one, so a tasklist call with both switches gets the filtered
    // answer. The filter itself is not read; steamRunning decides.
    runner.answerWhen(
        [](const QString& p, const QStringList& a) {
            return p == QLatin1String("tasklist") && a.contains(QLatin1String("/FI"));
        },
        [this](const QString&, const QStringList&) {
            // No match still exits with 0, so a caller has to tell the two cases apart by the
            // text.
            if (!steamRunning)
                return finishedWith(
                    "INFO: No tasks are running which match the specified criteria.\r\n");
            return finishedWith("\"steam.exe\",\"6120\",\"Console\",\"1\",\"48,212 K\"\r\n");
        });
    runner.answerWhen(
        [](const QString& p, const QStringList& a) {
            return p == QLatin1String("tasklist") && a.contains(QLatin1String("/V"));
        },
        [this](const QString&, const QStringList&) { return finishedWith(tasklistVerbose); });
    runner.answerWhen([this](const QString& p, const QStringList&) { return p == steamExe(); },
                      [this](const QString&, const QStringList& a) {
                          // Only -shutdown as the sole argument stops Steam, and it also clears
                          // ActiveUser. Any other start finishes with empty output and changes
                          // nothing.
                          if (a == QStringList{QStringLiteral("-shutdown")} && !ignoresShutdown) {
                              steamRunning = false;
                              registry_.remove(regKey(kActiveKey, QStringLiteral("ActiveUser")));
                          }
                          return finishedWith({});
                      });
    runner.answerWhen(
        [](const QString& p, const QStringList&) { return p == QLatin1String("taskkill"); },
        [this](const QString&, const QStringList& a) {
            // value(1) gives an empty string when the argument is absent. A refusal returns before
            // steamRunning can change.
            if (refusedPids.contains(a.value(1)))
                return finishedWith("ERROR: The process could not be terminated.\r\n", 128);
            // Steam stops only when killed by image name. Unlike -shutdown, this leaves ActiveUser
            // in the registry.
            if (a.contains(QLatin1String("steam.exe")) && !ignoresShutdown) steamRunning = false;
            return finishedWith("SUCCESS\r\n");
        });
}

void FakeSteamPc::installSteam() {
    put(steamExe(), "MZ");
    setReg(QStringLiteral("HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam"),
           QStringLiteral("InstallPath"), QStringLiteral("REG_SZ"), kSteamDir);
    // The same folder as kSteamDir, but in lower case with forward slashes, so code that compares
    // the two paths has to normalise them.
    setReg(kSteamKey, QStringLiteral("SteamPath"), QStringLiteral("REG_SZ"),
           QStringLiteral("c:/program files (x86)/steam"));
}

void FakeSteamPc::giveTempFolder() {
    files.setEnvironment(QHash<QString, QString>{{"LOCALAPPDATA", kLocalAppData},
                                                 {"TEMP", kTemp},
                                                 {"USERNAME", "Player"},
                                                 {"WINDIR", "C:\\Windows"}});
    files.makeDirs(kTemp);
}

void FakeSteamPc::giveTempThatIsAFile() {
    // The folder call sets the TEMP variable; its folder must then go before a file can take the
    // same path.
    giveTempFolder();
    files.removeAll(kTemp);
    put(kTemp, "left by a cleaner");
}

void FakeSteamPc::setReg(const QString& key, const QString& name, const QString& type,
                         const QString& value) {
    // Writes the map directly, so failingAdds does not apply and the runner records no call.
    registry_[regKey(key, name)] = {type, value};
}

std::optional<QString> FakeSteamPc::reg(const QString& key, const QString& name) const {
    const auto it = registry_.find(regKey(key, name));
    if (it == registry_.end()) return std::nullopt;
    return it->second;
}

void FakeSteamPc::put(const QString& pcPath, const QByteArray& bytes) {
    files.writeFile(pcPath, bytes);
}

// Touches only the flag and the registry, not the .vdf files. The ActiveUser number is the same
// for every account; the name goes into AutoLoginUser.
void FakeSteamPc::signIn(const QString& account) {
    steamRunning = true;
    setReg(kActiveKey, QStringLiteral("ActiveUser"), QStringLiteral("REG_DWORD"),
           QStringLiteral("0x1a2b3c"));
    setReg(kSteamKey, QStringLiteral("AutoLoginUser"), QStringLiteral("REG_SZ"), account);
    setReg(kSteamKey, QStringLiteral("RememberPassword"), QStringLiteral("REG_DWORD"),
           QStringLiteral("0x1"));
}

}  // namespace quillarene::test
