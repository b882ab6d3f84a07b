#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/platform/process_images.h"

namespace quillarene {

class Clock;
class ProcessRunner;

// One row of tasklist's verbose list.
struct ProcInfo {
    QString image;
    qint64 pid = 0;
    QString user;
    bool operator==(const ProcInfo&) const = default;
};

// The fields of one CSV line as tasklist writes them (doubled quotes inside quoted fields).
QStringList tasklistFields(const QString& line);
// The rows of "tasklist /V /FO CSV /NH"; lines that are not rows are skipped.
QList<ProcInfo> parseTasklist(const QString& output);

// Ends what the customer left running under the agent's Windows account at session end.
class SessionCleaner : public QObject {
    Q_OBJECT
public:
    static constexpr int kSteamExeMs = 30'000;
    static constexpr int kTasklistMs = 30'000;
    static constexpr int kTaskkillMs = 15'000;

    // The full path of steam.exe, or nothing when there is no Steam folder.
    using SteamExeLookup =
        std::function<void(QObject* context, std::function<void(std::optional<QString>)>)>;

    struct Deps {
        ProcessRunner& runner;
        Clock& clock;
        SteamExeLookup steamExe;
        const ProcessImagePaths& images;
        std::optional<QString> user;  // USERNAME
        QString windowsDir;           // %WINDIR%, a Windows path
        QString agentDir;             // the agent's own folder, a Windows path
        QStringList keep;
        qint64 graceMs = 3000;
        // Where it tells a process's owner, that owner is compared in place of tasklist's.
        const ProcessOwners* owners = nullptr;
    };
    explicit SessionCleaner(Deps deps, QObject* parent = nullptr);

    // done gets the number of processes ended, or nothing when the list could not be read.
    void clean(qint64 ownPid, QObject* context, std::function<void(std::optional<int>)> done);

    // The rows to end, in list order.
    QList<ProcInfo> choose(const QList<ProcInfo>& rows, qint64 ownPid) const;

    static const QStringList& protectedNames();

private:
    bool spared(const ProcInfo& row) const;
    void killFrom(QList<ProcInfo> rows, int index, int ended, QObject* context,
                  std::function<void(std::optional<int>)> done);

    Deps deps_;
    QString user_;
    QSet<QString> keep_;
};

}  // namespace quillarene
