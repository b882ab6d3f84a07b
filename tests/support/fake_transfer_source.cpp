#include "support/fake_transfer_source.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace quillarene::test {
namespace {

QString decode(const QByteArray& text) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

QByteArray statusLine(int status) {
    const char* text = status == 200   ? "OK"
                       : status == 206 ? "Partial Content"
                       : status == 503 ? "Service Unavailable"
                       : status == 404 ? "Not Found"
                                       : "Status";
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + text + "\r\n";
}

}  // namespace

FakeTransferSource::FakeTransferSource(Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock), server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, &FakeTransferSource::onConnection);
}

FakeTransferSource::~FakeTransferSource() {
    for (QTcpSocket* s : std::as_const(sockets_)) s->disconnect(this);
}

bool FakeTransferSource::listen() { return server_->listen(QHostAddress::LocalHost, 0); }

quint16 FakeTransferSource::port() const { return server_->serverPort(); }

QList<SourceRequest> FakeTransferSource::fileRequests(const QString& p) const {
    QList<SourceRequest> out;
    for (const SourceRequest& r : requests_)
        if (r.path == QLatin1String("/xfer/file") && r.p == p) out.append(r);
    return out;
}

void FakeTransferSource::onConnection() {
    while (QTcpSocket* s = server_->nextPendingConnection()) {
        sockets_.insert(s);
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            sockets_.remove(s);
            buffers_.remove(s);
            s->deleteLater();
        });
    }
}

void FakeTransferSource::onData(QTcpSocket* socket) {
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    // One request per connection is all the copier needs from us; later ones wait their turn.
    for (;;) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QByteArray head = buffer.left(end);
        buffer.remove(0, end + 4);
        answer(socket, head);
        if (!sockets_.contains(socket) || socket->property("held").toBool()) return;
    }
}

void FakeTransferSource::answer(QTcpSocket* socket, const QByteArray& head) {
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    const QByteArray target = first.value(1);
    SourceRequest r;
    r.atMs = clock_.monotonicMs();
    const qsizetype q = target.indexOf('?');
    r.path = decode(q < 0 ? target : target.left(q));
    if (q >= 0) {
        for (const QByteArray& pair : target.mid(q + 1).split('&')) {
            const qsizetype eq = pair.indexOf('=');
            const QString k = decode(pair.left(eq));
            const QString v = decode(pair.mid(eq + 1));
            if (k == QLatin1String("p")) r.p = v;
            if (k == QLatin1String("key")) r.key = v;
            if (k == QLatin1String("dst")) r.dst = v;
        }
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed().toLower();
        if (name == "range") r.range = line.mid(colon + 1).trimmed();
        if (name == "x-xfer-token") r.token = line.mid(colon + 1).trimmed();
    }
    requests_.append(r);

    auto reply = [socket](int status, const QByteArray& extra, const QByteArray& body) {
        socket->write(statusLine(status) + extra +
                      "content-length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    };
    if (r.path == QLatin1String("/xfer/manifest")) {
        if (manifestBusy_ > 0) {
            --manifestBusy_;
            return reply(503, {}, {});
        }
        const QByteArray body = manifestStatus_ == 200 ? manifestBody_ : QByteArray();
        if (manifestHeadDelayMs_ > 0) {
            // Nothing more is read from this connection until the answer has gone.
            socket->setProperty("held", true);
            const int status = manifestStatus_;
            clock_.callLater(manifestHeadDelayMs_, socket, [socket, reply, status, body] {
                socket->setProperty("held", false);
                reply(status, "content-type: application/json\r\n", body);
            });
            return;
        }
        return reply(manifestStatus_, "content-type: application/json\r\n", body);
    }
    if (r.path != QLatin1String("/xfer/file") || !files_.contains(r.p)) return reply(404, {}, {});

    SourceFileRule& rule = rules_[r.p];
    const int seen = served_[r.p]++;
    if (rule.headDelayMs > 0) {
        socket->setProperty("held", true);
        clock_.callLater(rule.headDelayMs, socket, [this, socket, r, seen] {
            socket->setProperty("held", false);
            serveFile(socket, r, seen);
        });
        return;
    }
    serveFile(socket, r, seen);
}

void FakeTransferSource::serveFile(QTcpSocket* socket, const SourceRequest& r, int seen) {
    auto reply = [socket](int status, const QByteArray& body) {
        socket->write(statusLine(status) + "content-length: " + QByteArray::number(body.size()) +
                      "\r\n\r\n" + body);
    };
    SourceFileRule& rule = rules_[r.p];
    if (rule.busyTimes > 0) {
        --rule.busyTimes;
        return reply(503, {});
    }
    if (rule.status != 0) return reply(rule.status, {});

    const QByteArray& content = files_[r.p];
    qint64 from = 0;
    if (!rule.ignoreRange && r.range.startsWith("bytes=") && r.range.endsWith('-'))
        from = r.range.mid(6, r.range.size() - 7).toLongLong();
    const QByteArray body = content.mid(from);
    const bool grown = rule.grownBy > 0 && (rule.grownTimes < 0 || seen < rule.grownTimes);
    const qint64 declared = grown ? content.size() + rule.grownBy : content.size();
    QByteArray headText = from > 0 ? statusLine(206) : statusLine(200);
    if (from > 0)
        headText += "content-range: bytes " + QByteArray::number(from) + '-' +
                    QByteArray::number(declared - 1) + '/' + QByteArray::number(declared) + "\r\n";
    headText += "content-length: " + QByteArray::number(declared - from) + "\r\n\r\n";

    if (grown) {
        socket->write(headText + body);
        socket->flush();
        socket->setProperty("held", true);
        const QByteArray more(rule.grownBy, 'G');
        const bool cut = rule.grownCut;
        clock_.callLater(rule.growPauseMs, socket, [socket, more, cut] {
            if (cut) return socket->disconnectFromHost();
            socket->write(more);
            socket->setProperty("held", false);
        });
        return;
    }

    if (rule.dropAfter >= 0 && rule.dropTimes > 0) {
        --rule.dropTimes;
        socket->write(headText + body.left(rule.dropAfter));
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    if (rule.stallAfter >= 0 && (rule.stallTimes < 0 || seen < rule.stallTimes)) {
        socket->write(headText + body.left(rule.stallAfter));
        socket->setProperty("held", true);
        return;
    }
    socket->write(headText + body);
}

}  // namespace quillarene::test
