#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "base/clock.h"
#include "base/process_runner.h"
#include "game_share/library/inventory.h"
#include "game_share/library/launch_item.h"
#include "game_share/library/launch_list.h"
#include "game_share/library/local_library.h"
#include "game_share/library/steam_library.h"
#include "game_share/pc_files.h"
#include "lan/models.h"

namespace quillarene {

// The scanned parts of the launch list, owned by the controller: the Steam items, the local
// items (with copied games and icons), the talk companion, the scan times and the inventory
// last reported. Every refresh swallows its failures and keeps the old lists.
class GameLibrary : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void()>;
    using CopiedGames = std::function<QList<LaunchItem>()>;
    using TalkLocator = std::function<std::optional<QString>()>;

    static constexpr qint64 kLocalRescanMs = 1'800'000;
    static constexpr qint64 kSteamStaleOnOnlineMs = 600'000;
    static constexpr int kRegTimeoutMs = 30'000;
    static inline const QString kTalkUninstallKey = QStringLiteral(
        "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
        "{B4C1A7E2-3F58-4D9A-8E6B-7A2D5C9F1E30}_is1");

    GameLibrary(ProcessRunner& runner, Clock& clock, PcFiles files, QString iconDir,
                ImageHosts hosts = {}, QObject* parent = nullptr);

    // The games copied from other PCs (as launch items) and the talk companion's executable
    // lookup; both are asked at each refresh.
    void setCopiedGames(CopiedGames copiedGames) { copiedGames_ = std::move(copiedGames); }
    void setTalkLocator(TalkLocator locator) { talkLocator_ = std::move(locator); }

    const QList<LaunchItem>& steamItems() const { return steamItems_; }
    const QList<LaunchItem>& localItems() const { return localItems_; }
    const std::optional<LaunchItem>& talkItem() const { return talkItem_; }
    const std::optional<QString>& talkVersion() const { return talkVersion_; }
    const std::optional<QDateTime>& lastSteamScan() const { return lastSteamScan_; }
    const std::optional<QDateTime>& lastLocalScan() const { return lastLocalScan_; }
    const ImageHosts& imageHosts() const { return hosts_; }

    // The launch list for the configuration's manager apps and Steam policy.
    QList<LaunchItem> launchItems(const QList<QJsonObject>& managerApps,
                                  const SteamPolicy& policy) const;
    QList<LaunchItem> launchItems(const LaunchPolicy& policy) const;
    // The policy's recent ids that are in the launch list.
    QList<LaunchItem> recentItems(const LaunchPolicy& policy) const;

    // Steam, then the talk companion, then the local scan unless it ran within 30 minutes.
    void refreshLaunchItems(Done done = {});
    void refreshSteamItems(Done done = {});
    void refreshLocalItems(Done done = {});
    void refreshTalkItem(Done done = {});
    // The talk companion's installed version from its uninstall entry (HKCU, then HKLM).
    void readTalkVersion(std::function<void(std::optional<QString>)> done);

    // Refresh moments that belong to the library.
    // The hub link came online: the inventory is sent again, and the lists are refreshed
    // when Steam was never scanned or not within 10 minutes.
    void onLinkOnline();
    // A customer session started.
    void onSessionStarted() { refreshLaunchItems(); }
    // A game copy succeeded: the local scan runs again to pick it up.
    void onCopySucceeded();
    // The talk companion was installed.
    void onTalkInstalled() { refreshTalkItem(); }

    bool steamScanStale() const;
    void forgetLocalScanTime() { localScanMs_.reset(); }
    void forgetInventorySignature() { inventory_.forget(); }

    SteamLibrary& steamLibrary() { return steam_; }
    LocalLibrary& localLibrary() { return local_; }

signals:
    void changed();
    // The PC's inventory changed: queue the "inventory" event with this data.
    void inventoryChanged(const QJsonObject& data);
    // A Steam scan succeeded: the game information sync may run on the new launch list.
    void steamItemsScanned();

private:
    void reportInventory();
    void readTalkVersionFrom(QStringList roots, std::function<void(std::optional<QString>)> done);

    ProcessRunner& runner_;
    Clock& clock_;
    ImageHosts hosts_;
    SteamLibrary steam_;
    LocalLibrary local_;
    CopiedGames copiedGames_;
    TalkLocator talkLocator_;

    QList<LaunchItem> steamItems_;
    QList<LaunchItem> localItems_;
    std::optional<LaunchItem> talkItem_;
    std::optional<QString> talkVersion_;
    std::optional<QDateTime> lastSteamScan_;
    std::optional<QDateTime> lastLocalScan_;
    std::optional<qint64> steamScanMs_;
    std::optional<qint64> localScanMs_;
    InventoryTracker inventory_;
};

}  // namespace quillarene
