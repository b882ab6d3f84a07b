#include "support/tls_http_server.h"

#include <QSslSocket>
#include <QTimer>
#include <memory>

#include "support/throwaway_tls.h"

namespace quillarene::test {
namespace {

constexpr qint64 kPiece = 64 * 1024;
constexpr qint64 kAhead = 256 * 1024;

QByteArray reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 404:
            return "Not Found";
        default:
            return "Status";
    }
}

}  // namespace

TlsHttpServer::TlsHttpServer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {
    server_.setSslConfiguration(ThrowawayTls::instance().serverConfiguration());
    connect(&server_, &QSslServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* s = server_.nextPendingConnection()) serve(static_cast<QSslSocket*>(s));
    });
    server_.listen(QHostAddress::LocalHost, 0);
}

QString TlsHttpServer::url(const QString& path) const {
    return QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path);
}

int TlsHttpServer::totalRequests() const {
    int n = 0;
    for (int v : requests_) n += v;
    return n;
}

void TlsHttpServer::serve(QSslSocket* socket) {
    struct Exchange {
        QByteArray head;
        bool answered = false;
        Answer answer;
        qint64 sent = 0;
        bool done = false;
        QTimer* drip = nullptr;
    };
    auto x = std::make_shared<Exchange>();
    socket->setParent(this);
    auto bodySize = [x] {
        return x->answer.body.isEmpty() ? x->answer.fillBytes : qint64(x->answer.body.size());
    };
    auto piece = [x](qint64 from, qint64 n) {
        if (!x->answer.body.isEmpty()) return x->answer.body.mid(from, n);
        return QByteArray(int(n), 'x');
    };
    auto pump = [this, socket, x, bodySize, piece] {
        if (!x->answered || x->done || x->answer.dripMs > 0) return;
        while (x->sent < bodySize() &&
               socket->bytesToWrite() + socket->encryptedBytesToWrite() < kAhead) {
            const QByteArray p = piece(x->sent, std::min(kPiece, bodySize() - x->sent));
            socket->write(p);
            x->sent += p.size();
            written_ += p.size();
        }
        if (x->sent >= bodySize()) {
            x->done = true;
            socket->disconnectFromHost();
        }
    };
    connect(socket, &QSslSocket::encryptedBytesWritten, this, pump);
    connect(socket, &QSslSocket::readyRead, this, [this, socket, x, bodySize, piece, pump] {
        if (x->answered) return;
        x->head += socket->readAll();
        if (!x->head.contains("\r\n\r\n")) return;
        x->answered = true;
        const QList<QByteArray> first = x->head.left(x->head.indexOf("\r\n")).split(' ');
        const QByteArray path = first.size() > 1 ? first[1] : QByteArray("/");
        requests_[path] += 1;
        x->answer = handler_(path);
        QByteArray head = "HTTP/1.1 " + QByteArray::number(x->answer.status) + ' ' +
                          reason(x->answer.status) + "\r\nConnection: close\r\n";
        if (x->answer.contentLength)
            head += "Content-Length: " + QByteArray::number(bodySize()) + "\r\n";
        head += "\r\n";
        socket->write(head);
        if (x->answer.dripMs > 0) {
            x->drip = new QTimer(socket);
            connect(x->drip, &QTimer::timeout, socket, [this, socket, x, bodySize, piece] {
                if (x->sent >= bodySize()) {
                    x->drip->stop();
                    x->done = true;
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(piece(x->sent, 1));
                x->sent += 1;
                written_ += 1;
            });
            x->drip->start(x->answer.dripMs);
        } else {
            pump();
        }
    });
    connect(socket, &QSslSocket::disconnected, this, [this, socket, x] {
        if (!x->done && x->answered) ++cutOff_;
        x->done = true;
        socket->deleteLater();
    });
    connect(socket, &QSslSocket::errorOccurred, this,
            [socket](QAbstractSocket::SocketError) { socket->abort(); });
}

}  // namespace quillarene::test
