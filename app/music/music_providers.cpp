#include "music/music_providers.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QUrl>

#include "music/music_texts.h"

namespace quillarene {

namespace {

const QString radioSuffix =
    QStringLiteral("&limit=90&hidebroken=true&order=clickcount&reverse=true");
const QString audiusApp = QStringLiteral("QuillareneTalk");
constexpr int pageLimit = 30;
constexpr qint64 hostCacheMs = 30 * 60 * 1000;

QString textOf(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

bool isHttp(const QString& s) {
    return s.startsWith(QLatin1String("http://")) || s.startsWith(QLatin1String("https://"));
}

std::optional<QString> httpsOrNone(const QString& s) {
    const QString t = s.trimmed();
    if (t.startsWith(QLatin1String("https://"))) return t;
    return std::nullopt;
}

// Whole seconds of a positive number, else 0.
qint64 secondsOf(const QJsonValue& v) {
    if (!v.isDouble()) return 0;
    const double d = v.toDouble();
    if (!(d > 0) || d > 9.0e15) return 0;
    return static_cast<qint64>(d);
}

}  // namespace

MusicEndpoints MusicEndpoints::defaults() {
    return MusicEndpoints{{QStringLiteral("https://de1.api.radio-browser.info"),
                           QStringLiteral("https://nl1.api.radio-browser.info"),
                           QStringLiteral("https://at1.api.radio-browser.info"),
                           QStringLiteral("https://de2.api.radio-browser.info"),
                           QStringLiteral("https://fi1.api.radio-browser.info")},
                          QStringLiteral("https://api.audius.co"),
                          QStringLiteral("api.jamendo.com")};
}

// ---- radio directory ----

RadioBrowserProvider::RadioBrowserProvider(std::unique_ptr<MusicHttp> http, QStringList mirrors,
                                           QObject* parent)
    : MusicProvider(parent), http_(std::move(http)), mirrors_(std::move(mirrors)) {}

void RadioBrowserProvider::fetch(const QString& path, std::function<void(MusicJsonResult)> done) {
    QStringList candidates;
    if (lastGood_) candidates.append(*lastGood_);
    for (const QString& m : mirrors_)
        if (!lastGood_ || m != *lastGood_) candidates.append(m);
    auto tryAt = std::make_shared<std::function<void(int, std::optional<MusicException>)>>();
    std::weak_ptr<std::function<void(int, std::optional<MusicException>)>> weak = tryAt;
    *tryAt = [this, candidates, path, done, weak](int i, std::optional<MusicException> last) {
        if (i >= candidates.size()) {
            done(last ? *last : MusicException{texts::musicRadioUnavailable});
            return;
        }
        const QString mirror = candidates.at(i);
        auto self = weak.lock();
        musicGetJson(*http_, mirror + path, this, [this, mirror, done, self, i](MusicJsonResult r) {
            if (auto* json = std::get_if<QJsonValue>(&r)) {
                lastGood_ = mirror;
                done(*json);
                return;
            }
            (*self)(i + 1, std::get<MusicException>(r));
        });
    };
    (*tryAt)(0, std::nullopt);
}

MusicTrackList RadioBrowserProvider::parse(const QJsonValue& answer) {
    MusicTrackList out;
    if (!answer.isArray()) return out;
    QSet<QString> seen;
    for (const QJsonValue& item : answer.toArray()) {
        if (out.size() >= pageLimit) break;
        if (!item.isObject()) continue;
        const QJsonObject o = item.toObject();
        if (!o.value(QLatin1String("stationuuid")).isString()) continue;
        const QString id = o.value(QLatin1String("stationuuid")).toString();
        const QString name = textOf(o, "name").trimmed();
        const QString address = textOf(o, "url_resolved").trimmed();
        const QString codec = textOf(o, "codec").toUpper();
        if (name.isEmpty() || address.isEmpty()) continue;
        if (o.value(QLatin1String("lastcheckok")).toDouble(-1) != 1) continue;
        if (o.value(QLatin1String("hls")).toDouble(-1) == 1) continue;
        if (!isHttp(address)) continue;
        QString bare = address.toLower();
        const qsizetype q = bare.indexOf(QLatin1Char('?'));
        if (q >= 0) bare.truncate(q);
        if (bare.endsWith(QLatin1String(".m3u8")) || bare.endsWith(QLatin1String(".m3u")) ||
            bare.endsWith(QLatin1String(".pls")))
            continue;
        if (codec != QLatin1String("MP3") && !codec.startsWith(QLatin1String("AAC"))) continue;
        if (seen.contains(id)) continue;
        seen.insert(id);
        QStringList tags;
        for (const QString& t : textOf(o, "tags").split(QLatin1Char(','))) {
            const QString tt = t.trimmed();
            if (!tt.isEmpty()) tags.append(tt);
            if (tags.size() == 2) break;
        }
        QStringList parts;
        const QString country = textOf(o, "country").trimmed();
        if (!country.isEmpty()) parts.append(country);
        if (!tags.isEmpty()) parts.append(tags.join(QStringLiteral(" · ")));
        out.append(std::make_shared<const MusicTrack>(MusicSource::radio, id, cutText(name, 80),
                                                      parts.join(QStringLiteral(" · ")), address,
                                                      httpsOrNone(textOf(o, "favicon")), 0, true));
    }
    return out;
}

void RadioBrowserProvider::search(const QString& text, MusicTracksDone done) {
    fetch(QStringLiteral("/json/stations/search?name=") + musicQueryComponent(text.trimmed()) +
              radioSuffix,
          [done](MusicJsonResult r) {
              if (auto* e = std::get_if<MusicException>(&r)) return done(*e);
              done(parse(std::get<QJsonValue>(r)));
          });
}

void RadioBrowserProvider::browse(const QString& key, MusicTracksDone done) {
    QString path;
    if (key == QLatin1String("ir"))
        path = QStringLiteral("/json/stations/search?countrycode=IR") + radioSuffix;
    else if (key == QLatin1String("top"))
        path = QStringLiteral("/json/stations/search?") + radioSuffix.mid(1);
    else
        path =
            QStringLiteral("/json/stations/search?tag=") + musicQueryComponent(key) + radioSuffix;
    fetch(path, [done](MusicJsonResult r) {
        if (auto* e = std::get_if<MusicException>(&r)) return done(*e);
        done(parse(std::get<QJsonValue>(r)));
    });
}

// ---- Audius ----

AudiusProvider::AudiusProvider(std::unique_ptr<MusicHttp> http, QString discovery, QObject* parent)
    : MusicProvider(parent),
      http_(std::move(http)),
      discovery_(std::move(discovery)),
      random_(std::random_device{}()) {}

void AudiusProvider::hosts(std::function<void(std::variant<QStringList, MusicException>)> done) {
    const qint64 now = http_->clock().monotonicMs();
    if (!hosts_.isEmpty() && fetchedMs_ && now - *fetchedMs_ < hostCacheMs) {
        done(hosts_);
        return;
    }
    musicGetJson(*http_, discovery_, this, [this, done](MusicJsonResult r) {
        if (auto* e = std::get_if<MusicException>(&r)) return done(*e);
        const QJsonValue v = std::get<QJsonValue>(r);
        QStringList found;
        if (v.isObject() && v.toObject().value(QLatin1String("data")).isArray()) {
            for (const QJsonValue& h : v.toObject().value(QLatin1String("data")).toArray())
                if (h.isString() && h.toString().startsWith(QLatin1String("https://")))
                    found.append(h.toString());
        }
        if (found.isEmpty()) return done(MusicException{texts::musicAudiusServerUnavailable});
        hosts_ = found;
        fetchedMs_ = http_->clock().monotonicMs();
        done(found);
    });
}

void AudiusProvider::request(const QString& path, MusicTracksDone done) {
    hosts([this, path, done](std::variant<QStringList, MusicException> h) {
        if (auto* e = std::get_if<MusicException>(&h)) return done(*e);
        const QStringList list = std::get<QStringList>(h);
        const int n = int(list.size());
        const int start = std::uniform_int_distribution<int>(0, n - 1)(random_);
        const int tries = std::min(n, 3);
        auto tryAt = std::make_shared<std::function<void(int, std::optional<MusicException>)>>();
        std::weak_ptr<std::function<void(int, std::optional<MusicException>)>> weak = tryAt;
        *tryAt = [this, list, n, start, tries, path, done, weak](
                     int i, std::optional<MusicException> last) {
            if (i >= tries) {
                hosts_.clear();  // the next request asks the discovery endpoint again
                done(last ? *last : MusicException{texts::musicAudiusUnavailable});
                return;
            }
            const QString host = list.at((start + i) % n);
            auto self = weak.lock();
            musicGetJson(*http_, host + path, this, [host, done, self, i](MusicJsonResult r) {
                if (auto* json = std::get_if<QJsonValue>(&r)) {
                    done(parse(*json, host));
                    return;
                }
                (*self)(i + 1, std::get<MusicException>(r));
            });
        };
        (*tryAt)(0, std::nullopt);
    });
}

MusicTrackList AudiusProvider::parse(const QJsonValue& answer, const QString& host) {
    MusicTrackList out;
    if (!answer.isObject()) return out;
    const QJsonValue data = answer.toObject().value(QLatin1String("data"));
    if (!data.isArray()) return out;
    for (const QJsonValue& item : data.toArray()) {
        if (!item.isObject()) continue;
        const QJsonObject o = item.toObject();
        if (!o.value(QLatin1String("id")).isString()) continue;
        const QString id = o.value(QLatin1String("id")).toString();
        const QString title = textOf(o, "title").trimmed();
        if (title.isEmpty()) continue;
        const QJsonValue streamable = o.value(QLatin1String("is_streamable"));
        if (streamable.isBool() && !streamable.toBool()) continue;
        const QString artist = textOf(o.value(QLatin1String("user")).toObject(), "name").trimmed();
        std::optional<QString> cover;
        const QJsonObject art = o.value(QLatin1String("artwork")).toObject();
        for (const char* size : {"480x480", "150x150", "1000x1000"}) {
            const QJsonValue v = art.value(QLatin1String(size));
            if (v.isString() && v.toString().trimmed().startsWith(QLatin1String("https://"))) {
                cover = v.toString().trimmed();
                break;
            }
        }
        // The id is one path segment of the address: encoded there, raw everywhere else.
        const QString url = host + QStringLiteral("/v1/tracks/") +
                            QString::fromLatin1(QUrl::toPercentEncoding(id)) +
                            QStringLiteral("/stream?app_name=") + audiusApp;
        out.append(std::make_shared<const MusicTrack>(
            MusicSource::audius, id, title, artist, url, cover,
            secondsOf(o.value(QLatin1String("duration"))), false));
    }
    return out;
}

void AudiusProvider::search(const QString& text, MusicTracksDone done) {
    request(QStringLiteral("/v1/tracks/search?query=") + musicQueryComponent(text.trimmed()) +
                QStringLiteral("&limit=") + QString::number(pageLimit) +
                QStringLiteral("&app_name=") + audiusApp,
            std::move(done));
}

void AudiusProvider::browse(const QString& key, MusicTracksDone done) {
    if (key == QLatin1String("trending")) {
        request(QStringLiteral("/v1/tracks/trending?limit=30&app_name=") + audiusApp,
                std::move(done));
        return;
    }
    search(key, std::move(done));
}

// ---- Jamendo ----

JamendoProvider::JamendoProvider(std::unique_ptr<MusicHttp> http, QString host, QObject* parent)
    : MusicProvider(parent), http_(std::move(http)), host_(std::move(host)) {}

void JamendoProvider::query(const QList<std::pair<QString, QString>>& extra, MusicTracksDone done) {
    if (!isEnabled()) {
        done(MusicException{texts::musicJamendoNoKey});
        return;
    }
    QList<std::pair<QString, QString>> params{
        {QStringLiteral("client_id"), *clientId_},
        {QStringLiteral("format"), QStringLiteral("json")},
        {QStringLiteral("limit"), QStringLiteral("30")},
        {QStringLiteral("audioformat"), QStringLiteral("mp32")},
        {QStringLiteral("imagesize"), QStringLiteral("300")},
        {QStringLiteral("include"), QStringLiteral("musicinfo")}};
    for (const auto& [name, value] : extra) {
        bool replaced = false;
        for (auto& p : params) {
            if (p.first == name) {
                p.second = value;
                replaced = true;
            }
        }
        if (!replaced) params.append({name, value});
    }
    QStringList parts;
    for (const auto& [name, value] : params)
        parts.append(musicQueryComponent(name) + QLatin1Char('=') + musicQueryComponent(value));
    const QString address = QStringLiteral("https://") + host_ + QStringLiteral("/v3.0/tracks/?") +
                            parts.join(QLatin1Char('&'));
    musicGetJson(*http_, address, this, [done](MusicJsonResult r) {
        if (auto* e = std::get_if<MusicException>(&r)) return done(*e);
        done(parse(std::get<QJsonValue>(r)));
    });
}

MusicTrackList JamendoProvider::parse(const QJsonValue& answer) {
    MusicTrackList out;
    if (!answer.isObject()) return out;
    const QJsonValue results = answer.toObject().value(QLatin1String("results"));
    if (!results.isArray()) return out;
    for (const QJsonValue& item : results.toArray()) {
        if (!item.isObject()) continue;
        const QJsonObject o = item.toObject();
        const QJsonValue idValue = o.value(QLatin1String("id"));
        QString id;
        if (idValue.isString())
            id = idValue.toString();
        else if (idValue.isDouble())
            id = idValue.toVariant().toString();
        else if (idValue.isBool())
            id = idValue.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        else
            continue;
        const QString title = textOf(o, "name").trimmed();
        if (title.isEmpty()) continue;
        const QString audio = textOf(o, "audio").trimmed();
        if (!audio.startsWith(QLatin1String("https://"))) continue;
        out.append(std::make_shared<const MusicTrack>(
            MusicSource::jamendo, id, title, textOf(o, "artist_name").trimmed(), audio,
            httpsOrNone(textOf(o, "image")), secondsOf(o.value(QLatin1String("duration"))), false));
    }
    return out;
}

void JamendoProvider::search(const QString& text, MusicTracksDone done) {
    query({{QStringLiteral("search"), text.trimmed()},
           {QStringLiteral("order"), QStringLiteral("relevance")}},
          std::move(done));
}

void JamendoProvider::browse(const QString& key, MusicTracksDone done) {
    if (key == QLatin1String("popular")) {
        query({{QStringLiteral("order"), QStringLiteral("popularity_week")}}, std::move(done));
        return;
    }
    query({{QStringLiteral("tags"), key},
           {QStringLiteral("order"), QStringLiteral("popularity_week")}},
          std::move(done));
}

}  // namespace quillarene
