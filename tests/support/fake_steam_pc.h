#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

#include "core/platform/data_protection.h"
#include "game_share/pc_files.h"
#include "support/fake_process_runner.h"

namespace quillarene::test {

class FakeClock;

// Runs the event loop and moves the fake clock on in 100 ms steps until predicate() holds or
// maxMs of fake time passed; gives the fake time moved, or -1 when the predicate never held.
qint64 driveUntil(FakeClock& clock, const std::function<bool()>& predicate, qint64 maxMs = 600'000);

// A Windows PC with Steam as the account guard and the cleaner see it: its C: drive in a
// temporary folder, a registry answered through "reg" like the real one, a Steam client that
// runs until asked to shut down, and tasklist's verbose list from a recorded output.
class FakeSteamPc {
public:
    static inline const QString kSteamDir = QStringLiteral("C:\\Program Files (x86)\\Steam");
    static inline const QString kLocalAppData = QStringLiteral("C:\\Users\\Player\\AppData\\Local");
    static inline const QString kTemp = QStringLiteral("C:\\Users\\Player\\AppData\\Local\\Temp");
    static inline const QString kSteamKey = QStringLiteral("HKCU\\Software\\Valve\\Steam");
    static inline const QString kActiveKey =
        QStringLiteral("HKCU\\Software\\Valve\\Steam\\ActiveProcess");

    FakeSteamPc();

    // Steam installed under kSteamDir, its folder named by the machine's install path.
    void installSteam();
    // The account gets a TEMP folder, so reg export can be asked: it writes the key and those
    // below it from the same registry, every letter kept.
    void giveTempFolder();
    // TEMP names a file (a cleaner tool's leftover): reg export cannot write its file there.
    void giveTempThatIsAFile();
    void setReg(const QString& key, const QString& name, const QString& type, const QString& value);
    std::optional<QString> reg(const QString& key, const QString& name) const;
    void put(const QString& pcPath, const QByteArray& bytes);
    std::optional<QString> text(const QString& pcPath) const { return files.readUtf8(pcPath); }
    bool exists(const QString& pcPath) const { return files.exists(pcPath); }
    // Steam runs and reports the given account signed in (as Steam itself would write it).
    void signIn(const QString& account);

    QString usersFile() const { return kSteamDir + QStringLiteral("\\config\\loginusers.vdf"); }
    QString configFile() const { return kSteamDir + QStringLiteral("\\config\\config.vdf"); }
    QString localFile() const { return kLocalAppData + QStringLiteral("\\Steam\\local.vdf"); }
    QString steamExe() const { return kSteamDir + QStringLiteral("\\steam.exe"); }

    QTemporaryDir root;
    PcFiles files;
    FakeProcessRunner runner;
    FakeProgramStarter starter;
    FakeDataProtection protection;
    bool steamRunning = false;
    // tasklist /V /FO CSV /NH answers with this.
    QByteArray tasklistVerbose;
    // Calls to reg add that fail (value name), to break a step.
    QStringList failingAdds;
    // reg delete answers success but leaves the value (a policy that restores it).
    bool deleteLeavesValue = false;
    // Steam goes on running whatever it is asked.
    bool ignoresShutdown = false;
    // taskkill refuses these process ids.
    QStringList refusedPids;
    // The files reg export was asked to write.
    QStringList exportedTo;

private:
    QMap<QString, std::pair<QString, QString>> registry_;  // key\0name -> (type, value)
};

}  // namespace quillarene::test
