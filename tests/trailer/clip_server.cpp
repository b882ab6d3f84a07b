#include "clip_server.h"

#include <QFile>
#include <QRegularExpression>

namespace quillarene::test {
namespace {

constexpr qint64 kStallAfterBytes = 64 * 1024;

QByteArray typeOf(const QString& name) {
    if (name.endsWith(QLatin1String(".mp4"))) return "video/mp4";
    if (name.endsWith(QLatin1String(".webm"))) return "video/webm";
    if (name.endsWith(QLatin1String(".png"))) return "image/png";
    return "application/octet-stream";
}

}  // namespace

ClipServer::ClipServer(QString folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)) {
    connect(&server_, &QTcpServer::newConnection, this, &ClipServer::onConnection);
    server_.listen(QHostAddress::LocalHost, 0);
}

ClipServer::~ClipServer() {
    for (const auto& socket : open_)
        if (socket) socket->abort();
}

QString ClipServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void ClipServer::setText(const QString& name, const QByteArray& body, const QByteArray& type) {
    texts_.insert(name, {body, type});
}

void ClipServer::onConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        open_.append(socket);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) return;
            const QByteArray head = buffer->left(end);
            buffer->remove(0, end + 4);
            answer(socket, head);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void ClipServer::answer(QTcpSocket* socket, const QByteArray& head) {
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    const QString path = QString::fromUtf8(first.value(1));
    ++total_;
    ++seen_[path];
    const qsizetype slash = path.indexOf(QLatin1Char('/'), 1);
    const QString route = path.mid(1, slash - 1);
    const QString name = slash < 0 ? QString() : path.mid(slash + 1);

    if (route == QLatin1String("hang")) return;

    QByteArray body;
    QByteArray type;
    if (route == QLatin1String("text") && texts_.contains(name)) {
        body = texts_.value(name).first;
        type = texts_.value(name).second;
    } else {
        QFile file(folder_ + QLatin1Char('/') + name);
        if (name.contains(QLatin1String("..")) || !file.open(QIODevice::ReadOnly)) {
            socket->write(
                "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        body = file.readAll();
        type = typeOf(name);
    }

    if (route == QLatin1String("stall")) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + type +
                      "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
        socket->write(body.left(kStallAfterBytes));
        return;
    }

    qint64 from = 0;
    qint64 to = body.size() - 1;
    bool ranged = false;
    static const QRegularExpression range(QStringLiteral("^range:\\s*bytes=(\\d+)-(\\d*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (const QByteArray& line : lines) {
        const auto match = range.match(QString::fromUtf8(line.trimmed()));
        if (!match.hasMatch()) continue;
        from = match.captured(1).toLongLong();
        if (!match.captured(2).isEmpty()) to = qMin(to, match.captured(2).toLongLong());
        ranged = true;
    }
    if (ranged && from >= body.size()) {
        socket->write("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
                      QByteArray::number(body.size()) +
                      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    const QByteArray part = body.mid(from, to - from + 1);
    QByteArray reply = ranged ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
    reply += "Content-Type: " + type +
             "\r\nAccept-Ranges: bytes\r\nContent-Length: " + QByteArray::number(part.size()) +
             "\r\nConnection: close\r\n";
    if (ranged)
        reply += "Content-Range: bytes " + QByteArray::number(from) + "-" +
                 QByteArray::number(from + part.size() - 1) + "/" +
                 QByteArray::number(body.size()) + "\r\n";
    reply += "\r\n";
    socket->write(reply);
    socket->write(part);
    socket->disconnectFromHost();
}

}  // namespace quillarene::test
