#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "base/process_runner.h"
#include "game_share/library/launch_item.h"
#include "game_share/pc_files.h"

namespace quillarene {

struct AcfAppIdName {
    qint64 appId = 0;
    QString name;
    bool operator==(const AcfAppIdName&) const = default;
};

struct AcfInstallInfo {
    std::optional<qint64> buildId;
    std::optional<QString> installDir;
    std::optional<qint64> sizeOnDisk;
    bool operator==(const AcfInstallInfo&) const = default;
};

// The "path" values of a libraryfolders.vdf text, unescaped, without empties and repeats.
QStringList libraryFolderPaths(const QString& vdfText);
// A manifest's app id and name; nothing when either is missing or the app is a Steam tool.
std::optional<AcfAppIdName> acfAppIdName(const QString& acfText);
AcfInstallInfo acfInstallInfo(const QString& acfText);
bool isSteamToolName(const QString& name);
bool isSteamToolAppId(qint64 appId);
// A VDF/ACF quoted value with its escapes undone ("\\" then "\"").
QString vdfUnescape(QString value);

// The item that starts one installed Steam app.
LaunchItem steamItem(const QString& root, const AcfAppIdName& app, const AcfInstallInfo& info,
                     const QString& steamCdn);

// The installed Steam games, found from Steam's registry value, its default folder, its
// libraryfolders.vdf and the app manifests; no state between calls.
class SteamLibrary : public QObject {
    Q_OBJECT
public:
    using ItemsDone = std::function<void(std::optional<QList<LaunchItem>>)>;
    static constexpr int kRegTimeoutMs = 30'000;

    SteamLibrary(ProcessRunner& runner, PcFiles files, QString steamCdn, QObject* parent = nullptr);

    // Steam's install folder from the registry, or nothing.
    void registryInstallPath(std::function<void(std::optional<QString>)> done);
    // The library folders in order of first appearance, each text once.
    void roots(std::function<void(const QStringList&)> done);
    // The installed games sorted by lower-cased name. A library whose folder cannot be checked
    // is skipped; nothing when no library could be checked (the caller keeps its list).
    void scan(ItemsDone done);
    // The scan over known roots, without the registry.
    std::optional<QList<LaunchItem>> scanRoots(const QStringList& roots) const;

    const PcFiles& files() const { return files_; }

private:
    // reg query's answer: the folder in the console's code page.
    void registryInstallPathListed(std::function<void(std::optional<QString>)> done);
    QStringList rootsFrom(const std::optional<QString>& registryPath) const;

    ProcessRunner& runner_;
    PcFiles files_;
    QString steamCdn_;
};

}  // namespace quillarene
