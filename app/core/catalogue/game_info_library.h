#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "core/catalogue/game_info.h"
#include "core/cloud/api.h"
#include "game_share/library/launch_item.h"

namespace quillarene {

class GameArtLibrary;
class Preferences;

// Matches the PC's launch list against the cloud's game catalogue and keeps the answers: the
// catalogue entries for the launcher's cards and the per-game details for the detail page.
// Both live in the preference store, so a restart shows them at once and the cloud is asked
// only when the launch list changed, the catalogue is 12 hours old, or a detail 72 hours.
class GameInfoLibrary : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kCatalogueKey = "agent.gameinfo.v1";
    static constexpr const char* kDetailsKey = "agent.gamedetail.v1";
    static constexpr qint64 kCatalogueMaxAgeMs = 12LL * 3600 * 1000;
    static constexpr qint64 kDetailMaxAgeMs = 72LL * 3600 * 1000;
    static constexpr int kMaxDetails = 40;
    static constexpr int kMaxRequestIds = 120;
    static constexpr int kMaxRequestNames = 120;
    static constexpr int kPrefetchEntries = 60;

    // Whether the detail came at all: a format failure of the cloud's answer is the one
    // failure a caller sees; a cloud refusal gives the cached detail or none.
    using DetailResult = ApiResult<std::optional<GameDetail>>;
    using DetailDone = std::function<void(const DetailResult&)>;
    using SyncDone = std::function<void(std::optional<ApiFormatError>)>;

    // Reads the cached catalogue at once.
    GameInfoLibrary(ApiClient& api, GameArtLibrary& art, Preferences& prefs,
                    Clock& clock = SystemClock::instance(), QObject* parent = nullptr);
    ~GameInfoLibrary() override;

    // The catalogue sync for the launch list. A call while one runs is kept (the newest
    // items win) and runs when the running one ends. done comes when this call's own work
    // ends (at once for a call that is kept or has nothing to ask).
    void sync(const QList<LaunchItem>& items, SyncDone done = {});
    bool syncing() const { return syncing_; }

    // By "s:" + Steam app id when known, else by "n:" + the trimmed, lower-cased name.
    std::optional<GameInfo> infoFor(const LaunchItem& item) const;
    std::optional<int> releaseYear(const LaunchItem& item) const;

    // The game's detail: none at once for an empty slug, the cached one at once while it is
    // younger than 72 hours, else one shared request per slug. done is dropped when context
    // goes before the answer.
    void detail(const GameInfo& info, QObject* context, DetailDone done);
    // The cached detail whatever its age; never asks the cloud.
    std::optional<GameDetail> cachedDetail(const QString& slug);
    bool isFetching(const QString& slug) const { return pending_.contains(slug); }

    QString signature() const { return signature_; }
    qint64 syncedAt() const { return syncedAt_; }
    int entryCount() const { return static_cast<int>(byKey_.size()); }

    // The launch list's request parts and signature.
    struct Request {
        QList<qint64> ids;  // ascending
        QStringList names;  // trimmed, at least 2 long, ascending code-unit order
        QString signature;  // ids "," joined, "|", names "|" joined, the names lower-cased
        bool isEmpty() const { return ids.isEmpty() && names.isEmpty(); }
    };
    static Request requestFor(const QList<LaunchItem>& items);

signals:
    // The catalogue changed.
    void changed();

private:
    struct Cached {
        qint64 at = 0;
        GameDetail detail;
    };
    struct Waiter {
        bool hasContext = false;
        QPointer<QObject> context;
        DetailDone done;
    };

    void loadCatalogue();
    void loadDetails();
    void reindex(const QList<GameInfo>& infos);
    void runSync(const Request& request, SyncDone done);
    void syncEnded();
    void fetchDetail(const QString& slug);
    void finishFetch(const QString& slug, const DetailResult& result);
    void storeDetails();
    void prefetchArt(const QList<GameInfo>& answer);
    std::optional<GameDetail> cachedOrNone(const QString& slug) const;
    qint64 nowMs() const;

    ApiClient& api_;
    Preferences& prefs_;
    GameArtLibrary& art_;
    Clock& clock_;
    QHash<QString, GameInfo> byKey_;
    QString signature_;
    qint64 syncedAt_ = 0;
    bool syncing_ = false;
    QHash<QString, Cached> details_;
    QHash<QString, std::vector<Waiter>> pending_;
    bool detailsLoaded_ = false;
    // The newest launch list asked for while a sync ran.
    std::optional<QList<LaunchItem>> queued_;
    SyncDone queuedDone_;
};

}  // namespace quillarene
