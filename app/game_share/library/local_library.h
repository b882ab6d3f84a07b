#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "base/process_runner.h"
#include "game_share/library/launch_item.h"
#include "game_share/library/reg_dump.h"
#include "game_share/library/reg_export.h"
#include "game_share/pc_files.h"

namespace quillarene {

// The registry keys the local scan lists.
namespace reg_keys {
inline const QString kGog = QStringLiteral("HKLM\\SOFTWARE\\WOW6432Node\\GOG.com\\Games");
inline const QString kUbisoft =
    QStringLiteral("HKLM\\SOFTWARE\\WOW6432Node\\Ubisoft\\Launcher\\Installs");
inline const QStringList kUninstall = {
    QStringLiteral("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"),
    QStringLiteral("HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"),
    QStringLiteral("HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"),
};
}  // namespace reg_keys

// One Epic manifest (".item" file) as an item, or nothing for add-ons, incomplete installs,
// non-games and broken files.
std::optional<LaunchItem> epicItem(const QString& manifestText);
// Epic's launch URI for the manifest's catalogue parts.
QString epicLaunchUri(const QString& catalogNamespace, const QString& catalogItemId,
                      const QString& appName);

QList<LaunchItem> gogItemsFrom(const QList<RegRecord>& records);
QList<LaunchItem> ubisoftItemsFrom(const QList<RegRecord>& records);
QList<LaunchItem> uninstallItemsFrom(const QList<RegRecord>& records);
// The executable named by an uninstall entry's DisplayIcon ("C:\G\game.exe",0 gives
// C:\G\game.exe).
QString displayIconExecutable(const QString& displayIcon);
// Items of the shortcut script's output; nothing when the output is not JSON.
std::optional<QList<LaunchItem>> shortcutItemsFrom(const QString& output,
                                                   const QString& windowsDir);

bool isShortcutTarget(const QString& name, const QString& target, const QString& windowsDir);
bool looksLikeGameDir(const QString& path);

// Keeps the first item of each id, then one item per program (a launcher or uninstall item
// wins over a shortcut to the same executable), sorted by lower-cased name.
QList<LaunchItem> mergeLocalItems(const QList<LaunchItem>& items);
// Stable sort by lower-cased name in code-unit order.
void sortByName(QList<LaunchItem>& items);

// The item id as an icon file's base name.
QString iconFileId(const QString& id);

struct IconJob {
    QString fileId;  // iconFileId of the item
    QString exe;
};

QString shortcutScript();
// One icon script for jobs.
QString iconScript(const QList<IconJob>& jobs, const QString& iconDir);
// The jobs split over as few scripts as possible, each one's powershell command line within
// what Windows allows. A job too long for a script of its own is left out.
QStringList iconScripts(const QList<IconJob>& jobs, const QString& iconDir);

// The games and programs on the PC outside Steam: Epic, GOG, Ubisoft, the uninstall registry
// and the Start-menu and desktop shortcuts, with their program icons as PNG files.
class LocalLibrary : public QObject {
    Q_OBJECT
public:
    using ItemsDone = std::function<void(const QList<LaunchItem>&)>;
    using IconsDone = std::function<void(const QHash<QString, QString>&)>;
    using TextDone = std::function<void(const QString&)>;
    using ScriptDone = std::function<void(std::optional<QString>)>;

    static constexpr int kRegTimeoutMs = 30'000;
    static constexpr int kPowerShellTimeoutMs = 60'000;
    static constexpr int kMaxIconsPerCall = 160;
    static constexpr qint64 kMinIconBytes = 100;

    LocalLibrary(ProcessRunner& runner, PcFiles files, QString iconDir, QObject* parent = nullptr);

    const QString& iconDir() const { return iconDir_; }
    const PcFiles& files() const { return files_; }

    // All local items, merged and sorted. Never fails: a source that fails gives nothing.
    void scan(ItemsDone done);
    // Icon file paths by item id for the items whose icon exists; extracts at most
    // kMaxIconsPerCall missing icons per call.
    void extractIcons(const QList<LaunchItem>& items, IconsDone done);

    // "reg query key /s" as printed, or the empty text on any failure.
    void regQueryTree(const QString& key, TextDone done);
    // The key and its subkeys as records, every letter kept (reg export); the listing of
    // regQueryTree where no file can be exported; nothing on any failure.
    void regTree(const QString& key, std::function<void(const QList<RegRecord>&)> done);
    // What the script printed, or nothing when PowerShell did not start or timed out.
    void runPowerShell(const QString& script, ScriptDone done);

    // The source steps.
    QList<LaunchItem> epicItems() const;
    void gogItems(ItemsDone done);
    void ubisoftItems(ItemsDone done);
    void uninstallItems(ItemsDone done);
    // Nothing when the shortcut source failed.
    void shortcutItems(std::function<void(std::optional<QList<LaunchItem>>)> done);

    QString iconPathFor(const QString& id) const;

private:
    bool iconCounts(const QString& path) const;
    void runScripts(QStringList scripts, std::function<void()> done);
    void regTreeEach(QStringList keys, QList<RegRecord> records,
                     std::function<void(const QList<RegRecord>&)> done);

    ProcessRunner& runner_;
    PcFiles files_;
    QString iconDir_;
    RegExport export_;
};

}  // namespace quillarene
