#include "support/fake_cloud.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace quillarene::test {

namespace {

// What a streamed body is made and queued in.
constexpr qint64 kPiece = 64 * 1024;

QString keyOf(const QString& method, const QString& path) {
    return method + QLatin1Char(' ') + path;
}

QByteArray reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 429:
            return "Too Many Requests";
        default:
            return "Status";
    }
}

// Plain TCP, or TLS once it has a certificate.
class TlsCapableServer : public QTcpServer {
public:
    using QTcpServer::QTcpServer;
    std::optional<QSslConfiguration> tls;

protected:
    void incomingConnection(qintptr handle) override {
        if (!tls) {
            QTcpServer::incomingConnection(handle);
            return;
        }
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            return;
        }
        socket->setSslConfiguration(*tls);
        addPendingConnection(socket);
        socket->startServerEncryption();
    }
};

}  // namespace

void FakeCloud::serveTls(const QSslCertificate& certificate, const QSslKey& key) {
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(certificate);
    conf.setPrivateKey(key);
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    static_cast<TlsCapableServer*>(server_)->tls = conf;
    tls_ = true;
}

FakeCloud::FakeCloud(QObject* parent) : QObject(parent), server_(new TlsCapableServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, &FakeCloud::onConnection);
}

FakeCloud::~FakeCloud() = default;

bool FakeCloud::listen() { return server_->listen(QHostAddress::LocalHost, 0); }

quint16 FakeCloud::port() const { return server_->serverPort(); }

QString FakeCloud::baseUrl() const {
    return QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? "https" : "http").arg(port());
}

void FakeCloud::answer(const QString& method, const QString& path, CloudAnswer answer) {
    standing_.insert(keyOf(method, path), std::move(answer));
}

void FakeCloud::answerOnce(const QString& method, const QString& path, CloudAnswer answer) {
    once_[keyOf(method, path)].append(std::move(answer));
}

QList<CloudRequest> FakeCloud::requestsTo(const QString& method, const QString& path) const {
    QList<CloudRequest> found;
    for (const CloudRequest& r : requests_)
        if (r.method == method && r.path == path) found << r;
    return found;
}

void FakeCloud::releaseHeld() {
    auto held = std::exchange(held_, {});
    for (auto& [socket, answer] : held) {
        if (!socket) continue;
        answer.hold = false;
        write(socket, answer);
    }
}

void FakeCloud::onConnection() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket](qint64 n) {
            if (sending_.contains(socket)) sending_[socket].sentBytes += n;
        });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { ended(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            ended(socket);
            buffers_.remove(socket);
            paths_.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeCloud::onData(QTcpSocket* socket) {
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) return;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    CloudRequest request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = QString::fromLatin1(first.value(0));
    request.path = QString::fromLatin1(first.value(1));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (buffer.size() < headEnd + 4 + length) return;  // the body is still on its way
    request.body = buffer.mid(headEnd + 4, length);
    buffer.clear();
    requests_.append(request);
    paths_.insert(socket, request.path);
    maxPending_ = std::max(maxPending_, ++pending_);
    respond(socket, request);
}

void FakeCloud::respond(QTcpSocket* socket, const CloudRequest& request) {
    std::optional<CloudAnswer> answer;
    if (handler) answer = handler(request);
    const QString key = keyOf(request.method, request.path);
    if (!answer && !once_.value(key).isEmpty()) answer = once_[key].takeFirst();
    if (!answer && standing_.contains(key)) answer = standing_.value(key);
    if (!answer) answer = CloudAnswer::json(404, R"({"message":"not scripted"})");
    if (answer->hang) return;
    if (answer->hold) {
        held_.append({QPointer<QTcpSocket>(socket), *answer});
        return;
    }
    if (answer->delayMs > 0) {
        QPointer<QTcpSocket> guard(socket);
        const CloudAnswer delayed = *answer;
        QTimer::singleShot(answer->delayMs, this, [this, guard, delayed] {
            if (guard) write(guard, delayed);
        });
        return;
    }
    write(socket, *answer);
}

void FakeCloud::ended(QTcpSocket* socket) {
    const auto it = sending_.find(socket);
    if (it == sending_.end()) return;
    deliveries_.append(*it);
    sending_.erase(it);
}

void FakeCloud::write(QTcpSocket* socket, const CloudAnswer& answer) {
    --pending_;
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) + "\r\n";
    if (answer.contentType) head += "Content-Type: " + *answer.contentType + "\r\n";
    for (const auto& [name, value] : answer.headers) head += name + ": " + value + "\r\n";
    if (answer.dripMs > 0) {
        // Announces a body far longer than it will ever send.
        head += "Content-Length: " + QByteArray::number(answer.dripLength) +
                "\r\nConnection: close\r\n\r\n";
        socket->write(head);
        auto* drip = new QTimer(socket);
        connect(drip, &QTimer::timeout, socket, [socket] { socket->write("x"); });
        drip->start(answer.dripMs);
        return;
    }
    if (answer.stallAnnouncing > 0) {
        head += "Content-Length: " + QByteArray::number(answer.stallAnnouncing) + "\r\n\r\n";
        socket->write(head + answer.body);
        if (answer.cutShort) socket->disconnectFromHost();
        return;
    }
    const qint64 length = answer.streamBytes > 0 ? answer.streamBytes : answer.body.size();
    if (!answer.noLength) head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (answer.streamBytes > 0) return stream(socket, head, answer.streamBytes);
    sending_.insert(socket, {paths_.value(socket), head.size() + answer.body.size(), 0});
    socket->write(head + answer.body);
    socket->disconnectFromHost();
}

void FakeCloud::stream(QTcpSocket* socket, QByteArray head, qint64 bytes) {
    sending_.insert(socket, {paths_.value(socket), head.size() + bytes, 0});
    socket->write(head);
    auto left = std::make_shared<qint64>(bytes);
    auto more = [socket, left, bytes] {
        // A few pieces queued at a time: what the client has not taken stays unmade.
        while (*left > 0 && socket->bytesToWrite() < 4 * kPiece) {
            const qint64 n = std::min(kPiece, *left);
            QByteArray piece(n, 'a');
            if (*left == bytes) piece[0] = '"';
            if (*left == n) piece[n - 1] = '"';
            *left -= n;
            socket->write(piece);
        }
        if (*left == 0 && socket->bytesToWrite() == 0) socket->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, more);
    more();
}

}  // namespace quillarene::test
