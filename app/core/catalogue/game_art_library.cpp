/*
 * Keeps two lists, games and wallpapers, and a folder of downloaded pictures, and serves slides
 * from them. A load runs as a chain of callbacks: stored games, the cloud's games, wallpapers,
 * then the prefetch, which only queues addresses. Each queued list becomes a run; pump() takes
 * addresses from the front run and starts one download, and the end of that download calls pump()
 * again. The slide methods look at the folder on each call, so a picture switches from its web
 * address to its file as soon as the file is there.
 */
#include "core/catalogue/game_art_library.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>
#include <algorithm>

#include "base/atomic_file.h"
#include "core/catalogue/featured_games.h"
#include "core/cloud/endpoints.h"

namespace quillarene {
namespace {

QString textOf(const QJsonValue& value) { return value.isString() ? value.toString() : QString(); }

// None for a missing key, text that does not parse, or JSON that is not an array. A stored empty
// array is still a result, not none.
std::optional<QJsonArray> storedArray(const Preferences& prefs, const char* key) {
    const QVariant value = prefs.value(QLatin1String(key));
    if (!value.isValid()) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(value.toString().toUtf8());
    if (!doc.isArray()) return std::nullopt;
    return doc.array();
}

void storeArray(Preferences& prefs, const char* key, const QJsonArray& array) {
    prefs.setValue(QLatin1String(key),
                   QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

// Works on its own copy, so the caller's list keeps its order.
QStringList shuffled(QStringList list) {
    std::shuffle(list.begin(), list.end(), *QRandomGenerator::global());
    return list;
}

// Another length, or an entry of the current list missing from the new one.
bool differs(const QStringList& current, const QStringList& fresh) {
    if (current.size() != fresh.size()) return true;
    // Order is ignored because the current list is shuffled and the new one is not: [b, a] against
    // [a, b] is no difference, and the slides keep their order.
    const QSet<QString> set(fresh.begin(), fresh.end());
    return std::any_of(current.begin(), current.end(),
                       [&set](const QString& url) { return !set.contains(url); });
}

// Only the header is read: a known format and a picture size are enough to tell an image
// from an error page answered with status 200.
bool holdsImage(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return false;
    QImageReader reader(&buffer);
    if (!reader.canRead()) return false;
    const QSize size = reader.size();
    return size.isValid() && !size.isEmpty();
}

bool downloadable(const QUrl& url) {
    // The cloud names web addresses; a file: or data: address has no business here.
    const QString scheme = url.scheme();
    // A relative path has no host and is turned down too.
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

}  // namespace

// An empty cover becomes none, but an empty screenshot text stays in the list, so bestUrl() can
// return an empty text and its callers have to check for that.
GameArt GameArt::fromJson(const QJsonObject& json) {
    GameArt art;
    art.title = textOf(json.value(QLatin1String("title")));
    art.slug = textOf(json.value(QLatin1String("slug")));
    const QString cover = textOf(json.value(QLatin1String("coverImageUrl")));
    if (!cover.isEmpty()) art.coverImageUrl = cover;
    const QJsonValue shots = json.value(QLatin1String("screenshots"));
    if (shots.isArray())
        for (const QJsonValue& shot : shots.toArray())
            if (shot.isString()) art.screenshots << shot.toString();
    return art;
}

// Uses the member names fromJson() reads, because the stored list comes back through it at the
// next load.
QJsonObject GameArt::toJson() const {
    QJsonObject json;
    json.insert(QLatin1String("title"), title);
    json.insert(QLatin1String("slug"), slug);
    json.insert(QLatin1String("coverImageUrl"),
                coverImageUrl ? QJsonValue(*coverImageUrl) : QJsonValue(QJsonValue::Null));
    json.insert(QLatin1String("screenshots"), QJsonArray::fromStringList(screenshots));
    return json;
}

std::optional<QString> GameArt::bestUrl() const {
    if (!screenshots.isEmpty()) return screenshots.first();
    return coverImageUrl;
}

GameArtLibrary::GameArtLibrary(ApiClient& api, Preferences& prefs, QString cacheDir,
                               ImageHosts hosts, QObject* parent)
    : ArtSlideSource(parent),
      api_(api),
      prefs_(prefs),
      cacheDir_(QDir::toNativeSeparators(cacheDir)),
      hosts_(std::move(hosts)),
      http_(new QNetworkAccessManager(this)) {}

// abort() emits finished(). Without the disconnect first, onDownloadFinished() would run and
// pump() would start the next download on an object being destroyed.
GameArtLibrary::~GameArtLibrary() {
    if (current_) {
        current_->disconnect(this);
        current_->abort();
    }
}

bool GameArtLibrary::load(std::function<void()> done) {
    if (loading_) {
        if (done) done();
        return false;
    }
    // Set before the stored games are read, because that emits changed() and a listener may call
    // load() again.
    loading_ = true;
    readCachedGames();
    // The steps are nested so that the prefetch sees both refreshed lists. loading_ is cleared
    // before done runs, so done may start another load.
    refreshGames([this, done = std::move(done)] {
        refreshWallpapers([this, done] {
            prefetchAll();
            loading_ = false;
            if (done) done();
        });
    });
    return true;
}

void GameArtLibrary::readCachedGames() {
    const std::optional<QJsonArray> stored = storedArray(prefs_, kGamesKey);
    if (!stored) return;
    QList<GameArt> games;
    // Titles and addresses are not checked again here, since refreshGames() stores only entries
    // that passed its check.
    for (const QJsonValue& item : *stored)
        if (item.isObject()) games << GameArt::fromJson(item.toObject());
    games_ = games;
    emit changed();
}

void GameArtLibrary::refreshGames(std::function<void()> then) {
    api_.featuredGames(this, [this, then = std::move(then)](ApiResult<QList<QJsonObject>> r) {
        // A refusal, no answer and an answer of the wrong shape alike leave the cached list.
        if (r.ok()) {
            QList<GameArt> games;
            for (const QJsonObject& o : r.value()) {
                GameArt art = GameArt::fromJson(o);
                const std::optional<QString> best = art.bestUrl();
                // An entry needs a title and a picture address; one with neither screenshot nor
                // cover is dropped.
                if (!art.title.isEmpty() && best && !best->isEmpty()) games << std::move(art);
            }
            // If no entry passes, the old list stays in memory and in the preferences. An empty
            // wallpaper answer, by contrast, does replace its list.
            if (!games.isEmpty()) {
                games_ = games;
                QJsonArray array;
                for (const GameArt& g : games_) array.append(g.toJson());
                storeArray(prefs_, kGamesKey, array);
                emit changed();
            }
        }
        // Has to run on success and failure alike: load() clears loading_ at the end of this
        // chain, and without it every later load would be refused.
        then();
    });
}

void GameArtLibrary::refreshWallpapers(std::function<void()> then) {
    // The stored list is read only while there is nothing to show, so a later load does not
    // reshuffle wallpapers already on display.
    if (wallpapers_.isEmpty()) {
        if (const std::optional<QJsonArray> stored = storedArray(prefs_, kWallpapersKey)) {
            QStringList urls;
            for (const QJsonValue& item : *stored)
                if (item.isString()) urls << item.toString();
            wallpapers_ = shuffled(urls);
            emit changed();
        }
    }
    api_.wallpapers(this, [this, then = std::move(then)](ApiResult<QStringList> r) {
        if (r.ok()) {
            QStringList fresh;
            for (const QString& entry : r.value()) {
                // The limit counts kept entries, not received ones: if the first 2 of 30 cannot be
                // resolved, entries 3 to 26 make up the 24.
                if (fresh.size() == kMaxWallpapers) break;
                const QString url = absolute(entry);
                if (!url.isEmpty()) fresh << url;
            }
            // Stored in the cloud's order and shuffled only in memory. An empty answer is stored
            // as well, and then the slides fall back to the games.
            storeArray(prefs_, kWallpapersKey, QJsonArray::fromStringList(fresh));
            if (differs(wallpapers_, fresh)) {
                wallpapers_ = shuffled(fresh);
                emit changed();
            }
        }
        then();
    });
}

// The order is the download order: wallpapers, then the built-in games, then the first catalogue
// games. Full lists give 24 + 11 + 2 * 16 = 67 addresses before enqueue() drops repeats, such as a
// cover that is also the best picture.
void GameArtLibrary::prefetchAll() {
    QList<std::optional<QString>> urls;
    for (const QString& url : wallpapers_) urls << url;
    const ImageHosts h = hosts();
    for (const FeaturedGame& game : featuredGames()) urls << game.heroUrl(h);
    for (qsizetype i = 0; i < games_.size() && i < kPrefetchGames; ++i) {
        urls << absolute(games_[i].bestUrl());
        urls << absolute(games_[i].coverImageUrl);
    }
    prefetchUrls(urls);
}

// An address that cannot be resolved becomes empty text, which refreshWallpapers() and enqueue()
// skip.
QString GameArtLibrary::absolute(const std::optional<QString>& path) const {
    return mediaUrlFor(hosts().apiBase, path).value_or(QString());
}

void GameArtLibrary::prefetchUrls(const QList<std::optional<QString>>& urls) {
    // Without the folder nothing is queued, and downloadsFinished() is not emitted for this call.
    if (!QDir().mkpath(cacheDir_)) return;
    enqueue(urls);
}

// Repeats are dropped within this list only. Cached addresses stay in, because pump() checks the
// folder when their turn comes and an earlier run may have fetched them by then. An empty list
// still makes a run and so still ends in downloadsFinished(0).
void GameArtLibrary::enqueue(const QList<std::optional<QString>>& urls) {
    Run run;
    QSet<QString> seen;
    for (const std::optional<QString>& url : urls) {
        if (!url || url->isEmpty() || seen.contains(*url)) continue;
        seen.insert(*url);
        run.urls << *url;
    }
    runs_.push_back(std::move(run));
    pump();
}

// Works the queue until a download is under way or nothing is left. Runs queued by a
// listener while this runs are picked up by the same loop.
void GameArtLibrary::pump() {
    // pumping_ stops a listener of the signals below from entering the loop a second time;
    // current_ keeps downloads to one at a time.
    if (pumping_ || current_) return;
    pumping_ = true;
    while (!runs_.empty()) {
        Run& run = runs_.front();
        while (run.next < run.urls.size()) {
            const QString url = run.urls[run.next++];
            if (isCached(url) || !downloadable(QUrl(url))) continue;
            // The run stays at the front while its download is under way, because
            // onDownloadFinished() adds to the front run's count.
            startDownload(url);
            pumping_ = false;
            return;
        }
        // Copied because pop_front() destroys the run. The run is removed before the signals, so
        // listeners that queue more find it gone. Of three addresses, one cached, one failed and
        // one written, the count is 1.
        const int written = run.written;
        runs_.pop_front();
        if (written > 0) emit changed();
        emit downloadsFinished(written);
    }
    pumping_ = false;
}

void GameArtLibrary::startDownload(const QString& url) {
    QNetworkRequest request{QUrl(url)};
    currentUrl_ = url;
    body_.clear();
    refused_ = false;
    QNetworkReply* reply = http_->get(request);
    // The network thread buffers at most this much ahead of us, so a body that runs past the
    // limit is cut off near the limit, not after it has been read whole.
    reply->setReadBufferSize(kReadAheadBytes);
    current_ = reply;
    // Limits the whole transfer, not the pauses in it: a body of 16 MiB has to average about 0.8
    // MiB per second to arrive within 20 seconds. As a child of the reply, the timer goes away
    // with it.
    auto* limit = new QTimer(reply);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, this, [this, reply] {
        if (current_ != reply) return;
        // Set before abort(), because abort() emits finished() and onDownloadFinished() reads this
        // flag to throw the body away.
        refused_ = true;
        reply->abort();
    });
    limit->start(kDownloadTimeoutMs);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (current_ != reply) return;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // Refuses by the announced length before the body is read; exactly 16 MiB still passes.
        if (length.isValid() && length.toLongLong() > kMaxDownloadBytes) {
            refused_ = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, &GameArtLibrary::onDownloadData);
    connect(reply, &QNetworkReply::finished, this, &GameArtLibrary::onDownloadFinished);
}

void GameArtLibrary::onDownloadData() {
    if (!current_ || refused_) return;
    // Reading also makes room in the limited read buffer; unread data would hold the transfer up.
    body_ += current_->readAll();
    // A body without a length, or one longer than announced, stops here too.
    if (body_.size() > kMaxDownloadBytes) {
        refused_ = true;
        body_.clear();
        // Must stay the last step: abort() leads through onDownloadFinished() to pump(), after
        // which current_ and body_ may belong to the next download.
        current_->abort();
    }
}

void GameArtLibrary::onDownloadFinished() {
    QNetworkReply* reply = current_;
    // Works only as a slot, since sender() is null in a direct call. A signal from a reply that is
    // no longer current is ignored.
    if (!reply || sender() != reply) return;
    // Cleared before pump(), which returns at once while a download is set.
    current_ = nullptr;
    reply->disconnect(this);
    // The reply is still emitting its signal here, so it must not be deleted directly.
    reply->deleteLater();
    if (!refused_) {
        body_ += reply->readAll();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The lower limit matches isCached(): a file of 2000 bytes would count as missing and be
        // fetched again at each prefetch, one of 2001 is kept.
        const bool fits = body_.size() > kCountsAboveBytes && body_.size() <= kMaxDownloadBytes;
        // An empty result from the write counts as success. A failed address is not tried again in
        // this run, but a later run may ask for it.
        if (reply->error() == QNetworkReply::NoError && status == 200 && fits &&
            holdsImage(body_) && writeFileAtomically(cachePathFor(currentUrl_), body_).isEmpty())
            ++runs_.front().written;
    }
    body_.clear();
    pump();
}

// Has to pick the same list as slideAt(): games count only while there are no wallpapers.
int GameArtLibrary::slideCount() const {
    return static_cast<int>(wallpapers_.isEmpty() ? games_.size() : wallpapers_.size());
}

std::optional<ArtSlide> GameArtLibrary::slideAt(int i) const {
    // Brings negative numbers into range too: for 5 slides, -1 % 5 is -1 and becomes 4. n must not
    // be 0, so both callers test for an empty list first.
    auto wrap = [i](qsizetype n) {
        const qsizetype r = i % n;
        return r < 0 ? r + n : r;
    };
    if (!wallpapers_.isEmpty()) {
        const QString& url = wallpapers_[wrap(wallpapers_.size())];
        return ArtSlide{imageFor(url), url};
    }
    if (games_.isEmpty()) return std::nullopt;
    const GameArt& game = games_[wrap(games_.size())];
    // Resolved as in prefetchAll(), so the cache name matches. A game whose address does not
    // resolve still gives a slide, with its slug and no image.
    return ArtSlide{imageFor(mediaUrlFor(hosts().apiBase, game.bestUrl())), game.slug};
}

std::optional<QUrl> GameArtLibrary::imageFor(const std::optional<QString>& url) const {
    if (!url) return std::nullopt;
    if (isCached(*url)) return QUrl::fromLocalFile(cachePathFor(*url));
    return QUrl(*url);
}

ImageHosts GameArtLibrary::hosts() const {
    ImageHosts h = hosts_;
    if (h.apiBase.isEmpty()) h.apiBase = Endpoints::apiBase();
    return h;
}

// The name is the first 20 of the 40 hex digits of the address's SHA-1, so any change in the
// address text leads to another file. The ending is the same for every picture format.
QString GameArtLibrary::cachePathFor(const QString& url) const {
    const QByteArray digest =
        QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex().left(20);
    return QDir::toNativeSeparators(
        QDir(cacheDir_).filePath(QString::fromLatin1(digest) + QStringLiteral(".img")));
}

bool GameArtLibrary::isCached(const QString& url) const {
    const QFileInfo file(cachePathFor(url));
    return file.isFile() && file.size() > kCountsAboveBytes;
}

}  // namespace quillarene
