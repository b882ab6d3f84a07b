/*
 * Keeps the cloud's answers about the games in the launch list, in memory for lookups and in the
 * preferences for the next start. sync() reduces the list to a signature and asks the cloud only
 * when that differs or the last answer is too old; a good answer fills byKey_, is saved and is
 * announced with changed(). detail() answers from details_ while an entry is fresh, else gathers
 * the callers for a slug in pending_ behind one request. Saved details must be loaded before a
 * fetch, because saving writes the whole map back.
 */
#include "core/catalogue/game_info_library.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>
#include <set>

#include "base/json_read.h"
#include "base/preferences.h"
#include "core/catalogue/game_art_library.h"

namespace quillarene {
namespace {

// The prefixes keep the two kinds of key apart: a game called "570" becomes "n:570" and cannot
// meet app id 570, which is "s:570".
QString nameKey(const QString& name) { return QStringLiteral("n:") + name.trimmed().toLower(); }

QString steamKey(qint64 id) { return QStringLiteral("s:") + QString::number(id); }

// The preference as a JSON object; nothing when it is absent or not one.
std::optional<QJsonObject> readObject(const Preferences& prefs, const QString& key, bool& bad) {
    bad = false;
    if (!prefs.contains(key)) return std::nullopt;
    const QVariant raw = prefs.value(key);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(raw.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // Set only for text that does not parse. Valid JSON of another kind, such as an array,
        // gives nothing with bad left false.
        bad = error.error != QJsonParseError::NoError;
        return std::nullopt;
    }
    return doc.object();
}

}  // namespace

GameInfoLibrary::GameInfoLibrary(ApiClient& api, GameArtLibrary& art, Preferences& prefs,
                                 Clock& clock, QObject* parent)
    : QObject(parent), api_(api), prefs_(prefs), art_(art), clock_(clock) {
    loadCatalogue();
}

GameInfoLibrary::~GameInfoLibrary() = default;

qint64 GameInfoLibrary::nowMs() const { return clock_.now().toMSecsSinceEpoch(); }

void GameInfoLibrary::loadCatalogue() {
    bool bad = false;
    const auto root = readObject(prefs_, QString::fromLatin1(kCatalogueKey), bad);
    if (!root) {
        if (bad) {
            byKey_.clear();
            signature_.clear();
        }
        return;
    }
    const QJsonValue sig = root->value(QLatin1String("sig"));
    const QJsonValue at = root->value(QLatin1String("at"));
    if ((!sig.isString() && !sig.isNull() && !sig.isUndefined()) ||
        (!at.isDouble() && !at.isNull() && !at.isUndefined())) {
        byKey_.clear();
        signature_.clear();
        return;
    }
    signature_ = sig.toString();
    // Time 0 makes the age in sync() far larger than 12 hours on a present-day clock, so such a
    // catalogue is shown but asked for again.
    syncedAt_ = at.isDouble() ? jsonToInt64(at) : 0;
    QList<GameInfo> infos;
    const QJsonValue items = root->value(QLatin1String("items"));
    if (items.isArray())
        for (const QJsonValue& e : items.toArray())
            if (e.isObject()) infos << GameInfo::fromJson(e.toObject());
    reindex(infos);
}

void GameInfoLibrary::reindex(const QList<GameInfo>& infos) {
    byKey_.clear();
    for (const GameInfo& info : infos) {
        // An entry with a Steam id is stored under two keys, so entryCount() counts keys, not
        // games. When entries share a key, the later one replaces the earlier.
        if (info.steamAppId) byKey_.insert(steamKey(*info.steamAppId), info);
        byKey_.insert(nameKey(info.title), info);
    }
}

std::optional<GameInfo> GameInfoLibrary::infoFor(const LaunchItem& item) const {
    if (item.steamAppId) {
        const auto it = byKey_.constFind(steamKey(*item.steamAppId));
        if (it != byKey_.constEnd()) return *it;
    }
    // Also reached when the item has a Steam id the catalogue lacks.
    const auto it = byKey_.constFind(nameKey(item.name));
    if (it != byKey_.constEnd()) return *it;
    return std::nullopt;
}

std::optional<int> GameInfoLibrary::releaseYear(const LaunchItem& item) const {
    const auto info = infoFor(item);
    return info ? info->releaseYear() : std::nullopt;
}

GameInfoLibrary::Request GameInfoLibrary::requestFor(const QList<LaunchItem>& items) {
    // The sets drop duplicates and fix the order, so the same games listed in another order give
    // the same signature and cause no new request.
    std::set<qint64> ids;
    std::set<QString> names;  // QString orders by UTF-16 code units
    for (const LaunchItem& item : items) {
        if (item.steamAppId) ids.insert(*item.steamAppId);
        const QString name = item.name.trimmed();
        if (name.size() >= 2) names.insert(name);
    }
    Request r;
    QStringList idTexts;
    for (qint64 id : ids) {
        r.ids << id;
        idTexts << QString::number(id);
    }
    for (const QString& name : names) r.names << name;
    // Ids 20, 10, 20 with the names Portal and Doom give "10,20|doom|portal".
    r.signature = idTexts.join(u',') + u'|' + r.names.join(u'|').toLower();
    return r;
}

void GameInfoLibrary::sync(const QList<LaunchItem>& items, SyncDone done) {
    if (syncing_) {
        // The newest list runs once the running sync ends; an older kept one is superseded.
        if (queuedDone_) queuedDone_(std::nullopt);
        // The kept call's done waits here. It runs when its own sync ends, or with no failure as
        // soon as a newer call takes its place.
        queued_ = items;
        queuedDone_ = std::move(done);
        return;
    }
    const Request request = requestFor(items);
    const qint64 age = nowMs() - syncedAt_;
    // A sync time in the future (the clock was set back) counts as expired.
    const bool fresh = age >= 0 && age < kCatalogueMaxAgeMs;
    if (request.isEmpty() || (request.signature == signature_ && fresh)) {
        if (done) done(std::nullopt);
        return;
    }
    runSync(request, std::move(done));
}

void GameInfoLibrary::runSync(const Request& request, SyncDone done) {
    syncing_ = true;
    // Only the request is cut to 120 of each kind. The signature covers the whole list, so a
    // change beyond the cut still causes a new sync.
    const QStringList names = request.names.mid(0, kMaxRequestNames);
    const QList<qint64> ids = request.ids.mid(0, kMaxRequestIds);
    const QString signature = request.signature;
    api_.matchLauncherGames(
        names, ids, this,
        [this, signature, done = std::move(done)](ApiResult<QList<QJsonObject>> answer) {
            std::optional<ApiFormatError> failure;
            if (answer.ok()) {
                QList<GameInfo> infos;
                for (const QJsonObject& o : answer.value()) {
                    GameInfo info = GameInfo::fromJson(o);
                    // Without a title the entry would be indexed under the bare "n:" key.
                    if (!info.title.isEmpty()) infos << info;
                }
                reindex(infos);
                signature_ = signature;
                syncedAt_ = nowMs();
                QByteArray text = "{\"sig\":" + compactJsonText(signature_) +
                                  ",\"at\":" + QByteArray::number(syncedAt_) + ",\"items\":[";
                for (qsizetype i = 0; i < infos.size(); ++i) {
                    if (i) text += ',';
                    text += infos[i].toJson().toCompactJson();
                }
                text += "]}";
                prefs_.setValue(QString::fromLatin1(kCatalogueKey), QString::fromUtf8(text));
                emit changed();
                prefetchArt(infos);
            } else if (answer.isFormatError()) {
                // Only a format error is reported. After a refusal or a lost connection done sees
                // no failure, and as signature and time are untouched, the next sync with this
                // list asks again.
                failure = answer.formatError();
            }
            // Cleared before done, so that done may itself start a sync. syncEnded() then finds
            // syncing_ set again and leaves the queued list until that one ends.
            syncing_ = false;
            if (done) done(failure);
            syncEnded();
        });
}

void GameInfoLibrary::syncEnded() {
    if (!queued_ || syncing_) return;
    const QList<LaunchItem> items = std::move(*queued_);
    SyncDone done = std::move(queuedDone_);
    // A moved-from optional still holds a value, so it is emptied by hand before sync() runs.
    queued_.reset();
    queuedDone_ = {};
    sync(items, std::move(done));
}

void GameInfoLibrary::prefetchArt(const QList<GameInfo>& answer) {
    const QString base = art_.hosts().apiBase;
    QList<std::optional<QString>> urls;
    for (qsizetype i = 0; i < answer.size() && i < kPrefetchEntries; ++i) {
        urls << mediaUrlFor(base, answer[i].coverImageUrl);
        if (!answer[i].screenshots.isEmpty())
            urls << mediaUrlFor(base, answer[i].screenshots.first());
    }
    art_.prefetchUrls(urls);
}

void GameInfoLibrary::loadDetails() {
    if (detailsLoaded_) return;
    // Set before reading, so a later call cannot read the preference again and overwrite entries
    // fetched since.
    detailsLoaded_ = true;
    bool bad = false;
    const auto root = readObject(prefs_, QString::fromLatin1(kDetailsKey), bad);
    if (!root) {
        if (bad) details_.clear();
        return;
    }
    for (auto it = root->constBegin(); it != root->constEnd(); ++it) {
        if (!it.value().isObject()) continue;
        const QJsonObject entry = it.value().toObject();
        const QJsonValue at = entry.value(QLatin1String("at"));
        const QJsonValue d = entry.value(QLatin1String("d"));
        if (!at.isDouble() || !d.isObject()) continue;
        details_.insert(it.key(), Cached{jsonToInt64(at), GameDetail::fromJson(d.toObject())});
    }
}

std::optional<GameDetail> GameInfoLibrary::cachedDetail(const QString& slug) {
    loadDetails();
    return cachedOrNone(slug);
}

std::optional<GameDetail> GameInfoLibrary::cachedOrNone(const QString& slug) const {
    const auto it = details_.constFind(slug);
    if (it == details_.constEnd()) return std::nullopt;
    return it->detail;
}

void GameInfoLibrary::detail(const GameInfo& info, QObject* context, DetailDone done) {
    const QString slug = info.slug;
    if (slug.isEmpty()) {
        done(DetailResult(std::nullopt));
        return;
    }
    loadDetails();
    if (const auto it = details_.constFind(slug); it != details_.constEnd()) {
        const qint64 age = nowMs() - it->at;
        // An entry stamped in the future (the clock was set back) counts as expired.
        if (age >= 0 && age < kDetailMaxAgeMs) {
            done(DetailResult(std::optional<GameDetail>(it->detail)));
            return;
        }
    }
    // Has to be asked before the next line: pending_[slug] creates the entry, and a first caller
    // would then look like a second one and never fetch.
    const bool running = pending_.contains(slug);
    pending_[slug].push_back(
        Waiter{context != nullptr, QPointer<QObject>(context), std::move(done)});
    if (!running) fetchDetail(slug);
}

void GameInfoLibrary::fetchDetail(const QString& slug) {
    api_.gameDetail(slug, this, [this, slug](ApiResult<std::optional<QJsonObject>> answer) {
        // A format error goes out even when a cached detail exists. Other failures and an unknown
        // game fall back to the cached one, however old.
        if (answer.isFormatError()) return finishFetch(slug, DetailResult(answer.formatError()));
        if (!answer.ok() || !answer.value())
            return finishFetch(slug, DetailResult(cachedOrNone(slug)));
        const GameDetail detail = GameDetail::fromJson(*answer.value());
        details_.insert(slug, Cached{nowMs(), detail});
        if (details_.size() > kMaxDetails) {
            // The pairs sort by time, then by slug. With 41 entries the loop runs for i = 0 only,
            // as 0 + 40 < 41, and removes the oldest.
            std::vector<std::pair<qint64, QString>> byAge;
            for (auto it = details_.constBegin(); it != details_.constEnd(); ++it)
                byAge.emplace_back(it->at, it.key());
            std::sort(byAge.begin(), byAge.end());
            for (size_t i = 0; i + kMaxDetails < byAge.size(); ++i)
                details_.remove(byAge[i].second);
        }
        storeDetails();
        finishFetch(slug, DetailResult(std::optional<GameDetail>(detail)));
    });
}

void GameInfoLibrary::finishFetch(const QString& slug, const DetailResult& result) {
    // Taken out before the callbacks run, so one that calls detail() for this slug again does not
    // join a list already being answered.
    const std::vector<Waiter> waiters = pending_.take(slug);
    for (const Waiter& w : waiters) {
        // A null pointer alone could also mean that no context was given; hasContext tells that
        // from a context that has been destroyed.
        if (w.hasContext && !w.context) continue;
        w.done(result);
    }
}

void GameInfoLibrary::storeDetails() {
    QByteArray text = "{";
    bool first = true;
    for (auto it = details_.constBegin(); it != details_.constEnd(); ++it) {
        if (!first) text += ',';
        first = false;
        text += compactJsonText(it.key()) + ":{\"at\":" + QByteArray::number(it->at) +
                ",\"d\":" + it->detail.toJson().toCompactJson() + '}';
    }
    text += '}';
    prefs_.setValue(QString::fromLatin1(kDetailsKey), QString::fromUtf8(text));
}

}  // namespace quillarene
