#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <functional>
#include <optional>

#include "base/preferences.h"
#include "core/catalogue/art_slides.h"
#include "core/cloud/api.h"
#include "game_share/library/launch_item.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace quillarene {

// A catalogue game's art as the cloud lists it.
struct GameArt {
    QString title;
    QString slug;
    std::optional<QString> coverImageUrl;
    QStringList screenshots;

    // Never fails: a member of the wrong type reads as empty.
    static GameArt fromJson(const QJsonObject& json);
    // All four members; a missing cover as null.
    QJsonObject toJson() const;
    // The first screenshot, else the cover.
    std::optional<QString> bestUrl() const;

    bool operator==(const GameArt&) const = default;
};

// The cafe's backdrop art: the cloud's game art and wallpapers, kept in the preferences so
// they show at once on the next start, and a folder of downloaded images so they show
// without internet too. Images are fetched one at a time through a queue that every caller
// shares, and a file lands in the folder only whole and only when it holds an image.
class GameArtLibrary : public ArtSlideSource {
    Q_OBJECT
public:
    // A cache file counts only above this size; smaller ones are treated as missing.
    static constexpr qint64 kCountsAboveBytes = 2000;
    // A download is cut off once its body passes this.
    static constexpr qint64 kMaxDownloadBytes = 16 * 1024 * 1024;
    static constexpr qint64 kReadAheadBytes = 1024 * 1024;
    static constexpr int kDownloadTimeoutMs = 20000;
    static constexpr int kMaxWallpapers = 24;
    static constexpr int kPrefetchGames = 16;
    static constexpr const char* kGamesKey = "agent.games.json";
    static constexpr const char* kWallpapersKey = "agent.wallpapers.json";

    // hosts.apiBase empty: the API origin of Endpoints, read on each use.
    GameArtLibrary(ApiClient& api, Preferences& prefs, QString cacheDir, ImageHosts hosts = {},
                   QObject* parent = nullptr);
    ~GameArtLibrary() override;

    // Refreshes the games and the wallpapers, then starts fetching the missing images without
    // waiting for them; done runs once the lists are refreshed. A call while a load runs
    // changes nothing, calls done at once and answers false.
    bool load(std::function<void()> done = {});
    bool loading() const { return loading_; }
    // Fetches the addresses not cached yet (nones are skipped).
    void prefetchUrls(const QList<std::optional<QString>>& urls);

    const QList<GameArt>& games() const { return games_; }
    // In the shuffled order the slides show them.
    const QStringList& wallpapers() const { return wallpapers_; }

    int slideCount() const override;
    std::optional<ArtSlide> slideAt(int i) const override;
    std::optional<QUrl> imageFor(const std::optional<QString>& url) const override;
    ImageHosts hosts() const override;

    QString cachePathFor(const QString& url) const;
    QString cacheDir() const { return cacheDir_; }
    // The address's cache file exists and is larger than kCountsAboveBytes.
    bool isCached(const QString& url) const;

signals:
    // One list of addresses has been worked through; written files were announced by
    // changed() just before.
    void downloadsFinished(int written);

private:
    struct Run {
        QStringList urls;
        qsizetype next = 0;
        int written = 0;
    };

    void readCachedGames();
    void refreshGames(std::function<void()> then);
    void refreshWallpapers(std::function<void()> then);
    void prefetchAll();
    QString absolute(const std::optional<QString>& path) const;
    void enqueue(const QList<std::optional<QString>>& urls);
    void pump();
    void startDownload(const QString& url);
    void onDownloadData();
    void onDownloadFinished();

    ApiClient& api_;
    Preferences& prefs_;
    QString cacheDir_;
    ImageHosts hosts_;
    QNetworkAccessManager* http_;
    QList<GameArt> games_;
    QStringList wallpapers_;
    bool loading_ = false;

    std::deque<Run> runs_;
    bool pumping_ = false;
    QPointer<QNetworkReply> current_;
    QString currentUrl_;
    QByteArray body_;
    bool refused_ = false;  // the current download passed the size limit or its time
};

}  // namespace quillarene
