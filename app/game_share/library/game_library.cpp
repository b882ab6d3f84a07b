/*
 * Caches what the Steam, local and talk scans find, and builds launch lists and inventory reports
 * from those caches. A full refresh is a chain of asynchronous steps, each started by the
 * completion callback of the one before. A step stores its result first, then reports the
 * inventory, then emits changed, so listeners read the new state. The callbacks hold the library
 * through a QPointer: if it is destroyed in the meantime, the chain stops and done is not called.
 */
#include "game_share/library/game_library.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSet>

namespace quillarene {

// Members are built in declaration order: hosts_ must stay before steam_, which reads its
// steamCdn, and steam_ before local_, which takes files by move.
GameLibrary::GameLibrary(ProcessRunner& runner, Clock& clock, PcFiles files, QString iconDir,
                         ImageHosts hosts, QObject* parent)
    : QObject(parent),
      runner_(runner),
      clock_(clock),
      hosts_(std::move(hosts)),
      steam_(runner, files, hosts_.steamCdn, this),
      local_(runner, std::move(files), std::move(iconDir), this) {}

QList<LaunchItem> GameLibrary::launchItems(const QList<QJsonObject>& managerApps,
                                           const SteamPolicy& policy) const {
    // Merged anew on each call from the cached scans, so a policy change shows without a scan.
    return buildLaunchList(managerApps, policy, steamItems_, talkItem_, localItems_);
}

QList<LaunchItem> GameLibrary::launchItems(const LaunchPolicy& policy) const {
    return launchItems(policy.apps, policy.steam);
}

QList<LaunchItem> GameLibrary::recentItems(const LaunchPolicy& policy) const {
    // The qualified name is needed: inside the class, the member of the same name hides the free
    // function.
    return quillarene::recentItems(launchItems(policy), policy.recent);
}

bool GameLibrary::steamScanStale() const {
    // steamScanMs_ is set only by a scan that gave a list, so after failures alone this stays
    // true. A scan exactly 600,000 ms old is not yet stale.
    return !steamScanMs_ || clock_.monotonicMs() - *steamScanMs_ > kSteamStaleOnOnlineMs;
}

void GameLibrary::onLinkOnline() {
    inventory_.forget();
    if (steamScanStale()) refreshLaunchItems();
}

void GameLibrary::onCopySucceeded() {
    // Without this, a local scan from the last 30 minutes would count as fresh and
    // refreshLaunchItems would skip the one that finds the copy.
    forgetLocalScanTime();
    refreshLaunchItems();
}

void GameLibrary::reportInventory() {
    InventorySources sources{steamItems_, localItems_, talkItem_.has_value(), talkVersion_};
    if (auto data = inventory_.report(sources)) emit inventoryChanged(*data);
}

void GameLibrary::refreshLaunchItems(Done done) {
    QPointer<GameLibrary> self(this);
    refreshSteamItems([self, done = std::move(done)]() mutable {
        if (!self) return;
        self->refreshTalkItem([self, done = std::move(done)]() mutable {
            if (!self) return;
            // Checked only after the Steam and talk steps, so a local scan started while they ran
            // counts too. An age of exactly 1,800,000 ms is still fresh.
            const bool fresh = self->localScanMs_ &&
                               self->clock_.monotonicMs() - *self->localScanMs_ <= kLocalRescanMs;
            if (fresh) {
                if (done) done();
                return;
            }
            self->refreshLocalItems(std::move(done));
        });
    });
}

void GameLibrary::refreshSteamItems(Done done) {
    QPointer<GameLibrary> self(this);
    steam_.scan([self, done = std::move(done)](std::optional<QList<LaunchItem>> items) {
        if (!self) return;
        // No value means the scan failed: the old items and times stay, yet done still runs, so
        // the refresh goes on to the talk step. An empty list is a success and replaces the old
        // items.
        if (items) {
            self->lastSteamScan_ = self->clock_.now();
            // Ages are measured on the monotonic clock, which a change of the PC's date does not
            // disturb; the wall-clock time above is kept for callers.
            self->steamScanMs_ = self->clock_.monotonicMs();
            self->steamItems_ = std::move(*items);
            self->reportInventory();
            emit self->changed();
            emit self->steamItemsScanned();
        }
        if (done) done();
    });
}

void GameLibrary::refreshLocalItems(Done done) {
    // The time is taken first, so a failing scan is not retried at every refresh.
    lastLocalScan_ = clock_.now();
    localScanMs_ = clock_.monotonicMs();
    QPointer<GameLibrary> self(this);
    local_.scan([self, done = std::move(done)](const QList<LaunchItem>& scanned) mutable {
        if (!self) return;
        QList<LaunchItem> items = scanned;
        // The scan's own item wins over a copied game with the same id: scanned A with copied A
        // and B gives the scanned A, then the copied B.
        if (self->copiedGames_) {
            QSet<QString> ids;
            for (const LaunchItem& item : scanned) ids.insert(item.id);
            for (const LaunchItem& copied : self->copiedGames_())
                if (!ids.contains(copied.id)) items << copied;
        }
        // localItems_ is replaced only once the icons are in, so readers see the old list until
        // then, not one without icons.
        self->local_.extractIcons(
            items, [self, items, done = std::move(done)](const QHash<QString, QString>& icons) {
                if (!self) return;
                self->localItems_ = withIcons(items, icons);
                self->reportInventory();
                emit self->changed();
                if (done) done();
            });
    });
}

void GameLibrary::refreshTalkItem(Done done) {
    const std::optional<QString> exe = talkLocator_ ? talkLocator_() : std::nullopt;
    if (!exe) {
        // Reports and signals only when there was something to clear, so a PC without the
        // companion does not emit changed at each refresh.
        if (talkItem_ || talkVersion_) {
            talkItem_.reset();
            talkVersion_.reset();
            reportInventory();
            emit changed();
        }
        if (done) done();
        return;
    }
    const LaunchItem item = talkLaunchItem(*exe);
    QPointer<GameLibrary> self(this);
    local_.extractIcons(
        {item}, [self, item, done = std::move(done)](const QHash<QString, QString>& icons) mutable {
            if (!self) return;
            const LaunchItem withIcon = withIcons({item}, icons).constFirst();
            // The item waits for the version lookup so that both are stored together and one
            // inventory report covers them.
            self->readTalkVersion(
                [self, withIcon, done = std::move(done)](std::optional<QString> version) {
                    if (!self) return;
                    self->talkItem_ = withIcon;
                    self->talkVersion_ = std::move(version);
                    self->reportInventory();
                    emit self->changed();
                    if (done) done();
                });
        });
}

void GameLibrary::readTalkVersion(std::function<void(std::optional<QString>)> done) {
    readTalkVersionFrom({QStringLiteral("HKCU"), QStringLiteral("HKLM")}, std::move(done));
}

// Tries one registry root per call and calls itself with the rest; when none is left, the version
// is unknown.
void GameLibrary::readTalkVersionFrom(QStringList roots,
                                      std::function<void(std::optional<QString>)> done) {
    if (roots.isEmpty()) return done(std::nullopt);
    const QString root = roots.takeFirst();
    QPointer<GameLibrary> self(this);
    runner_.run(QStringLiteral("reg"),
                {QStringLiteral("query"), root + kTalkUninstallKey, QStringLiteral("/v"),
                 QStringLiteral("DisplayVersion")},
                kRegTimeoutMs, this,
                [self, &runner = runner_, roots = std::move(roots),
                 done = std::move(done)](const ProcessResult& r) mutable {
                    // Takes the leading digits and dots of the value: "1.4.2" is read whole,
                    // "2.0-beta" as "2.0".
                    static const QRegularExpression version(
                        QStringLiteral("DisplayVersion\\s+REG_SZ\\s+([0-9][0-9.]*)"));
                    // The output is decoded through the captured runner, not through the library,
                    // which may be gone by now; done then has to check for itself, as the one in
                    // refreshTalkItem does.
                    if (r.started && !r.timedOut) {
                        const auto m =
                            version.match(runner.text(r.output, OutputEncoding::ConsoleCodePage));
                        if (m.hasMatch()) return done(m.captured(1));
                    }
                    // Reached when reg did not start, timed out or printed no matching value; each
                    // case moves on to the next root.
                    if (self) self->readTalkVersionFrom(std::move(roots), std::move(done));
                });
}

}  // namespace quillarene
