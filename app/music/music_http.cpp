#include "music/music_http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QUrl>

#include "core/cloud/music_proxy.h"
#include "music/music_texts.h"

namespace quillarene {

QString& musicUserAgent() {
    static QString agent = QStringLiteral("QuillareneAgent");
    return agent;
}

QString musicQueryComponent(const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QString out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out.append(QLatin1Char(static_cast<char>(c)));
        } else if (c == ' ') {
            out.append(QLatin1Char('+'));
        } else {
            out.append(QLatin1Char('%'));
            out.append(QLatin1Char(hex[c >> 4]));
            out.append(QLatin1Char(hex[c & 0xF]));
        }
    }
    return out;
}

QString musicProxyUrl(const QString& address) {
    const std::optional<MusicProxy> proxy = musicProxy();
    if (!proxy) return address;
    if (!address.startsWith(QLatin1String("http://")) &&
        !address.startsWith(QLatin1String("https://")))
        return address;
    if (address.startsWith(proxy->base)) return address;
    return proxy->base + QStringLiteral("/p?u=") + musicQueryComponent(address) +
           QStringLiteral("&k=") + proxy->key;
}

MusicHttp::MusicHttp(Clock& clock, QList<QSslCertificate> extraCa, QObject* parent)
    : QObject(parent),
      clock_(clock),
      extraCa_(std::move(extraCa)),
      http_(new QNetworkAccessManager(this)) {}

void MusicHttp::get(const QString& address, const QList<std::pair<QByteArray, QByteArray>>& headers,
                    int deadlineMs, qint64 maxBytes, QObject* context,
                    std::function<void(const Outcome&)> done) {
    QNetworkRequest req{QUrl(address)};
    for (const auto& [name, value] : headers) req.setRawHeader(name, value);
    // Never from https down to http.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     int(QNetworkRequest::NoLessSafeRedirectPolicy));
    if (!extraCa_.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(extraCa_);
        req.setSslConfiguration(ssl);
    }
    BoundedExchange exchange;
    exchange.deadlineMs = deadlineMs;
    exchange.maxBytes = maxBytes;
    sendBounded(*http_, clock_, req, exchange, context, std::move(done));
}

namespace {

MusicJsonResult readJson(const MusicHttp::Outcome& outcome) {
    if (outcome.timedOut) return MusicException{texts::musicNoAnswer};
    if (!outcome.status) return MusicException{texts::musicNoConnection};
    if (*outcome.status != 200)
        return MusicException{texts::musicBadAnswerPrefix + QString::number(*outcome.status) +
                              QLatin1Char(')')};
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(outcome.body);
    if (decoder.hasError()) return MusicException{texts::musicNoConnection};
    // Wrapped in a list so a bare text, number, bool or null parses too; anything after the
    // first value leaves more than one item or a parse error.
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(
        (QStringLiteral("[") + text + QStringLiteral("]")).toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return MusicException{texts::musicNoConnection};
    return doc.array().at(0);
}

bool relayFailed(const MusicHttp::Outcome& o) {
    return o.timedOut || o.tooLarge || !o.status || *o.status == 403 || *o.status >= 500;
}

}  // namespace

void musicGetJson(MusicHttp& client, const QString& address, QObject* context,
                  std::function<void(MusicJsonResult)> done) {
    const QList<std::pair<QByteArray, QByteArray>> headers{
        {"User-Agent", musicUserAgent().toUtf8()}, {"Accept", "application/json"}};
    const QString relayed = musicProxyUrl(address);
    MusicHttp* http = &client;
    auto direct = [http, address, headers, context, done] {
        http->get(address, headers, MusicHttp::jsonDeadlineMs, MusicHttp::jsonCap, context,
                  [done](const MusicHttp::Outcome& o) { done(readJson(o)); });
    };
    if (relayed == address) {
        direct();
        return;
    }
    client.get(relayed, headers, MusicHttp::jsonDeadlineMs, MusicHttp::jsonCap, context,
               [direct, done](const MusicHttp::Outcome& o) {
                   if (relayFailed(o)) {
                       direct();
                       return;
                   }
                   done(readJson(o));
               });
}

}  // namespace quillarene
