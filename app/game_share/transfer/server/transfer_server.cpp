#include "game_share/transfer/server/transfer_server.h"

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <exception>
#include <memory>

#include "base/clock.h"
#include "base/text_match.h"
#include "game_share/transfer/server/transfer_connection.h"
#include "game_share/transfer/shared/manifest_walk.h"

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "base/platform.h"

namespace quillarene {
namespace {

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
            // Busy, as when all request slots are taken: the copier counts it as a failed try.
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
