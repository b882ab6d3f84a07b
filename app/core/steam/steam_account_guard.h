#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/steam/steam_link.h"
#include "core/steam/steam_sign_in_files.h"
#include "core/steam/steam_vault.h"
#include "game_share/pc_files.h"

namespace quillarene {

class Clock;
class DataProtection;
class ProcessRunner;
struct ProcessResult;
class ProgramStarter;

// The outcome of signing Steam out.
struct SteamWipeReport {
    bool skipped = false;
    QStringList errors;

    bool ok() const { return !skipped && errors.isEmpty(); }
    static SteamWipeReport skippedReport() { return SteamWipeReport{true, {}}; }
};

// The value of name in a "reg query" output: a line of the name (any case), its REG_ type and
// the value, trimmed; nothing when absent or empty.
std::optional<QString> regValueIn(const QString& output, const QString& name);
// A REG_DWORD as reg prints it ("0x1") or a decimal text; nothing when unreadable.
std::optional<qint64> regNumber(const QString& value);
// The persona name (else account name) of the users file's most recent user, else the last's.
std::optional<QString> mostRecentSteamUser(const QString& usersText);

// The agent's hand on the PC's Steam client: finds it, reads its registry values, starts,
// stops and signs it out, and captures and restores a remembered sign-in. Every program runs
// through the runner with a time-out; every callback is dropped once its context is gone.
class SteamAccountGuard : public QObject {
    Q_OBJECT
public:
    static constexpr int kRegMs = 30'000;
    static constexpr int kTasklistMs = 30'000;
    static constexpr int kTaskkillMs = 15'000;
    static constexpr int kSteamExeMs = 30'000;
    static constexpr int kStopChecks = 12;

    struct Deps {
        ProcessRunner& runner;
        ProgramStarter& starter;
        Clock& clock;
        PcFiles files;
        const DataProtection& protection;
        bool disabled = false;  // developer mode
        qint64 stepMs = 1000;
    };
    explicit SteamAccountGuard(Deps deps, QObject* parent = nullptr);

    using Text = std::function<void(std::optional<QString>)>;

    void regValue(const QString& key, const QString& name, QObject* context, Text done);
    // As regValue, for a value that can hold any letter (a folder): read from an export of the
    // key where one can be written.
    void regFolderValue(const QString& key, const QString& name, QObject* context, Text done);
    // The folder holding steam.exe: the machine's install path first, the user's SteamPath last.
    void steamDir(QObject* context, Text done);
    void isSteamRunning(QObject* context, std::function<void(bool)> done);
    std::optional<QString> localAppData() const;
    void stopSteam(QObject* context, std::function<void()> done);
    // Nothing on success, else the Persian reason.
    void openSteam(const QStringList& args, QObject* context, Text done);
    void wipe(QObject* context, std::function<void(SteamWipeReport)> done);
    bool deleteEntity(const QString& pcPath, QStringList& errors) const;
    void capture(QObject* context, std::function<void(std::optional<SteamSnapshot>)> done);
    void restore(const SteamSnapshot& snapshot, QObject* context, std::function<void(bool)> done);
    void status(QObject* context, std::function<void(SteamStatus)> done);

    bool disabled() const { return deps_.disabled; }
    const PcFiles& files() const { return deps_.files; }
    static QString steamExeIn(const QString& dir);

private:
    void run(const QString& program, const QStringList& args, int timeoutMs, QObject* context,
             std::function<void(const ProcessResult&)> done);
    void waitForStop(int checksLeft, QObject* context, std::function<void()> done);
    void steamDirFrom(int index, QObject* context, Text done);
    SteamSignInPlaces placesIn(const QString& steamDir) const;

    Deps deps_;
};

}  // namespace quillarene
