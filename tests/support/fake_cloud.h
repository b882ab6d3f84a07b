#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QTcpServer;
class QSslCertificate;
class QSslKey;
class QTcpSocket;

namespace quillarene::test {

// How much of one answer left the server before its connection ended.
struct CloudDelivery {
    QString path;
    qint64 answerBytes = 0;  // status line, headers and body
    qint64 sentBytes = 0;    // handed to the system before the connection ended
};

// One request the cloud received. Header names are lower case.
struct CloudRequest {
    QString method;
    QString path;  // with the query
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
};

// How the cloud answers one request.
struct CloudAnswer {
    int status = 200;
    QByteArray body;
    // Sent as Content-Type unless absent.
    std::optional<QByteArray> contentType = QByteArray("application/json");
    int delayMs = 0;
    // Never answers (the connection stays open).
    bool hang = false;
    // Sends the status line and headers, then one body byte every dripMs without end.
    int dripMs = 0;
    // The Content-Length a drip announces.
    qint64 dripLength = 100000000;
    // Waits until the test calls releaseHeld().
    bool hold = false;
    // More header lines, e.g. {"Location", "..."}.
    QList<std::pair<QByteArray, QByteArray>> headers;
    // No Content-Length: the body ends where the connection closes.
    bool noLength = false;
    // When above 0: announces this Content-Length, sends body, then stays silent with the
    // connection open (a download that stalls part-way), or with cutShort closes it.
    qint64 stallAnnouncing = 0;
    bool cutShort = false;
    // When above 0: the body is a JSON text of this many bytes (a quoted run of letters),
    // made as the socket drains, so the cloud never holds it whole.
    qint64 streamBytes = 0;

    static CloudAnswer json(int status, const QByteArray& body) { return {status, body}; }
};

// The maker's cloud on 127.0.0.1 (port chosen by the system): a small HTTP/1.1 responder that
// answers each request as the test scripted it (method and path with query) and records it.
// Unscripted requests get 404. Each answer closes its connection.
class FakeCloud : public QObject {
public:
    explicit FakeCloud(QObject* parent = nullptr);
    ~FakeCloud() override;

    bool listen();
    // Serves HTTPS with this certificate from then on (call before listen).
    void serveTls(const QSslCertificate& certificate, const QSslKey& key);
    quint16 port() const;
    QString baseUrl() const;

    // The answer to every request of method and path.
    void answer(const QString& method, const QString& path, CloudAnswer answer);
    // Answers taken in turn before the standing answer of the same request.
    void answerOnce(const QString& method, const QString& path, CloudAnswer answer);
    // Asked first for every request; nothing falls back to the scripted answers.
    std::function<std::optional<CloudAnswer>(const CloudRequest&)> handler;

    // Answers every request held so far.
    void releaseHeld();
    int heldCount() const { return static_cast<int>(held_.size()); }

    const QList<CloudRequest>& requests() const { return requests_; }
    // The most requests that were received but not yet answered at one moment.
    int maxConcurrent() const { return maxPending_; }
    // One entry per answered connection that has ended.
    const QList<CloudDelivery>& deliveries() const { return deliveries_; }
    QList<CloudRequest> requestsTo(const QString& method, const QString& path) const;
    int count(const QString& method, const QString& path) const {
        return static_cast<int>(requestsTo(method, path).size());
    }

private:
    struct Pending {
        QByteArray buffer;
    };
    void onConnection();
    void onData(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const CloudRequest& request);
    void write(QTcpSocket* socket, const CloudAnswer& answer);
    void stream(QTcpSocket* socket, QByteArray head, qint64 bytes);
    void ended(QTcpSocket* socket);

    QTcpServer* server_;
    bool tls_ = false;
    QHash<QString, CloudAnswer> standing_;
    QHash<QString, QList<CloudAnswer>> once_;
    QList<CloudRequest> requests_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    QList<std::pair<QPointer<QTcpSocket>, CloudAnswer>> held_;
    int pending_ = 0;
    int maxPending_ = 0;
    QHash<QTcpSocket*, QString> paths_;
    QHash<QTcpSocket*, CloudDelivery> sending_;
    QList<CloudDelivery> deliveries_;
};

}  // namespace quillarene::test
