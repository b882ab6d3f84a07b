#include "core/cloud/bounded_exchange.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <memory>

#include "base/clock.h"

namespace quillarene {

void sendBounded(QNetworkAccessManager& http, Clock& clock, QNetworkRequest request,
                 const BoundedExchange& exchange, QObject* receiver,
                 std::function<void(const BoundedAnswer&)> done) {
    // Our own deadline covers the whole exchange; Qt's transfer time-out only sees idle time.
    request.setTransferTimeout(0);
    const QString& verb = exchange.verb;
    const QByteArray payload = exchange.body.value_or(QByteArray());
    QNetworkReply* reply = nullptr;
    if (verb == QLatin1String("GET"))
        reply = http.get(request);
    else if (verb == QLatin1String("DELETE"))
        reply = http.deleteResource(request);
    else if (verb == QLatin1String("PUT"))
        reply = http.put(request, payload);
    else if (verb == QLatin1String("PATCH"))
        reply = http.sendCustomRequest(request, "PATCH", payload);
    else
        reply = http.post(request, payload);

    auto answer = std::make_shared<BoundedAnswer>();
    Timer* deadline = clock.createTimer().release();
    deadline->setParent(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &Timer::timeout, reply, [reply, answer] {
        answer->timedOut = true;
        reply->abort();
    });
    const qint64 maxBytes = exchange.maxBytes;
    if (maxBytes > 0) {
        // Refused as soon as the bytes read pass the ceiling, before the rest is read. The
        // reply holds at most twice the ceiling, however late its readyRead is seen, so a
        // sender that keeps sending is held back by the socket.
        reply->setReadBufferSize(2 * maxBytes);
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, answer, maxBytes] {
            if (answer->tooLarge || reply->bytesAvailable() <= maxBytes) return;
            answer->tooLarge = true;
            reply->abort();
        });
    }
    const bool redirectAnswers = exchange.unfollowedRedirectAnswers;
    const bool hasReceiver = receiver != nullptr;
    QPointer<QObject> guard(receiver);
    QObject::connect(
        reply, &QNetworkReply::finished, reply,
        [reply, deadline, answer, done, redirectAnswers, hasReceiver, guard] {
            deadline->stop();
            reply->deleteLater();
            const QNetworkReply::NetworkError error = reply->error();
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // Transport failures (below 200) end the exchange even after a status line came.
            const bool unfollowed =
                redirectAnswers && error == QNetworkReply::InsecureRedirectError;
            const bool transportFailed =
                error != QNetworkReply::NoError && !unfollowed && static_cast<int>(error) < 200;
            if (!answer->timedOut && !answer->tooLarge && !transportFailed && status.isValid()) {
                answer->status = status.toInt();
                answer->body = reply->readAll();
                if (reply->hasRawHeader("Content-Type"))
                    answer->contentType = reply->rawHeader("Content-Type");
            }
            if (hasReceiver && !guard) return;
            done(*answer);
        });
    deadline->start(exchange.deadlineMs);
}

}  // namespace quillarene
