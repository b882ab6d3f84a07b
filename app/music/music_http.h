#pragma once

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <functional>
#include <variant>

#include "base/clock.h"
#include "core/cloud/bounded_exchange.h"
#include "music/music_track.h"

class QNetworkAccessManager;

namespace quillarene {

// Set once by the music service: the product name, "Agent", "/" and the version.
QString& musicUserAgent();

// The relayed form of an address, or the address unchanged (no relay, not http(s), or already
// relayed).
QString musicProxyUrl(const QString& address);

// UTF-8 bytes; A-Z a-z 0-9 - . _ ~ stay, a space becomes "+", every other byte %XX.
QString musicQueryComponent(const QString& text);

using MusicJsonResult = std::variant<QJsonValue, MusicException>;

// One provider's HTTP client: GETs with a deadline on the whole exchange and a cap on the
// body, enforced while reading. Extra CA certificates are for loopback servers in tests.
class MusicHttp : public QObject {
    Q_OBJECT
public:
    using Outcome = BoundedAnswer;
    static constexpr qint64 jsonCap = 8 * 1024 * 1024;
    static constexpr int jsonDeadlineMs = 8000;

    MusicHttp(Clock& clock, QList<QSslCertificate> extraCa = {}, QObject* parent = nullptr);

    void get(const QString& address, const QList<std::pair<QByteArray, QByteArray>>& headers,
             int deadlineMs, qint64 maxBytes, QObject* context,
             std::function<void(const Outcome&)> done);
    Clock& clock() const { return clock_; }

private:
    Clock& clock_;
    QList<QSslCertificate> extraCa_;
    QNetworkAccessManager* http_;
};

// GET of an absolute address: relay first when one is set (falling back to the direct address
// on a failed attempt, 403 or 5xx), JSON of a 200 answer, else a MusicException.
void musicGetJson(MusicHttp& client, const QString& address, QObject* context,
                  std::function<void(MusicJsonResult)> done);

}  // namespace quillarene
