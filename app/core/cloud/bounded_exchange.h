#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace quillarene {

class Clock;

// How one bounded exchange ended.
struct BoundedAnswer {
    std::optional<int> status;  // absent when no whole answer was read
    QByteArray body;
    std::optional<QByteArray> contentType;  // absent when the answer named none
    bool timedOut = false;
    bool tooLarge = false;
};

struct BoundedExchange {
    QString verb = QStringLiteral("GET");  // GET, DELETE, PUT, PATCH; anything else is POST
    std::optional<QByteArray> body;        // sent with PUT, PATCH and POST
    int deadlineMs = 0;                    // the whole exchange, up to the answer's last byte
    qint64 maxBytes = 0;                   // the largest answer body taken; 0 for no ceiling
    // A redirect that was not followed is the answer it is, not a failure of the exchange.
    bool unfollowedRedirectAnswers = false;
};

// Sends request with a deadline kept on clock. An answer body over the ceiling is refused as
// soon as the bytes read pass it, so no more than about the ceiling is ever held (a length
// the answer only announces refuses nothing: a trickling server still meets the deadline).
// done runs on the event loop, unless receiver is gone by then.
void sendBounded(QNetworkAccessManager& http, Clock& clock, QNetworkRequest request,
                 const BoundedExchange& exchange, QObject* receiver,
                 std::function<void(const BoundedAnswer&)> done);

}  // namespace quillarene
