#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

#include "base/clock.h"
#include "base/ordered_json.h"
#include "game_share/library/launch_list.h"
#include "lan/admin_auth.h"
#include "lan/models.h"

namespace quillarene {

inline constexpr int kDefaultHubPort = 47321;

// The data folder that holds every file of the agent; created when missing. Follows
// developerMode() on every call.
QString agentDataDir();
// A file of the data folder.
QString agentDataFile(const QString& name);

// 16 bytes from the secure random source as 32 lower-case hex digits.
QString newMachineId();

// The contents of "agent.json".
struct AgentConfig {
    QString machineId;
    QString name;
    std::optional<QString> hubHost;
    int hubPort = kDefaultHubPort;
    std::optional<QString> agentId;
    std::optional<QString> secretHex;
    std::optional<AdminConfig> admin;
    std::optional<QString> gamenetId;
    std::optional<QString> gamenetName;
    std::optional<QString> gamenetLogo;
    bool cleanOnLock = false;
    int failures = 0;
    std::optional<qint64> lockedUntilMs;
    QList<QJsonObject> apps;
    SteamPolicy steam;
    QStringList recent;
    std::optional<QString> perf;  // "auto", "full" or "lite"
    std::optional<QString> hotkey;
    std::optional<QString> onlyUser;

    AgentConfig(QString machineId, QString name)
        : machineId(std::move(machineId)), name(std::move(name)) {}

    // Paired: hub host, agent id and secret all present (empty texts count as present).
    bool isConfigured() const { return hubHost && agentId && secretHex; }
    LaunchPolicy launchPolicy() const { return {apps, steam, recent}; }

    // Fails (nothing, with the reason in *error) on a value of the wrong type.
    static std::optional<AgentConfig> fromJson(const QJsonObject& json, const QString& defaultName,
                                               QString* error = nullptr);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toJsonObject(); }
};

// Loads and saves "agent.json". Saves are atomic (a temporary file replaces the old one in
// one step) and run one after another; while one runs, the newest waiting state wins.
class ConfigStore : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(bool ok, const QString& error)>;

    explicit ConfigStore(QString filePath, Clock& clock = SystemClock::instance(),
                         QObject* parent = nullptr);

    const QString& filePath() const { return filePath_; }
    QString badFilePath() const { return filePath_ + QStringLiteral(".bad"); }

    // The whole file, or nothing when it cannot be opened or read.
    using ReadFile = std::function<std::optional<QByteArray>(const QString& path)>;
    using Pause = std::function<void(int ms)>;
    // How load reads the file and waits between tries; an empty function keeps the default
    // (QFile, a short sleep).
    void setFileAccess(ReadFile read, Pause pause);

    // Never fails: a missing or bad file gives a fresh configuration. A bad file is first
    // copied aside to "agent.json.bad" so a pairing is never silently lost. A file that stays
    // unreadable over kReadTries tries also gives a fresh configuration, but is held: its
    // content is unknown, so no save of this store writes over it.
    AgentConfig load();
    // Completes (done) once the file is in place or the save has failed. While the file is
    // held, fails without writing anything.
    void save(const AgentConfig& config, Done done = {});
    bool isSaving() const { return running_; }
    bool isHeld() const { return held_; }

    static constexpr int kMaxTries = 6;
    static constexpr int kRetryStepMs = 40;
    static constexpr int kReadTries = 5;
    static constexpr int kReadRetryStepMs = 25;

private:
    void startNext();
    void attempt(int tryNumber);
    void finish(bool ok, const QString& error);

    QString filePath_;
    Clock& clock_;
    ReadFile readFile_;
    Pause pause_;
    bool held_ = false;
    bool running_ = false;
    QByteArray current_;
    std::vector<Done> currentDone_;
    std::optional<QByteArray> pending_;
    std::vector<Done> pendingDone_;
};

}  // namespace quillarene
