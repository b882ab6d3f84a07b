#pragma once

#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <variant>

#include "base/clock.h"
#include "music/music_http.h"
#include "music/music_track.h"

namespace quillarene {

using MusicTracksResult = std::variant<MusicTrackList, MusicException>;
using MusicTracksDone = std::function<void(MusicTracksResult)>;

// Where the catalogues live. Tests point them at loopback.
struct MusicEndpoints {
    QStringList radioMirrors;  // five https bases, in fail-over order
    QString audiusDiscovery;   // https root of the host list
    QString jamendoHost;       // host name of the Jamendo API (always https)
    static MusicEndpoints defaults();
};

// One catalogue: a text search and a category browse.
class MusicProvider : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual MusicSource source() const = 0;
    virtual bool isEnabled() const { return true; }
    virtual void search(const QString& text, MusicTracksDone done) = 0;
    virtual void browse(const QString& key, MusicTracksDone done) = 0;
};

// The internet radio directory, over its mirrors; the last mirror that answered goes first.
class RadioBrowserProvider : public MusicProvider {
    Q_OBJECT
public:
    RadioBrowserProvider(std::unique_ptr<MusicHttp> http, QStringList mirrors,
                         QObject* parent = nullptr);
    MusicSource source() const override { return MusicSource::radio; }
    void search(const QString& text, MusicTracksDone done) override;
    void browse(const QString& key, MusicTracksDone done) override;
    const std::optional<QString>& lastGood() const { return lastGood_; }
    static MusicTrackList parse(const QJsonValue& answer);

private:
    void fetch(const QString& path, std::function<void(MusicJsonResult)> done);
    std::unique_ptr<MusicHttp> http_;
    QStringList mirrors_;
    std::optional<QString> lastGood_;
};

// The Audius network: hosts from a discovery endpoint, cached for 30 minutes.
class AudiusProvider : public MusicProvider {
    Q_OBJECT
public:
    AudiusProvider(std::unique_ptr<MusicHttp> http, QString discovery, QObject* parent = nullptr);
    MusicSource source() const override { return MusicSource::audius; }
    void search(const QString& text, MusicTracksDone done) override;
    void browse(const QString& key, MusicTracksDone done) override;
    static MusicTrackList parse(const QJsonValue& answer, const QString& host);
    const QStringList& cachedHosts() const { return hosts_; }

private:
    void hosts(std::function<void(std::variant<QStringList, MusicException>)> done);
    void request(const QString& path, MusicTracksDone done);
    std::unique_ptr<MusicHttp> http_;
    QString discovery_;
    QStringList hosts_;
    std::optional<qint64> fetchedMs_;
    std::mt19937 random_;
};

// The Jamendo catalogue; enabled once the client id is known.
class JamendoProvider : public MusicProvider {
    Q_OBJECT
public:
    JamendoProvider(std::unique_ptr<MusicHttp> http, QString host, QObject* parent = nullptr);
    MusicSource source() const override { return MusicSource::jamendo; }
    bool isEnabled() const override { return clientId_ && !clientId_->isEmpty(); }
    void search(const QString& text, MusicTracksDone done) override;
    void browse(const QString& key, MusicTracksDone done) override;
    const std::optional<QString>& clientId() const { return clientId_; }
    void setClientId(std::optional<QString> id) { clientId_ = std::move(id); }
    static MusicTrackList parse(const QJsonValue& answer);

private:
    void query(const QList<std::pair<QString, QString>>& extra, MusicTracksDone done);
    std::unique_ptr<MusicHttp> http_;
    QString host_;
    std::optional<QString> clientId_;
};

}  // namespace quillarene
