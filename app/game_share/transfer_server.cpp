#include "game_share/transfer_server.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

#include "base/clock.h"
#include "lan/frame.h"

namespace quillarene {
namespace {

constexpr qint64 kChunk = 1 << 20;
// Bytes kept queued on a socket before the next chunk is read; keeps a download's memory at
// a few MiB whatever the file size.
constexpr qint64 kWriteAhead = 2 * kChunk;
constexpr qsizetype kMaxHead = 16 * 1024;
constexpr qint64 kReadBuffer = 64 * 1024;
// A connection with no request in progress is closed after this long.
constexpr qint64 kIdleMs = 60 * 1000;

QRegularExpression anchored(const char* pattern) {
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromUtf8(pattern)));
}

bool fullMatch(const QRegularExpression& re, const QString& text) {
    return re.match(text).hasMatch();
}

bool isGameKey(const QString& key) {
    static const QRegularExpression kKey =
        anchored("steam:[0-9]{1,10}|local:[A-Za-z0-9:_.-]{1,80}");
    return fullMatch(kKey, key);
}

bool isDriveLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

bool startsWithDrive(const QString& path) {
    return path.size() >= 3 && isDriveLetter(path.at(0)) && path.at(1) == u':' &&
           path.at(2) == u'\\';
}

QString backslashed(QString path) {
    path.replace(u'/', u'\\');
    while (path.endsWith(u'\\')) path.chop(1);
    return path;
}

// The folder's segments below the drive with "." and empty segments dropped and ".." applied;
// nothing when ".." would climb above the drive root.
std::optional<QStringList> resolvedSegments(const QString& afterDrive) {
    QStringList out;
    for (const QString& segment : afterDrive.split(u'\\')) {
        if (segment.isEmpty() || segment == u'.') continue;
        if (segment == QLatin1String("..")) {
            if (out.isEmpty()) return std::nullopt;
            out.removeLast();
            continue;
        }
        out.append(segment);
    }
    return out;
}

// A name Windows opens as written: trailing dots and spaces are dropped by Windows
// ("Windows." opens Windows), ":" names a stream ("Users::$INDEX_ALLOCATION" opens Users).
bool isPlainName(const QString& segment) {
    if (segment.endsWith(u'.') || segment.endsWith(u' ')) return false;
    for (QChar c : segment) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == u':' || u == u'<' || u == u'>' || u == u'"' || u == u'|' ||
            u == u'?' || u == u'*')
            return false;
    }
    return true;
}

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

QString fromPercent(QByteArrayView text) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toByteArray()));
}

std::filesystem::path fsPath(const QString& local) {
#ifdef Q_OS_WIN
    return std::filesystem::path(local.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(local).toStdString());
#endif
}

QString qPathPart(const std::filesystem::path& part) {
#ifdef Q_OS_WIN
    return QString::fromStdWString(part.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(part.native()));
#endif
}

}  // namespace

// ---- Records --------------------------------------------------------------------------------

bool isShareableDir(const QString& dir) {
    const QString d = backslashed(dir);
    if (!startsWithDrive(d) || d.size() < 4 || d.at(3) == u'\\') return false;
    const auto segments = resolvedSegments(d.mid(3));
    if (!segments || segments->isEmpty()) return false;
    for (const QString& segment : *segments)
        if (!isPlainName(segment)) return false;
    static const QStringList kProtected = {
        "windows",     "program files", "program files (x86)",      "users",
        "programdata", "$recycle.bin",  "system volume information"};
    const QString top = segments->first().toLower();
    if (segments->size() == 1) {
        // A short name like PROGRA~1 may stand for any protected folder.
        if (kProtected.contains(top) || top.contains(u'~')) return false;
    }
    return top != QLatin1String("windows");
}

std::optional<LaunchSpec> launchSpecFromLaunchItem(const LaunchItem& item, const QString& dir) {
    QString exe = item.target;
    exe.replace(u'/', u'\\');
    const QString folder = backslashed(dir);
    if (!startsWithDrive(exe) || folder.isEmpty()) return std::nullopt;
    if (!exe.toLower().startsWith(folder.toLower() + u'\\')) return std::nullopt;
    QString relative = exe.mid(folder.size() + 1);
    relative.replace(u'\\', u'/');
    if (!isSafeRelativePath(relative)) return std::nullopt;

    QString kind;
    for (QChar c : item.kind.toLower()) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-')
            kind.append(c);
    }
    if (kind.isEmpty()) kind = QStringLiteral("game");
    kind.truncate(20);

    LaunchSpec spec;
    spec.exe = relative;
    // The reader refuses a NUL, so such args would cost the whole launch description.
    spec.args = item.args.size() <= 300 && !item.args.contains(QChar(0)) ? item.args : QString();
    spec.cat = item.cat == QLatin1String("game") ? QStringLiteral("game") : QStringLiteral("app");
    spec.kind = kind;
    return spec;
}

std::optional<ShareableGame> ShareableGame::fromItem(const LaunchItem& item) {
    const std::optional<QString> raw = item.installDir();
    if (!raw || !isShareableDir(*raw)) return std::nullopt;
    const QString d = backslashed(*raw);
    const QStringList rawSegments = d.mid(3).split(u'\\', Qt::SkipEmptyParts);
    const auto segments = resolvedSegments(d.mid(3));
    if (!segments || segments->isEmpty()) return std::nullopt;
    // Served and checked in one form, so what was judged is what is opened.
    const QString dir = d.left(3) + segments->join(u'\\');

    ShareableGame game;
    game.dir = dir;
    game.folderName = segments->last();
    if (item.steamAppId) {
        // Exactly <library>\steamapps\common\<folder>: a folder name that climbs or names
        // another level is not a Steam install.
        for (const QString& s : rawSegments)
            if (s == u'.' || s == QLatin1String("..")) return std::nullopt;
        if (segments->size() < 2 ||
            segments->at(segments->size() - 2).toLower() != QLatin1String("common"))
            return std::nullopt;
        const QStringList library = QStringList{d.left(2)} + segments->mid(0, segments->size() - 2);
        game.acfPath = library.join(u'\\') + QStringLiteral("\\appmanifest_") +
                       QString::number(*item.steamAppId) + QStringLiteral(".acf");
    } else {
        game.launch = launchSpecFromLaunchItem(item, dir);
    }
    return game;
}

bool checkTransferToken(const QString& dst, const QString& key, qint64 nowMs,
                        const QString& sourceId, const QByteArray& keyBytes, const QString& token) {
    const QStringList parts = token.split(u'.');
    if (parts.size() != 3) return false;
    const QString& mac = parts[2];
    if (mac.size() != 64) return false;
    static const QRegularExpression kDigits = anchored("[0-9]{1,18}");
    if (!fullMatch(kDigits, parts[1])) return false;
    const qint64 expiry = parts[1].toLongLong();
    if (expiry < nowMs) return false;
    static const QRegularExpression kId = anchored("[A-Za-z0-9_-]{8,40}");
    if (!fullMatch(kId, parts[0])) return false;
    // With no secret anyone could compute the MAC.
    if (keyBytes.isEmpty()) return false;
    const QString text = QStringLiteral("xfer|") + parts[0] + u'|' + sourceId + u'|' + dst + u'|' +
                         key + u'|' + QString::number(expiry);
    return constantTimeEquals(mac, hexOf(hmacSha256(keyBytes, text)));
}

// ---- HTTP -----------------------------------------------------------------------------------

struct GameTransferServer::Request {
    QByteArray method;
    QString path;
    QList<std::pair<QString, QString>> query;
    QList<std::pair<QByteArray, QByteArray>> headers;  // names lower-cased

    QString queryValue(const QString& name) const {
        for (const auto& [k, v] : query)
            if (k == name) return v;
        return {};
    }
    // Repeated headers are joined as HTTP says, so a doubled token or range fails its check.
    std::optional<QByteArray> header(const QByteArray& name) const {
        std::optional<QByteArray> out;
        for (const auto& [k, v] : headers) {
            if (k != name) continue;
            out = out ? *out + ", " + v : v;
        }
        return out;
    }

    static std::optional<Request> parse(const QByteArray& head, bool* keepAlive) {
        const QList<QByteArray> lines = head.split('\n');
        if (lines.isEmpty()) return std::nullopt;
        const auto stripCr = [](QByteArray line) {
            if (line.endsWith('\r')) line.chop(1);
            return line;
        };
        const QList<QByteArray> start = stripCr(lines[0]).split(' ');
        if (start.size() != 3 || start[0].isEmpty() || !start[1].startsWith('/')) return {};
        if (start[2] != "HTTP/1.1" && start[2] != "HTTP/1.0") return {};
        Request r;
        r.method = start[0];
        const QByteArray& target = start[1];
        const qsizetype q = target.indexOf('?');
        r.path = fromPercent(q < 0 ? target : target.left(q));
        if (q >= 0) {
            for (const QByteArray& pair : target.mid(q + 1).split('&')) {
                if (pair.isEmpty()) continue;
                const qsizetype eq = pair.indexOf('=');
                if (eq < 0)
                    r.query.append({fromPercent(pair), QString()});
                else
                    r.query.append({fromPercent(pair.left(eq)), fromPercent(pair.mid(eq + 1))});
            }
        }
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = stripCr(lines[i]);
            if (line.isEmpty()) continue;
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0 || line.at(0) == ' ' || line.at(0) == '\t') return {};
            r.headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
        }
        const QByteArray connection = r.header("connection").value_or(QByteArray()).toLower();
        *keepAlive = start[2] == "HTTP/1.1" ? !connection.contains("close")
                                            : connection.contains("keep-alive");
        return r;
    }
};

// One client connection: reads request heads, one at a time, and writes their answers.
class GameTransferServer::Connection : public QObject {
public:
    Connection(GameTransferServer& owner, QTcpSocket* socket, QObject* parent)
        : QObject(parent), owner_(owner), socket_(socket) {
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
        idle_ = owner_.clock_->createTimer();
        idle_->setSingleShot(true);
        connect(idle_.get(), &Timer::timeout, this, [this] {
            if (!busy_) drop();
        });
        idle_->start(kIdleMs);
    }

    QTcpSocket& socket() { return *socket_; }
    bool headSent() const { return headSent_; }
    void takeSlot() { holdsSlot_ = true; }

    void processInput() {
        if (dropped_ || busy_ || closing_) return;
        buffer_ += socket_->readAll();
        const qsizetype end = buffer_.indexOf("\r\n\r\n");
        if (end < 0) {
            if (buffer_.size() > kMaxHead) refuse(431);
            return;
        }
        if (end > kMaxHead) return refuse(431);
        const QByteArray head = buffer_.left(end);
        buffer_.remove(0, end + 4);
        bool keepAlive = true;
        const std::optional<Request> request = Request::parse(head, &keepAlive);
        if (!request) return refuse(400);
        // Requests carry no body here; one that does would desynchronise the stream, so the
        // connection ends after its answer.
        const QByteArray length = request->header("content-length").value_or("0");
        if (!keepAlive || request->header("transfer-encoding") || length != "0") closing_ = true;
        busy_ = true;
        idle_->stop();
        owner_.handle(*this, *request);
    }

    void reply(int status) {
        if (headSent_) return drop();
        writeHead(status, {}, 0);
        endPending_ = true;
        maybeComplete();
    }

    void writeHead(int status, const QList<std::pair<QByteArray, QByteArray>>& headers,
                   qint64 contentLength) {
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
        for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
        head += "content-length: " + QByteArray::number(contentLength) + "\r\n";
        if (closing_) head += "connection: close\r\n";
        head += "\r\n";
        headSent_ = true;
        socket_->write(head);
    }

    void sendBody(const QByteArray& body) {
        socket_->write(body);
        endPending_ = true;
        maybeComplete();
    }

    void streamFile(std::unique_ptr<QFile> file, qint64 length) {
        file_ = std::move(file);
        remaining_ = length;
        pump();
    }

    void drop() {
        if (dropped_) return;
        dropped_ = true;
        file_.reset();
        releaseSlot();
        owner_.connections_.remove(this);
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
        while (file_ && remaining_ > 0 && socket_->bytesToWrite() < kWriteAhead) {
            const qint64 n = std::min(kChunk, remaining_);
            const QByteArray chunk = file_->read(n);
            // The file shrank under us: the promised length cannot be kept.
            if (chunk.size() != n) return drop();
            socket_->write(chunk);
            remaining_ -= n;
            owner_.peakQueued_ = std::max(owner_.peakQueued_, socket_->bytesToWrite());
        }
        if (file_ && remaining_ == 0) {
            file_.reset();
            endPending_ = true;
        }
        maybeComplete();
    }

    void onBytesWritten() {
        if (dropped_) return;
        if (file_)
            pump();
        else
            maybeComplete();
    }

    void maybeComplete() {
        if (dropped_ || !endPending_ || socket_->bytesToWrite() > 0) return;
        endPending_ = false;
        busy_ = false;
        headSent_ = false;
        releaseSlot();
        if (closing_) {
            socket_->disconnectFromHost();
            return;
        }
        idle_->start(kIdleMs);
        // Pipelined requests are taken from the event loop, not by recursion.
        QMetaObject::invokeMethod(
            this, [this] { processInput(); }, Qt::QueuedConnection);
    }

    void releaseSlot() {
        if (!holdsSlot_) return;
        holdsSlot_ = false;
        owner_.release();
    }

    GameTransferServer& owner_;
    QTcpSocket* socket_;
    std::unique_ptr<Timer> idle_;
    QByteArray buffer_;
    std::unique_ptr<QFile> file_;
    qint64 remaining_ = 0;
    bool busy_ = false;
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
      clock_(&SystemClock::instance()) {}

GameTransferServer::~GameTransferServer() {
    stop();
    // Connections are children of this object's listener; none may outlive the counters.
    const auto children = findChildren<QTcpServer*>();
    qDeleteAll(children);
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

qint64 GameTransferServer::nowMs() const { return clock_->now().toMSecsSinceEpoch(); }

void GameTransferServer::onNewConnection() {
    QTcpServer* server = server_;
    if (!server) return;
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        auto* c = new Connection(*this, socket, server);
        connections_.insert(c);
        c->processInput();
    }
}

bool GameTransferServer::tryAcquire() {
    if (running_ >= kMaxRequests) return false;
    ++running_;
    return true;
}

void GameTransferServer::release() {
    if (running_ > 0) --running_;
}

void GameTransferServer::handle(Connection& c, const Request& request) {
    if (!tryAcquire()) return c.reply(503);
    c.takeSlot();
    try {
        route(c, request);
    } catch (...) {
        c.reply(500);
    }
}

void GameTransferServer::route(Connection& c, const Request& request) {
    QString peer = peerAddressText(c.socket());
    // Only the IPv4-mapped prefix is taken off; any other IPv6 form is not a LAN peer here.
    if (peer.startsWith(QLatin1String("::ffff:"), Qt::CaseInsensitive)) peer = peer.mid(7);
    if (!CopyCommand::isLanIpv4(peer)) return c.reply(403);
    if (request.method != "GET") return c.reply(405);

    const QString key = request.queryValue(QStringLiteral("key"));
    const QString dst = request.queryValue(QStringLiteral("dst"));
    const QString token = QString::fromUtf8(request.header("x-xfer-token").value_or(QByteArray()));
    if (!isGameKey(key) || dst.isEmpty() || dst.size() > 64) return c.reply(400);

    const QByteArray keyBytes = keyProvider_ ? keyProvider_() : QByteArray();
    if (!checkTransferToken(dst, key, nowMs(), sourceId_, keyBytes, token)) return c.reply(403);

    const std::optional<ShareableGame> game = lookup_ ? lookup_(key) : std::nullopt;
    // The lookup already vetted the folder; checked again here as it decides what is served.
    if (!game || !isShareableDir(game->dir) || files_.isDir(game->dir) != true) return c.reply(404);

    if (request.path == QLatin1String("/xfer/manifest")) return serveManifest(c, *game);
    if (request.path == QLatin1String("/xfer/file")) return serveFile(c, request, *game);
    c.reply(404);
}

void GameTransferServer::serveManifest(Connection& c, const ShareableGame& game) {
    namespace fs = std::filesystem;
    QString localRoot = files_.toLocal(game.dir);
    while (localRoot.size() > 1 && (localRoot.endsWith(u'/') || localRoot.endsWith(u'\\')))
        localRoot.chop(1);
    const fs::path root = fsPath(localRoot);

    TransferManifest manifest;
    manifest.dir = game.folderName;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    if (ec) return c.reply(500);
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) return c.reply(500);
        const fs::file_status status = it->symlink_status(ec);
        if (ec) return c.reply(500);
        if (!fs::is_regular_file(status)) continue;
        QString relative;
        for (const fs::path& part : it->path().lexically_relative(root)) {
            if (!relative.isEmpty()) relative += u'/';
            relative += qPathPart(part);
        }
        if (!isSafeRelativePath(relative)) continue;
        const QFileInfo info(qPathPart(it->path()));
        manifest.files.append({relative, info.size(), info.lastModified().toMSecsSinceEpoch()});
        if (manifest.files.size() > maxManifestFiles_) return c.reply(413);
    }
    if (ec) return c.reply(500);

    if (game.acfPath) {
        static const QRegularExpression kAcfName = anchored("appmanifest_[0-9]{1,10}\\.acf");
        const QString& path = *game.acfPath;
        const QString name =
            path.mid(std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/')) + 1);
        if (fullMatch(kAcfName, name) && files_.isFile(path)) {
            const std::optional<QByteArray> bytes = files_.readAll(path);
            if (!bytes) return c.reply(500);
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = decoder.decode(*bytes);
            if (decoder.hasError()) return c.reply(500);
            manifest.acfName = name;
            manifest.acf = text;
        }
    }
    manifest.launch = game.launch;

    const QByteArray body = manifest.toOrderedJson().toCompactJson();
    c.writeHead(200, {{"content-type", "application/json; charset=utf-8"}}, body.size());
    c.sendBody(body);
}

void GameTransferServer::serveFile(Connection& c, const Request& request,
                                   const ShareableGame& game) {
    QString p = request.queryValue(QStringLiteral("p"));
    if (!isSafeRelativePath(p)) return c.reply(400);
    const QString pcPath = game.dir + u'\\' + p.replace(u'/', u'\\');
    const QFileInfo info(files_.toLocal(pcPath));
    // A folder is not a file either.
    if (!info.exists() || info.isSymbolicLink() || info.isJunction() || !info.isFile())
        return c.reply(404);

    const QString realDir = QFileInfo(files_.toLocal(game.dir)).canonicalFilePath();
    const QString realFile = info.canonicalFilePath();
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    // Names differing in case are different folders here.
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    if (realDir.isEmpty() || realFile.isEmpty() || !realFile.startsWith(realDir + u'/', cs))
        return c.reply(403);

    const qint64 size = info.size();
    qint64 start = 0;
    if (const std::optional<QByteArray> range = request.header("range")) {
        static const QRegularExpression kRange = anchored("bytes=([0-9]{1,15})-");
        const QRegularExpressionMatch m = kRange.match(QString::fromLatin1(*range));
        if (!m.hasMatch()) return c.reply(416);
        start = m.captured(1).toLongLong();
        if (start > 0 && start >= size) return c.reply(416);
    }

    auto file = std::make_unique<QFile>(info.filePath());
    if (!file->open(QIODevice::ReadOnly) || (start > 0 && !file->seek(start))) return c.reply(500);

    QList<std::pair<QByteArray, QByteArray>> headers = {
        {"content-type", "application/octet-stream"}, {"accept-ranges", "bytes"}};
    if (start > 0) {
        headers.append({"content-range", "bytes " + QByteArray::number(start) + '-' +
                                             QByteArray::number(size - 1) + '/' +
                                             QByteArray::number(size)});
    }
    c.writeHead(start > 0 ? 206 : 200, headers, size - start);
    c.streamFile(std::move(file), size - start);
}

}  // namespace quillarene
