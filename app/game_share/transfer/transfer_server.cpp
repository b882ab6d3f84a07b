#include "game_share/transfer/transfer_server.h"

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <exception>
#include <memory>

#include "base/clock.h"
#include "base/text_match.h"
#include "game_share/transfer/file_send.h"
#include "game_share/transfer/manifest_walk.h"

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "base/platform.h"
#include "game_share/transfer/windows_file_transmit.h"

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

// The file p names inside the game's folder, judged by its path: 404 when it is missing, a
// link or not a file, 403 when resolving links takes it outside the folder, else 0 with its
// local path and size.
int checkFilePath(const PcFiles& files, QString p, const ShareableGame& game, QString* path,
                  qint64* size) {
    const QString pcPath = game.dir + u'\\' + p.replace(u'/', u'\\');
    const QFileInfo info(files.toLocal(pcPath));
    // A folder is not a file either.
    if (!info.exists() || info.isSymbolicLink() || info.isJunction() || !info.isFile()) return 404;

    const QString realDir = QFileInfo(files.toLocal(game.dir)).canonicalFilePath();
    const QString realFile = info.canonicalFilePath();
    // Names differing in case are different folders except on Windows.
    const Qt::CaseSensitivity cs = kWindowsBuild ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (realDir.isEmpty() || realFile.isEmpty() || !realFile.startsWith(realDir + u'/', cs))
        return 403;
    *path = info.filePath();
    *size = info.size();
    return 0;
}

#ifdef Q_OS_LINUX
// Opens the plain file at relative below the open folder dirFd when no segment of relative is
// a link: then it lies inside the folder by construction, and none of the path checks' link
// resolving is needed. Gives the descriptor and the file's size, or -1 when the path needs the full
// checks (a link on the way, a name spelled in another case, no such file, something not a file).
int openPlainInside(int dirFd, const QString& relative, qint64* size) {
    open_how how{};
    // Non-blocking: a FIFO in the folder must not hang the event loop before it is refused.
    how.flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
    const QByteArray name = QFile::encodeName(relative);
    int fd;
    do {
        fd = int(::syscall(SYS_openat2, dirFd, name.constData(), &how, sizeof how));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    *size = qint64(st.st_size);
    return fd;
}

// Closes a descriptor when it goes out of scope.
struct ScopedFd {
    int fd = -1;
    ~ScopedFd() {
        if (fd >= 0) ::close(fd);
    }
};
#endif

}  // namespace

// One client connection: reads request heads, one at a time, and writes their answers.
class GameTransferServer::Connection : public QObject {
public:
    Connection(GameTransferServer& owner, QTcpSocket* socket, QString peer, QObject* parent)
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

    const QString& peer() const { return peer_; }
    bool dropped() const { return dropped_; }
    // Waiting for a whole head (none is being answered).
    bool waiting() const { return !busy_ && !dropped_; }
    // Orders the waiting connections: smaller has waited longer.
    quint64 waitingSince() const { return waitingSince_; }
    void takeSlot() { holdsSlot_ = true; }

    void processInput() {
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

    void reply(int status) {
        if (headSent_) return drop();
        writeHead(status, {}, 0);
        endPending_ = true;
        maybeComplete();
    }

    // With fileBody, the head goes out ahead of a body sent from the file cache: straight to
    // the socket while nothing else waits in it, held by the kernel for the body's first bytes.
    void writeHead(int status, const QList<std::pair<QByteArray, QByteArray>>& headers,
                   qint64 contentLength, bool fileBody = false) {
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

    void sendBody(const QByteArray& body) {
        socket_->write(body);
        endPending_ = true;
        maybeComplete();
    }

    // Sends length bytes of file from offset, where the file already stands.
    void streamFile(std::unique_ptr<QFile> file, qint64 offset, qint64 length) {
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

    void drop() {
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

private:
    void refuse(int status) {
        closing_ = true;
        busy_ = true;
        reply(status);
    }

    void pump() {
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

    // The body from the file cache, a chunk per call, while the socket takes it; a full
    // socket is waited out with a notifier of our own.
    void pumpFromCache() {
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

    // TransmitFile, one overlapped send at a time; its end comes as ended(). False while the
    // body waits (or has gone another way).
    bool transmitFromCache() {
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

    // sendfile on the socket's own notifier; false as above.
    bool sendFromCache() {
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

    // Counts bytes the kernel took from the file cache; false when the connection is dropped.
    bool tookFromCache(qint64 bytes) {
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

    // This file or socket has no zero-copy path: the rest goes in chunks.
    void copyTheRest() {
        zeroCopy_ = false;
        if (!file_->seek(offset_)) return drop();
        pump();
    }

    // Before any byte left this way the chunked path may still take over; after, the
    // connection is gone.
    void transmitFailed() {
        if (!sentFromCache_) return copyTheRest();
        drop();
    }

    void waitWritable(qintptr socket) {
        if (!writable_) {
            writable_ = new QSocketNotifier(socket, QSocketNotifier::Write, this);
            connect(writable_, &QSocketNotifier::activated, this, [this] {
                writable_->setEnabled(false);
                if (!dropped_) pump();
            });
        }
        writable_->setEnabled(true);
    }

    void onBytesWritten() {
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

    void maybeComplete() {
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

    // From now on the connection waits for a head: a new one owes its first at once.
    void startWaiting(bool fresh) {
        waitingSince_ = ++owner_.waits_;
        waitForHead(fresh);
    }

    // With begun, the head limit runs from now; else the idle limit.
    void waitForHead(bool begun) {
        headBegun_ = begun;
        idle_->start(begun ? owner_.headTimeoutMs_ : kIdleMs);
    }

    void releaseSlot() {
        if (!holdsSlot_) return;
        holdsSlot_ = false;
        owner_.release();
    }

    GameTransferServer& owner_;
    QTcpSocket* socket_;
    QString peer_;
    std::unique_ptr<Timer> idle_;
    std::unique_ptr<Timer> stall_;
    QByteArray buffer_;
    std::unique_ptr<QFile> file_;
    QSocketNotifier* writable_ = nullptr;
    quint64 waitingSince_ = 0;
    qint64 offset_ = 0;
    qint64 remaining_ = 0;
    bool zeroCopy_ = false;
    bool sentFromCache_ = false;
    WindowsFileTransmit* transmit_ = nullptr;  // a child; TransmitFile on Windows
    bool transmitting_ = false;
    bool busy_ = false;
    bool headBegun_ = false;
    bool closing_ = false;
    bool headSent_ = false;
    bool endPending_ = false;
    bool holdsSlot_ = false;
    bool dropped_ = false;
};

// ---- Server ---------------------------------------------------------------------------------

GameTransferServer::GameTransferServer(QString sourceId, Lookup lookup, KeyProvider keyProvider,
                                       QObject* parent)
    : QObject(parent),
      sourceId_(std::move(sourceId)),
      lookup_(std::move(lookup)),
      keyProvider_(std::move(keyProvider)),
      clock_(&SystemClock::instance()),
      stopWalks_(std::make_shared<std::atomic<bool>>(false)) {
    // Two walks at a time: the disk is the limit, and other requests keep a core.
    walkers_.setMaxThreadCount(2);
}

GameTransferServer::~GameTransferServer() {
    stop();
    // Connections are children of this object's listener; none may outlive the counters.
    const auto children = findChildren<QTcpServer*>();
    qDeleteAll(children);
    walkers_.waitForDone();
}

void GameTransferServer::setClock(Clock* clock) {
    clock_ = clock ? clock : &SystemClock::instance();
}

bool GameTransferServer::start() {
    if (server_ && server_->isListening()) return true;
    auto* server = new QTcpServer(this);
    if (!server->listen(bindAddress_, port_)) {
        delete server;
        return false;
    }
    connect(server, &QTcpServer::newConnection, this, [this] { onNewConnection(); });
    server_ = server;
    return true;
}

void GameTransferServer::stop() {
    QTcpServer* server = server_;
    server_ = nullptr;
    if (!server) return;
    server->close();
    stopWalks_->store(true);
    stopWalks_ = std::make_shared<std::atomic<bool>>(false);
    const QSet<Connection*> open = connections_;
    for (Connection* c : open) c->drop();
    server->deleteLater();
}

bool GameTransferServer::isListening() const { return server_ && server_->isListening(); }

quint16 GameTransferServer::serverPort() const { return isListening() ? server_->serverPort() : 0; }

QString GameTransferServer::peerAddressText(const QTcpSocket& socket) const {
    const QHostAddress peer = socket.peerAddress();
    return peer.isNull() ? QString() : peer.toString();
}

qint64 GameTransferServer::nowMs() const {
    // The system clock's answer is a local date, a time-zone lookup per request for a number
    // that needs none.
    if (clock_ == &SystemClock::instance()) return QDateTime::currentMSecsSinceEpoch();
    return clock_->now().toMSecsSinceEpoch();
}

void GameTransferServer::onNewConnection() {
    QTcpServer* server = server_;
    if (!server) return;
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        // Judged before a byte is read: a stranger or a flood costs no buffers.
        QString peer = peerAddressText(*socket);
        // Only the IPv4-mapped prefix is taken off; any other IPv6 form is not a LAN peer here.
        if (peer.startsWith(QLatin1String("::ffff:"), Qt::CaseInsensitive)) peer = peer.mid(7);
        if (!CopyCommand::isLanIpv4(peer)) {
            refuseAtOnce(socket, 403);
            continue;
        }
        bool busy = perPeer_.value(peer) >= maxPerPeer_;
        // Heads that never finish must not keep a genuine request out: the connection that
        // has waited longest for one goes first.
        if (!busy && connections_.size() >= maxConnections_) busy = !makeRoom();
        if (busy) {
            // Busy, as when all request slots are taken: a copier waits and asks again.
            refuseAtOnce(socket, 503);
            continue;
        }
        auto* c = new Connection(*this, socket, peer, server);
        connections_.insert(c);
        ++perPeer_[peer];
        c->processInput();
    }
}

void GameTransferServer::refuseAtOnce(QTcpSocket* socket, int status) {
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    socket->write(statusHead(status, {}, 0, true));
    // A few bytes into an empty send buffer: they leave now, and the socket closes with them.
    socket->flush();
    if (socket->bytesToWrite() > 0) socket->abort();
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState) socket->deleteLater();
}

void GameTransferServer::forget(Connection* c) {
    if (!connections_.remove(c)) return;
    const auto it = perPeer_.find(c->peer());
    if (it != perPeer_.end() && --it.value() <= 0) perPeer_.erase(it);
}

bool GameTransferServer::makeRoom() {
    Connection* longest = nullptr;
    for (Connection* c : std::as_const(connections_))
        if (c->waiting() && (!longest || c->waitingSince() < longest->waitingSince())) longest = c;
    if (!longest) return false;
    longest->drop();
    return true;
}

bool GameTransferServer::tryAcquire() {
    if (running_ >= kMaxRequests) return false;
    ++running_;
    return true;
}

void GameTransferServer::release() {
    if (running_ > 0) --running_;
}

void GameTransferServer::handle(Connection& c, const HttpRequestHead& request) {
    if (!tryAcquire()) return c.reply(503);
    c.takeSlot();
    try {
        route(c, request);
    } catch (...) {
        c.reply(500);
    }
}

void GameTransferServer::route(Connection& c, const HttpRequestHead& request) {
    // The peer's LAN address was checked on accept.
    if (request.method != "GET") return c.reply(405);

    const QString key = request.queryValue(QStringLiteral("key"));
    const QString dst = request.queryValue(QStringLiteral("dst"));
    const QString token = QString::fromUtf8(request.header("x-xfer-token").value_or(QByteArray()));
    if (!isGameKey(key) || dst.isEmpty() || dst.size() > 64) return c.reply(400);

    const QByteArray keyBytes = keyProvider_ ? keyProvider_() : QByteArray();
    if (!checkTransferToken(dst, key, nowMs(), sourceId_, keyBytes, token)) return c.reply(403);

    const std::optional<ShareableGame> game = lookup_ ? lookup_(key) : std::nullopt;
    // The lookup already vetted the folder; checked again here as it decides what is served.
    if (!game || !isShareableDir(game->dir)) return c.reply(404);
    // On Linux a file request opens the folder first thing, which tells the same in one call.
    const bool opensFolder = kLinuxBuild && request.path == QLatin1String("/xfer/file");
    if (!opensFolder && files_.isDir(game->dir) != true) return c.reply(404);

    if (request.path == QLatin1String("/xfer/manifest")) return serveManifest(c, *game);
    if (request.path == QLatin1String("/xfer/file")) return serveFile(c, request, *game);
    c.reply(404);
}

void GameTransferServer::serveManifest(Connection& c, const ShareableGame& game) {
    // A big game's walk takes most of a second: it runs on a walker thread, and the answer
    // goes out when it is back, if the connection is still there.
    auto promise = std::make_shared<QPromise<ManifestAnswer>>();
    auto* watcher = new QFutureWatcher<ManifestAnswer>(&c);
    const QPointer<Connection> connection(&c);
    connect(watcher, &QFutureWatcherBase::finished, &c, [connection, watcher] {
        watcher->deleteLater();
        if (!connection || connection->dropped()) return;
        const QFuture<ManifestAnswer> future = watcher->future();
        const ManifestAnswer answer = future.resultCount() > 0 ? future.result() : ManifestAnswer{};
        if (answer.status != 200) return connection->reply(answer.status);
        connection->writeHead(200, {{"content-type", "application/json; charset=utf-8"}},
                              answer.body.size());
        connection->sendBody(answer.body);
    });
    watcher->setFuture(promise->future());
    walkers_.start([promise, files = files_, game, max = maxManifestFiles_, stop = stopWalks_] {
        promise->start();
        ManifestAnswer answer;
        try {
            answer = writeManifestAnswer(files, game, max, stop.get());
        } catch (...) {
            answer = ManifestAnswer{};
        }
        promise->addResult(std::move(answer));
        promise->finish();
    });
}

void GameTransferServer::serveFile(Connection& c, const HttpRequestHead& request,
                                   const ShareableGame& game) {
#ifdef Q_OS_LINUX
    // The game's folder must exist as a folder before anything else is looked at.
    const ScopedFd folder{::open(QFile::encodeName(files_.toLocal(game.dir)).constData(),
                                 O_PATH | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd < 0) return c.reply(404);
#endif
    QString p = request.queryValue(QStringLiteral("p"));
    if (!isSafeRelativePath(p)) return c.reply(400);
    std::unique_ptr<QFile> file;
    qint64 size = -1;
#ifdef Q_OS_LINUX
    // The common case in a few calls, with no link resolved; anything else takes the checks
    // below.
    qint64 plainSize = 0;
    const int fd = openPlainInside(folder.fd, p, &plainSize);
    if (fd >= 0) {
        file = std::make_unique<QFile>();
        if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return c.reply(500);
        }
        size = plainSize;
    }
#endif
    QString checkedPath;
    if (!file) {
        const int refusal = checkFilePath(files_, p, game, &checkedPath, &size);
        if (refusal != 0) return c.reply(refusal);
    }

    qint64 start = 0;
    if (const std::optional<QByteArray> range = request.header("range")) {
        static const QRegularExpression kRange = anchoredRegex("bytes=([0-9]{1,15})-");
        const QRegularExpressionMatch m = kRange.match(QString::fromLatin1(*range));
        if (!m.hasMatch()) return c.reply(416);
        start = m.captured(1).toLongLong();
        if (start > 0 && start >= size) return c.reply(416);
    }
    if (!file) {
        file = std::make_unique<QFile>(checkedPath);
        if (!file->open(QIODevice::ReadOnly)) return c.reply(500);
    }
    if (start > 0 && !file->seek(start)) return c.reply(500);

    QList<std::pair<QByteArray, QByteArray>> headers = {
        {"content-type", "application/octet-stream"}, {"accept-ranges", "bytes"}};
    if (start > 0) {
        headers.append({"content-range", "bytes " + QByteArray::number(start) + '-' +
                                             QByteArray::number(size - 1) + '/' +
                                             QByteArray::number(size)});
    }
    c.writeHead(start > 0 ? 206 : 200, headers, size - start, true);
    c.streamFile(std::move(file), start, size - start);
}

}  // namespace quillarene
