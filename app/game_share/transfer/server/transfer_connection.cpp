#include "game_share/transfer/server/transfer_connection.h"

#include <QSocketNotifier>
#include <QTcpSocket>
#include <algorithm>

#include "base/platform.h"
#include "game_share/transfer/server/file_send.h"
#include "game_share/transfer/server/http_request.h"
#include "game_share/transfer/server/windows_file_transmit.h"

namespace quillarene {
namespace {

constexpr qint64 kChunk = 1 << 20;
// Bytes kept queued on a socket before the next chunk is read; keeps a download's memory at
// a few MiB whatever the file size.
constexpr qint64 kWriteAhead = 2 * kChunk;
constexpr qsizetype kMaxHead = 16 * 1024;
constexpr qint64 kReadBuffer = 64 * 1024;
// A connection with no request in progress and no head begun is closed after this long.
constexpr qint64 kIdleMs = 60 * 1000;

const char* reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 206:
            return "Partial Content";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 413:
            return "Content Too Large";
        case 416:
            return "Range Not Satisfiable";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

}  // namespace

QByteArray statusHead(int status, const QList<std::pair<QByteArray, QByteArray>>& headers,
                      qint64 contentLength, bool closing) {
    QByteArray head;
    // One allocation for the whole head.
    head.reserve(256);
    head += "HTTP/1.1 ";
    head += QByteArray::number(status);
    head += ' ';
    head += reasonPhrase(status);
    head += "\r\n";
    for (const auto& [name, value] : headers) {
        head += name;
        head += ": ";
        head += value;
        head += "\r\n";
    }
    head += "content-length: ";
    head += QByteArray::number(contentLength);
    head += "\r\n";
    if (closing) head += "connection: close\r\n";
    head += "\r\n";
    return head;
}

GameTransferServer::Connection::Connection(GameTransferServer& owner, QTcpSocket* socket,
                                           QString peer, QObject* parent)
    : QObject(parent), owner_(owner), socket_(socket), peer_(std::move(peer)) {
    socket_->setParent(this);
    // Unread input stays in the kernel instead of piling up here.
    socket_->setReadBufferSize(kReadBuffer);
    // A peer that vanishes while idle would otherwise keep its connection for good.
    socket_->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    // The head and a small body leave in two writes; with Nagle on, the second waits for
    // the peer's delayed ack (about 40 ms per small file).
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket_, &QTcpSocket::readyRead, this, [this] { processInput(); });
    connect(socket_, &QTcpSocket::bytesWritten, this, [this] { onBytesWritten(); });
    connect(socket_, &QTcpSocket::disconnected, this, [this] { drop(); });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this] { drop(); });
    // Waits for a head: the whole of one within the head limit once it has begun (a new
    // connection owes one at once), and between answers the idle limit.
    idle_ = owner_.clock_->createTimer();
    idle_->setSingleShot(true);
    connect(idle_.get(), &Timer::timeout, this, [this] {
        if (!busy_) drop();
    });
    startWaiting(true);
    // A peer that stops reading would otherwise hold its request slot for good.
    stall_ = owner_.clock_->createTimer();
    stall_->setSingleShot(true);
    connect(stall_.get(), &Timer::timeout, this, [this] {
        if (headSent_) drop();
    });
}

void GameTransferServer::Connection::processInput() {
    if (dropped_ || busy_ || closing_) return;
    if (buffer_.isEmpty())
        buffer_ = socket_->readAll();
    else
        buffer_ += socket_->readAll();
    const qsizetype end = buffer_.indexOf("\r\n\r\n");
    if (end < 0) {
        if (buffer_.size() > kMaxHead) return refuse(431);
        // Trickling bytes do not keep a head alive: its limit runs from its first byte.
        if (!buffer_.isEmpty() && !headBegun_) waitForHead(true);
        return;
    }
    if (end > kMaxHead) return refuse(431);
    const QByteArray head = buffer_.left(end);
    buffer_.remove(0, end + 4);
    bool keepAlive = true;
    const std::optional<HttpRequestHead> request = HttpRequestHead::parse(head, &keepAlive);
    if (!request) return refuse(400);
    // Requests carry no body here; one that does would desynchronise the stream, so the
    // connection ends after its answer.
    const QByteArray length = request->header("content-length").value_or("0");
    if (!keepAlive || request->header("transfer-encoding") || length != "0") closing_ = true;
    busy_ = true;
    headBegun_ = false;
    idle_->stop();
    owner_.handle(*this, *request);
}

void GameTransferServer::Connection::reply(int status) {
    if (headSent_) return drop();
    writeHead(status, {}, 0);
    endPending_ = true;
    maybeComplete();
}

void GameTransferServer::Connection::writeHead(
    int status, const QList<std::pair<QByteArray, QByteArray>>& headers, qint64 contentLength,
    bool fileBody) {
    headSent_ = true;
    stall_->start(owner_.stallTimeoutMs_);
    QByteArray head = statusHead(status, headers, contentLength, closing_);
    if (fileBody && hasRawSend() && socket_->bytesToWrite() == 0) {
        const qint64 n = sendBytes(socket_->socketDescriptor(), head.constData(), head.size(),
                                   contentLength > 0);
        if (n < 0) return drop();
        head.remove(0, n);
        if (head.isEmpty()) return;
    }
    socket_->write(head);
}

void GameTransferServer::Connection::sendBody(const QByteArray& body) {
    socket_->write(body);
    endPending_ = true;
    maybeComplete();
}

void GameTransferServer::Connection::streamFile(std::unique_ptr<QFile> file, qint64 offset,
                                                qint64 length) {
    if (dropped_) return;
    file_ = std::move(file);
    offset_ = offset;
    remaining_ = length;
    sentFromCache_ = false;
    if constexpr (kWindowsBuild) {
        if (!transmit_) {
            transmit_ = new WindowsFileTransmit(
                [this](bool ok) {
                    transmitting_ = false;
                    if (dropped_) return;
                    if (!ok) return transmitFailed();
                    if (tookFromCache(transmit_->sent())) pump();
                },
                this);
        }
        zeroCopy_ = socket_->socketDescriptor() >= 0 && transmit_->open(file_->fileName());
    } else {
        zeroCopy_ = hasFileSend() && file_->handle() >= 0 && socket_->socketDescriptor() >= 0;
    }
    pump();
}

void GameTransferServer::Connection::drop() {
    if (dropped_) return;
    dropped_ = true;
    file_.reset();
    if (writable_) writable_->setEnabled(false);
    if constexpr (kWindowsBuild) {
        // Cancels a send in flight before the socket goes.
        delete transmit_;
        transmit_ = nullptr;
    }
    stall_->stop();
    idle_->stop();
    releaseSlot();
    owner_.forget(this);
    socket_->abort();
    deleteLater();
}

void GameTransferServer::Connection::refuse(int status) {
    closing_ = true;
    busy_ = true;
    reply(status);
}

void GameTransferServer::Connection::pump() {
    if (zeroCopy_) return pumpFromCache();
    while (file_ && remaining_ > 0 && socket_->bytesToWrite() < kWriteAhead) {
        const qint64 n = std::min(kChunk, remaining_);
        const QByteArray chunk = file_->read(n);
        // The file shrank under us: the promised length cannot be kept.
        if (chunk.size() != n) return drop();
        socket_->write(chunk);
        offset_ += n;
        remaining_ -= n;
        owner_.peakQueued_ = std::max(owner_.peakQueued_, socket_->bytesToWrite());
    }
    if (file_ && remaining_ == 0) {
        file_.reset();
        endPending_ = true;
    }
    maybeComplete();
}

void GameTransferServer::Connection::pumpFromCache() {
    if constexpr (kWindowsBuild) {
        if (!transmitFromCache()) return;
    } else {
        if (!sendFromCache()) return;
    }
    if (file_ && remaining_ == 0) {
        file_.reset();
        endPending_ = true;
    }
    maybeComplete();
}

bool GameTransferServer::Connection::transmitFromCache() {
    // Only the Windows build links the binding this needs.
    if constexpr (!kWindowsBuild) {
        return false;
    } else {
        if (transmitting_) return false;
        while (file_ && remaining_ > 0) {
            // What is left of the head goes first, through Qt's buffer.
            if (socket_->bytesToWrite() > 0) return false;
            const qint64 n = std::min(kChunk, remaining_);
            const WindowsFileTransmit::Step step =
                transmit_->start(socket_->socketDescriptor(), offset_, n);
            if (step == WindowsFileTransmit::Step::Pending) {
                transmitting_ = true;
                return false;
            }
            if (step == WindowsFileTransmit::Step::Failed) {
                transmitFailed();
                return false;
            }
            if (!tookFromCache(transmit_->sent())) return false;
        }
        return true;
    }
}

bool GameTransferServer::Connection::sendFromCache() {
    const qintptr socket = socket_->socketDescriptor();
    while (file_ && remaining_ > 0) {
        // What is left of the head goes first, through Qt's buffer.
        if (socket_->bytesToWrite() > 0) return false;
        const qint64 n = std::min(kChunk, remaining_);
        const FileSendStep step = sendFileRange(socket, file_->handle(), offset_, n);
        if (step.status == FileSendStep::Sent) {
            if (!tookFromCache(step.bytes)) return false;
            continue;
        }
        if (step.status == FileSendStep::WouldBlock)
            waitWritable(socket);
        else if (step.status == FileSendStep::Unsupported)
            copyTheRest();
        else
            drop();
        return false;
    }
    return true;
}

bool GameTransferServer::Connection::tookFromCache(qint64 bytes) {
    // The file shrank under us: the promised length cannot be kept.
    if (bytes <= 0) {
        drop();
        return false;
    }
    offset_ += bytes;
    remaining_ -= bytes;
    sentFromCache_ = true;
    owner_.peakQueued_ = std::max(owner_.peakQueued_, bytes);
    // The peer took bytes: the answer is moving.
    stall_->start(owner_.stallTimeoutMs_);
    return true;
}

void GameTransferServer::Connection::copyTheRest() {
    zeroCopy_ = false;
    if (!file_->seek(offset_)) return drop();
    pump();
}

void GameTransferServer::Connection::transmitFailed() {
    if (!sentFromCache_) return copyTheRest();
    drop();
}

void GameTransferServer::Connection::waitWritable(qintptr socket) {
    if (!writable_) {
        writable_ = new QSocketNotifier(socket, QSocketNotifier::Write, this);
        connect(writable_, &QSocketNotifier::activated, this, [this] {
            writable_->setEnabled(false);
            if (!dropped_) pump();
        });
    }
    writable_->setEnabled(true);
}

void GameTransferServer::Connection::onBytesWritten() {
    if (dropped_) return;
    // The peer took bytes: the answer is moving.
    if (headSent_) stall_->start(owner_.stallTimeoutMs_);
    if (file_ && zeroCopy_) {
        // Qt's own write notifier is still on while it reports; ours waits its turn.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!dropped_ && file_) pump();
            },
            Qt::QueuedConnection);
    } else if (file_) {
        pump();
    } else {
        maybeComplete();
    }
}

void GameTransferServer::Connection::maybeComplete() {
    if (dropped_ || !endPending_ || socket_->bytesToWrite() > 0) return;
    endPending_ = false;
    busy_ = false;
    headSent_ = false;
    stall_->stop();
    releaseSlot();
    if (closing_) {
        socket_->disconnectFromHost();
        return;
    }
    startWaiting(false);
    // Input that came while busy waits here, and raises no second signal. Pipelined
    // requests are taken from the event loop, not by recursion; anything later comes with
    // its own signal.
    if (!buffer_.isEmpty() || socket_->bytesAvailable() > 0)
        QMetaObject::invokeMethod(
            this, [this] { processInput(); }, Qt::QueuedConnection);
}

void GameTransferServer::Connection::startWaiting(bool fresh) {
    waitingSince_ = ++owner_.waits_;
    waitForHead(fresh);
}

void GameTransferServer::Connection::waitForHead(bool begun) {
    headBegun_ = begun;
    idle_->start(begun ? owner_.headTimeoutMs_ : kIdleMs);
}

void GameTransferServer::Connection::releaseSlot() {
    if (!holdsSlot_) return;
    holdsSlot_ = false;
    owner_.release();
}

}  // namespace quillarene
