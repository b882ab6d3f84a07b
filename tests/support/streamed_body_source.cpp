#include "support/streamed_body_source.h"

#include <QTcpSocket>

namespace quillarene::test {
namespace {

constexpr qint64 kPiece = 1 << 20;

}  // namespace

StreamedBodySource::StreamedBodySource(qint64 size, Next next)
    : size_(size), next_(std::move(next)) {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = server_.nextPendingConnection()) serve(s);
    });
}

void StreamedBodySource::serve(QTcpSocket* socket) {
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    if (started_) {
        socket->disconnectFromHost();
        return;
    }
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        head_ += socket->readAll();
        if (!head_.contains("\r\n\r\n") || started_) return;
        started_ = true;
        socket->write("HTTP/1.1 200 OK\r\ncontent-type: application/json\r\ncontent-length: " +
                      QByteArray::number(size_) + "\r\nconnection: close\r\n\r\n");
        pump(socket);
    });
    connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { pump(socket); });
}

void StreamedBodySource::pump(QTcpSocket* socket) {
    while (sent_ < size_ && socket->bytesToWrite() < 4 * kPiece) {
        const QByteArray piece = next_(std::min(kPiece, size_ - sent_));
        if (piece.isEmpty()) break;
        sent_ += piece.size();
        socket->write(piece);
    }
}

}  // namespace quillarene::test
