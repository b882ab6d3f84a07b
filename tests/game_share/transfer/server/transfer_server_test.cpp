/*
 * Drives GameTransferServer through real loopback sockets, and tests the token, folder and launch
 * helpers beside it by direct calls. The fixture lays out a small game in a temporary folder, maps
 * drive D to it and starts a TestServer on a free port with a fake clock. Tests build requests
 * with target, tokenHeader and requestText, send them through exchange or a socket of their own,
 * and read answers with parseReply. The server takes its game, secret and peer address from
 * fixture state at call time, so a test changes that state between requests. Time limits pass by
 * advancing the clock while waitUntil runs the event loop.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>
#include <map>
#include <memory>

#include "game_share/transfer/server/transfer_server.h"
#include "support/fake_clock.h"
#include "support/process_memory.h"
#include "support/shared_game_source.h"
#include "support/test_files.h"
#include "support/wait.h"

using namespace quillarene;
using quillarene::test::FakeClock;
using quillarene::test::waitUntil;

namespace {

// A token binds the source, the destination and the game key together, so a test that changes one
// of these must sign a new token or expect a refusal.
const QString kSource = QStringLiteral("pc-source-07");
const QString kDst = QStringLiteral("pc-dest-03");
const QString kKey = QStringLiteral("local:quill");
const QString kSteamKey = QStringLiteral("steam:4420");
// Signs the tokens made here and is also the fixture's starting secret_, so the two sides agree
// until a test replaces secret_.
const QByteArray kSecret = QByteArray::fromHex("00112233445566778899aabbccddeeff");

// The hub's side of the token, made without the server's helpers.
QString makeToken(const QString& dst, const QString& key, qint64 expiry,
                  const QString& id = QStringLiteral("tok_0123456789"),
                  const QString& source = kSource, const QByteArray& secret = kSecret) {
    return quillarene::test::hubTransferToken(source, dst, key, expiry, secret, id);
}

// Bytes that differ from their neighbours, so a range that starts one byte off fails the
// comparison. They begin 3, 10, 17, and as 7 is odd the sequence repeats only after 256 bytes;
// byte 500 is 3503 mod 256 = 175.
QByteArray pattern(qint64 size) {
    QByteArray out(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) out[i] = char(i * 7 + 3);
    return out;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    return quillarene::test::writeBytes(path, bytes);
}

// A file of size bytes that takes no disk space.
bool sparseFile(const QString& path, qint64 size) {
    // Growing an empty file by resize writes no data, and the new part reads back as zeros, which
    // the large download test relies on.
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.resize(size);
}

// An answer split into its parts. A status of 0 means that no complete head was received, so a
// failed connection shows up as a wrong status in the test.
struct Reply {
    int status = 0;
    std::map<QByteArray, QByteArray> headers;  // lower-case names
    QByteArray body;

    // The name must be given in lower case, as the map holds it. A missing header gives a null
    // array, which compares equal to an empty one, so a table row can write {} for "not sent".
    QByteArray header(const char* name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? QByteArray() : it->second;
    }
};

// Takes everything after the first blank line as the body and does not apply content-length. With
// two answers in raw, the body therefore holds the first body followed by the whole second answer,
// which the keep-alive test uses.
Reply parseReply(const QByteArray& raw) {
    Reply r;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0) return r;
    // Splitting at the line feed leaves a carriage return on the line ends, which trimmed()
    // removes from the header lines below.
    const QList<QByteArray> lines = raw.left(end).split('\n');
    // "HTTP/1.1 206 Partial Content" splits at the spaces, and the part at index 1 gives 206.
    r.status = lines[0].split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        r.headers[line.left(colon).toLower()] = line.mid(colon + 1).trimmed();
    }
    r.body = raw.mid(end + 4);
    return r;
}

// Sends raw request text on a fresh connection and reads until the server closes it.
QByteArray exchange(quint16 port, const QByteArray& text) {
    // The request must make the server close the connection, by "connection: close" or by an
    // error; otherwise the wait runs its full ten seconds. If the connection fails, the empty
    // result parses to status 0.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000)) return {};
    socket.write(text);
    QByteArray raw;
    waitUntil(
        [&] {
            raw += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        10000);
    return raw + socket.readAll();
}

// A connected socket from the loopback address 127.0.0.<host>: all of 127/8 reaches this PC,
// so test peers can count as different PCs.
std::unique_ptr<QTcpSocket> connectFrom(int host, quint16 port, qint64 readBuffer = 4096) {
    auto s = std::make_unique<QTcpSocket>();
    // Once this buffer is full, Qt stops reading from the system socket, the system buffers fill
    // up and the server can write no more. A test stalls a download simply by not reading.
    s->setReadBufferSize(readBuffer);
    // The address bound here is the one the server sees as the peer; port 0 lets the system choose
    // a free port.
    if (!s->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(host)), 0)) return nullptr;
    bool connected = false;
    // A flag set by the signal is used instead of the socket's state, because a connection that
    // the server closes at once may have left the connected state before the next check.
    QObject::connect(s.get(), &QTcpSocket::connected, [&connected] { connected = true; });
    s->connectToHost(QHostAddress::LocalHost, port);
    // The event loop runs meanwhile, so the server takes each connection as it comes (and may
    // close it at once).
    if (!waitUntil([&] { return connected; })) return nullptr;
    // The lambda refers to the local variable connected, which ends with this function, while the
    // socket lives on in the caller.
    QObject::disconnect(s.get(), &QTcpSocket::connected, nullptr, nullptr);
    return s;
}

QByteArray requestText(const QString& target, const QList<QByteArray>& headers,
                       const QByteArray& method = "GET") {
    // The closing line is added to every request so that exchange can wait for the end. Tests that
    // want the connection kept cut "connection: close" out of the returned text.
    QByteArray out = method + " " + target.toUtf8() + " HTTP/1.1\r\nhost: 127.0.0.1\r\n";
    for (const QByteArray& h : headers) out += h + "\r\n";
    return out + "connection: close\r\n\r\n";
}

// The test server, which can pretend the peer has another address.
class TestServer : public GameTransferServer {
public:
    using GameTransferServer::GameTransferServer;
    // Null means that the real address is used. An empty but non-null string is passed on as it
    // is, which stands for a peer without an address.
    QString peer;

protected:
    QString peerAddressText(const QTcpSocket& socket) const override {
        return peer.isNull() ? GameTransferServer::peerAddressText(socket) : peer;
    }
};

// Gives each test its own folder, games, clock and running server. The game holds exactly three
// files of 8, 1000 and 0 bytes, and the range, manifest and file limit tests count on these sizes
// and on that number.
class TransferServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        root_ = tmp_.path();
        // Windows paths in the tests resolve below the temporary folder: D:\Games\Quill is root_ +
        // "/Games/Quill".
        files_.mapDrive(u'D', root_);
        game_ = root_ + "/Games/Quill";
        ASSERT_TRUE(writeFile(game_ + "/quill.exe", "MZ-quill"));
        ASSERT_TRUE(writeFile(game_ + "/data/level1.pak", pattern(1000)));
        ASSERT_TRUE(writeFile(game_ + "/empty.dat", {}));

        ShareableGame quill;
        quill.dir = QStringLiteral("D:\\Games\\Quill");
        quill.folderName = QStringLiteral("Quill");
        quill.launch = LaunchSpec{"quill.exe", "-windowed", "game", "local"};
        games_[kKey] = quill;

        // Both callbacks look at the fixture's members when they are called, so games added or
        // secrets replaced after the start take effect without a restart.
        server_ = std::make_unique<TestServer>(
            kSource,
            [this](const QString& key) -> std::optional<ShareableGame> {
                const auto it = games_.find(key);
                if (it == games_.end()) return std::nullopt;
                return it->second;
            },
            [this] { return secret_; });
        // Port 0 asks the system for a free port, so the real number is known only after start()
        // and is read back at the end.
        server_->setPort(0);
        server_->setBindAddress(QHostAddress::LocalHost);
        server_->setPcFiles(files_);
        server_->setClock(&clock_);
        ASSERT_TRUE(server_->start());
        port_ = server_->serverPort();
    }

    // Milliseconds of the fake clock. Tokens must be dated from here and not from the system time,
    // since the server judges expiry by the same fake clock.
    qint64 now() const { return clock_.now().toMSecsSinceEpoch(); }

    // Builds the path with its query. Without p the parameter is left out entirely, which is not
    // the same request as one with an empty p.
    QString target(const QString& path, const QString& key, const QString& dst,
                   const std::optional<QString>& p = std::nullopt) const {
        QUrlQuery q;
        // Encoded before it is added, so that characters with a meaning in a query stay part of
        // the value: "local:quill" goes in as "local%3Aquill".
        q.addQueryItem("key", QString::fromLatin1(QUrl::toPercentEncoding(key)));
        q.addQueryItem("dst", QString::fromLatin1(QUrl::toPercentEncoding(dst)));
        if (p) q.addQueryItem("p", QString::fromLatin1(QUrl::toPercentEncoding(*p)));
        return path + "?" + q.query(QUrl::FullyEncoded);
    }
    // Valid for one minute of fake time from the call. Tests that move the clock call this again
    // for later requests instead of reusing an old header.
    QByteArray tokenHeader(const QString& dst = kDst, const QString& key = kKey) const {
        return "x-xfer-token: " + makeToken(dst, key, now() + 60000).toUtf8();
    }

    // One request with a valid token on a fresh connection.
    Reply get(const QString& path, const std::optional<QString>& p = std::nullopt,
              QList<QByteArray> extra = {}) {
        extra.prepend(tokenHeader());
        return parseReply(exchange(port_, requestText(target(path, kKey, kDst, p), extra)));
    }

    // The same through Qt's HTTP client.
    Reply fetch(const QString& p, const QByteArray& range) {
        QNetworkRequest request(QUrl("http://127.0.0.1:" + QString::number(port_) +
                                     target("/xfer/file", kKey, kDst, p)));
        request.setRawHeader("x-xfer-token", makeToken(kDst, kKey, now() + 60000).toUtf8());
        // A null range sends no header at all, which the range table needs for its plain
        // downloads.
        if (!range.isNull()) request.setRawHeader("range", range);
        std::unique_ptr<QNetworkReply> reply(nam_.get(request));
        waitUntil([&] { return reply->isFinished(); }, 10000);
        Reply r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Names are put in lower case because Reply::header looks them up that way.
        for (const auto& [name, value] : reply->rawHeaderPairs()) r.headers[name.toLower()] = value;
        r.body = reply->readAll();
        return r;
    }

    QTemporaryDir tmp_;
    QString root_;
    QString game_;
    PcFiles files_;
    FakeClock clock_;
    QByteArray secret_ = kSecret;
    std::map<QString, ShareableGame> games_;
    // Declared after the folder, the clock, the secret and the games, and therefore destroyed
    // before them. The server holds a pointer to clock_ and callbacks into this fixture, so moving
    // it up would let it outlive what it uses.
    std::unique_ptr<TestServer> server_;
    quint16 port_ = 0;
    QNetworkAccessManager nam_;
};

}  // namespace

// Calls the check directly with a fixed time. Apart from the first two rows, each row spoils one
// thing and must be refused. The "no secret" row signs with the same empty secret that it checks
// with, so a matching MAC is not enough when no secret is set.
TEST(TransferToken, AcceptsOnlyTheHubsMacForThisTransferUntilItsExpiry) {
    const qint64 now = 1'750'000'000'000;
    // The token is id, expiry and MAC joined by dots, with the MAC as the last 64 characters in
    // lower-case hex. The expiry is inclusive: a token that expires at exactly now is still good,
    // and one dated now - 1 is not.
    const QString good = makeToken(kDst, kKey, now);
    QString upper = good;
    // Changes the case of the MAC alone, so the refusal comes from the hex form and not from the
    // id or the expiry.
    upper.replace(upper.size() - 64, 64, upper.right(64).toUpper());
    const struct {
        const char* name;
        QString token;
        QString dst = kDst;
        QString key = kKey;
        QString source = kSource;
        QByteArray secret = kSecret;
        bool ok;
    } rows[] = {
        {"expiring right now", good, kDst, kKey, kSource, kSecret, true},
        {"later expiry", makeToken(kDst, kKey, now + 1), kDst, kKey, kSource, kSecret, true},
        {"one ms in the past", makeToken(kDst, kKey, now - 1), kDst, kKey, kSource, kSecret, false},
        {"upper-case hex", upper, kDst, kKey, kSource, kSecret, false},
        {"other dst", good, "pc-dest-04", kKey, kSource, kSecret, false},
        {"other key", good, kDst, "local:quill2", kSource, kSecret, false},
        {"other source", good, kDst, kKey, "pc-source-08", kSecret, false},
        {"other secret", good, kDst, kKey, kSource, QByteArray(16, 'x'), false},
        {"no secret", makeToken(kDst, kKey, now, "tok_0123456789", kSource, {}), kDst, kKey,
         kSource, QByteArray(), false},
        {"four parts", good + ".x", kDst, kKey, kSource, kSecret, false},
        {"two parts", good.section('.', 1), kDst, kKey, kSource, kSecret, false},
        {"short mac", good.chopped(1), kDst, kKey, kSource, kSecret, false},
        {"short id", makeToken(kDst, kKey, now, "abc1234"), kDst, kKey, kSource, kSecret, false},
        {"id with a slash", makeToken(kDst, kKey, now, "tok/0123456"), kDst, kKey, kSource, kSecret,
         false},
        {"signed expiry",
         QString(good).replace("." + QString::number(now) + ".", ".+" + QString::number(now) + "."),
         kDst, kKey, kSource, kSecret, false},
        {"empty", QString(), kDst, kKey, kSource, kSecret, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(checkTransferToken(row.dst, row.key, now, row.source, row.secret, row.token),
                  row.ok)
            << row.name;
}

// A range is honoured in the single form "bytes=N-". For the 1000-byte file, N = 0 gives the whole
// file with 200, N = 500 gives 206 with the last 500 bytes, and N = 1000 is already past the end
// and gives 416. Closed, suffix, multiple and non-numeric ranges give 416 too, not the full file.
// An empty file accepts 0 and refuses 1.
TEST_F(TransferServerTest, FileRangesFollowTheOpenEndedTable) {
    const QByteArray data = pattern(1000);
    const struct {
        const char* p;
        QByteArray range;  // null: no header
        int status;
        QByteArray body;
        QByteArray contentRange;
    } rows[] = {
        {"data/level1.pak", QByteArray(), 200, data, {}},
        {"data/level1.pak", "bytes=0-", 200, data, {}},
        {"data/level1.pak", "bytes=500-", 206, data.mid(500), "bytes 500-999/1000"},
        {"data/level1.pak", "bytes=999-", 206, data.mid(999), "bytes 999-999/1000"},
        {"data/level1.pak", "bytes=1000-", 416, {}, {}},
        {"data/level1.pak", "bytes=5000-", 416, {}, {}},
        {"data/level1.pak", "bytes=100-200", 416, {}, {}},
        {"data/level1.pak", "bytes=-100", 416, {}, {}},
        {"data/level1.pak", "bytes=abc-", 416, {}, {}},
        {"data/level1.pak", "bytes=0-,500-", 416, {}, {}},
        {"data/level1.pak", "bytes=1234567890123456-", 416, {}, {}},
        {"empty.dat", QByteArray(), 200, {}, {}},
        {"empty.dat", "bytes=0-", 200, {}, {}},
        {"empty.dat", "bytes=1-", 416, {}, {}},
    };
    for (const auto& row : rows) {
        const Reply r = fetch(row.p, row.range);
        SCOPED_TRACE(std::string(row.p) + " " + row.range.toStdString());
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(r.body, row.body);
        EXPECT_EQ(r.header("content-range"), row.contentRange);
        // The length must be that of the part sent, not of the file: 500 for "bytes=500-" and 0
        // for the empty file.
        if (row.status < 300) {
            EXPECT_EQ(r.header("content-type"), "application/octet-stream");
            EXPECT_EQ(r.header("accept-ranges"), "bytes");
            EXPECT_EQ(r.header("content-length"), QByteArray::number(row.body.size()));
        }
    }
    // Successful and refused requests alike must have given back their slots by now.
    EXPECT_EQ(server_->requestsInProgress(), 0);
}

// Shows the order of the checks by giving requests more than one fault and seeing which status
// wins. A far POST gets 403 and not 405, so the peer comes before the method; a LAN POST without a
// token gets 405 and not 403, so the method comes before the token.
TEST_F(TransferServerTest, RefusesInTheOrderPeerMethodQueryTokenGameRoute) {
    // This folder is not created on disk, so the lookup finds the game and the refusal comes from
    // its missing folder.
    games_["local:gone"] = ShareableGame{"D:\\Games\\Gone", "Gone", std::nullopt, std::nullopt};
    // The folder under Windows must really exist, otherwise its 404 would only prove that it is
    // missing.
    ASSERT_TRUE(writeFile(root_ + "/Windows/Games/x.exe", "MZ"));
    games_["local:sys"] = ShareableGame{"D:\\Windows\\Games", "Games", std::nullopt, std::nullopt};
    const QString far = QStringLiteral("8.8.8.8");
    const QString lan = QStringLiteral("192.168.1.20");
    const QString dst65(65, u'd');
    // Signs for whatever dst and key a row uses, so that a refusal in such a row cannot be blamed
    // on the token.
    const auto tok = [&](const QString& dst, const QString& key) {
        return "x-xfer-token: " + makeToken(dst, key, now() + 1000).toUtf8();
    };
    const struct {
        const char* name;
        QString peer;
        QByteArray method;
        QString target;
        QByteArray token;
        int status;
    } rows[] = {
        {"far peer, before the method", far, "POST", target("/xfer/manifest", kKey, kDst), {}, 403},
        {"mapped far peer", "::ffff:8.8.8.8", "GET", target("/xfer/manifest", kKey, kDst),
         tok(kDst, kKey), 403},
        {"mapped LAN peer", "::ffff:" + lan, "GET", target("/xfer/manifest", kKey, kDst),
         tok(kDst, kKey), 200},
        {"mapped prefix not at the start", "1::ffff:0.0.0.1", "GET",
         target("/xfer/manifest", kKey, kDst), tok(kDst, kKey), 403},
        {"no peer", "", "GET", target("/xfer/manifest", kKey, kDst), tok(kDst, kKey), 403},
        {"LAN POST, before the token", lan, "POST", target("/xfer/manifest", kKey, kDst), {}, 405},
        {"bad key, before the token",
         lan,
         "GET",
         target("/xfer/manifest", "local:a/b", kDst),
         {},
         400},
        {"no dst", lan, "GET", "/xfer/manifest?key=local:quill", tok("", kKey), 400},
        {"dst of 65 with its own valid token", lan, "GET", target("/xfer/manifest", kKey, dst65),
         tok(dst65, kKey), 400},
        {"no token", lan, "GET", target("/xfer/manifest", kKey, kDst), {}, 403},
        {"token for another dst", lan, "GET", target("/xfer/manifest", kKey, kDst),
         tok("pc-dest-09", kKey), 403},
        {"unknown path needs a token first",
         lan,
         "GET",
         target("/xfer/other", kKey, kDst),
         {},
         403},
        {"unknown game", lan, "GET", target("/xfer/manifest", "local:nope", kDst),
         tok(kDst, "local:nope"), 404},
        {"game folder missing", lan, "GET", target("/xfer/manifest", "local:gone", kDst),
         tok(kDst, "local:gone"), 404},
        {"game folder under Windows", lan, "GET", target("/xfer/manifest", "local:sys", kDst),
         tok(kDst, "local:sys"), 404},
        {"unknown path", lan, "GET", target("/xfer/other", kKey, kDst), tok(kDst, kKey), 404},
    };
    for (const auto& row : rows) {
        // Set before connecting, because the peer is judged when the connection is accepted.
        server_->peer = row.peer;
        const QList<QByteArray> headers =
            row.token.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{row.token};
        const Reply r = parseReply(exchange(port_, requestText(row.target, headers, row.method)));
        EXPECT_EQ(r.status, row.status) << row.name;
        // Refusals carry a status and no body, so they tell the peer nothing more.
        if (row.status != 200) EXPECT_TRUE(r.body.isEmpty()) << row.name;
    }
    EXPECT_EQ(server_->requestsInProgress(), 0);
}

// Checks over the network what the token table checks by direct call, and that the server asks for
// the time and the secret anew for later requests.
TEST_F(TransferServerTest, TokenIsCheckedAgainstTheClockAndTheCurrentSecret) {
    const auto status = [&](const QString& token) {
        return parseReply(exchange(port_, requestText(target("/xfer/manifest", kKey, kDst),
                                                      {"x-xfer-token: " + token.toUtf8()})))
            .status;
    };
    EXPECT_EQ(status(makeToken(kDst, kKey, now())), 200);
    EXPECT_EQ(status(makeToken(kDst, kKey, now() - 1)), 403);
    const QString later = makeToken(kDst, kKey, now() + 5000);
    EXPECT_EQ(status(later), 200);
    // The token was valid for 5000 ms more, so 5001 puts it one millisecond past its expiry.
    clock_.advance(5001);
    EXPECT_EQ(status(later), 403);
    // A new secret counts from the next request on.
    secret_ = QByteArray(16, 'k');
    // makeToken signs with kSecret unless told otherwise, so this token is still in date but no
    // longer matches the server's secret.
    EXPECT_EQ(status(makeToken(kDst, kKey, now() + 1000)), 403);
    EXPECT_EQ(status(makeToken(kDst, kKey, now() + 1000, "tok_0123456789", kSource, secret_)), 200);
}

// The status tells the kinds of refusal apart: 400 for a path whose form is not accepted or that
// is absent, 404 for something that is no plain file, and 403 for a path that passes through a
// linked folder to the outside.
TEST_F(TransferServerTest, PathsThatTryToLeaveTheGameFolderAreRefused) {
    ASSERT_TRUE(writeFile(root_ + "/Outside/secret.txt", "secret"));
    ASSERT_TRUE(QFile::link(root_ + "/Outside/secret.txt", game_ + "/link.txt"));
    ASSERT_TRUE(QFile::link(root_ + "/Outside", game_ + "/outdir"));
    // A linked folder that stays inside the game is followed, so indir/level1.pak is served while
    // outdir/secret.txt is not.
    ASSERT_TRUE(QFile::link(game_ + "/data", game_ + "/indir"));
    // Opening a pipe for reading would wait for a writer; it is no file to send.
    ASSERT_EQ(::mkfifo(QFile::encodeName(game_ + "/pipe.bin").constData(), 0600), 0);
    // Backslashes, doubled slashes and drive letters are refused even where the plain path would
    // exist: data\level1.pak gets 400 while data/level1.pak gets 200. "con.txt" is refused because
    // Windows reserves CON as a device name, with or without an extension.
    const struct {
        std::optional<QString> p;
        int status;
    } rows[] = {
        {"../Outside/secret.txt", 400},
        {"data/../../Outside/secret.txt", 400},
        {"/etc/passwd", 400},
        {"D:/Outside/secret.txt", 400},
        {"data\\level1.pak", 400},
        {"data//level1.pak", 400},
        {"con.txt", 400},
        {std::nullopt, 400},
        {"nope.bin", 404},
        {"data", 404},
        {"link.txt", 404},
        {"pipe.bin", 404},
        {"outdir/secret.txt", 403},
        {"indir/level1.pak", 200},
        {"data/level1.pak", 200},
    };
    for (const auto& row : rows)
        EXPECT_EQ(get("/xfer/file", row.p).status, row.status)
            << row.p.value_or("(none)").toStdString();
    // Percent-encoded dots are decoded before the check.
    const QByteArray raw = requestText(
        "/xfer/file?key=local:quill&dst=" + kDst + "&p=%2e%2e/Outside/secret.txt", {tokenHeader()});
    // The target is written by hand because target() would encode the percent sign again, as
    // %252e, and the dots would not be decoded to "..".
    EXPECT_EQ(parseReply(exchange(port_, raw)).status, 400);
}

// Files that cannot be listed are left out without failing the manifest. The second half checks a
// Steam game, whose answer carries the app manifest in place of a launch entry.
TEST_F(TransferServerTest, ManifestListsThePlainFilesWithTheLaunchAndSteamManifest) {
    // Folder and file name together make 200 + 1 + 204 = 405 characters, too long to be listed,
    // though each name alone is short enough for the disk.
    const QString longName(200, u'n');
    ASSERT_TRUE(writeFile(game_ + "/" + longName + "/" + longName + ".bin", "far too long"));
    // A link is left out even when it points to a file inside the same game.
    ASSERT_TRUE(QFile::link(game_ + "/quill.exe", game_ + "/shortcut.exe"));
    // Windows allows no question mark in a file name, so the destination could not create this
    // file.
    ASSERT_TRUE(writeFile(game_ + "/bad?.txt", "x"));

    const Reply r = get("/xfer/manifest");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.header("content-type"), "application/json; charset=utf-8");
    const auto manifest = TransferManifest::fromJson(QJsonDocument::fromJson(r.body).object());
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->dir, "Quill");
    std::map<QString, qint64> sizes;
    for (const TransferFile& f : manifest->files) {
        sizes[f.path] = f.size;
        EXPECT_GT(f.mtime, 0);
    }
    // Comparing the whole map proves both that the three files are there and that the long name,
    // the link and the bad name are not.
    const std::map<QString, qint64> expected = {
        {"data/level1.pak", 1000}, {"empty.dat", 0}, {"quill.exe", 8}};
    EXPECT_EQ(sizes, expected);
    EXPECT_EQ(manifest->launch, (LaunchSpec{"quill.exe", "-windowed", "game", "local"}));
    EXPECT_FALSE(manifest->acf);

    // A Steam game sends its app manifest; one that is not UTF-8 fails the request.
    ASSERT_TRUE(writeFile(root_ + "/Steam/steamapps/common/Ridge/ridge.exe", "MZ"));
    const QByteArray acf = "\"AppState\"\n{\n\t\"appid\"\t\t\"4420\"\n}\n";
    ASSERT_TRUE(writeFile(root_ + "/Steam/steamapps/appmanifest_4420.acf", acf));
    // The app manifest lies outside the shared game folder and is reached through its own path in
    // ShareableGame, not through a requested file path.
    games_[kSteamKey] = ShareableGame{"D:\\Steam\\steamapps\\common\\Ridge", "Ridge",
                                      "D:\\Steam\\steamapps\\appmanifest_4420.acf", std::nullopt};
    const auto steam = [&] {
        return parseReply(exchange(
            port_, requestText(target("/xfer/manifest", kSteamKey, kDst),
                               {"x-xfer-token: " + makeToken(kDst, kSteamKey, now()).toUtf8()})));
    };
    const Reply s = steam();
    ASSERT_EQ(s.status, 200);
    const QJsonObject json = QJsonDocument::fromJson(s.body).object();
    EXPECT_EQ(json.value("acfName").toString(), "appmanifest_4420.acf");
    EXPECT_EQ(json.value("acf").toString(), QString::fromUtf8(acf));
    // The key must be absent, not present with a null value.
    EXPECT_FALSE(json.contains("launch"));
    // The bytes 0xff and 0xfe cannot occur in UTF-8, so the text cannot be put into JSON
    // unchanged, and the request fails instead of sending an altered manifest.
    ASSERT_TRUE(writeFile(root_ + "/Steam/steamapps/appmanifest_4420.acf", "\xff\xfe bad"));
    EXPECT_EQ(steam().status, 500);
}

TEST_F(TransferServerTest, ManifestOfTooManyFilesIs413) {
    // The limit is inclusive: the three files of the fixture pass, and a fourth turns the answer
    // into 413 instead of a shortened list.
    server_->setMaxManifestFiles(3);
    EXPECT_EQ(get("/xfer/manifest").status, 200);  // exactly three files
    ASSERT_TRUE(writeFile(game_ + "/data/level2.pak", "x"));
    EXPECT_EQ(get("/xfer/manifest").status, 413);
}

// With all twelve slots taken, the next request is answered with 503 straight away and is not
// queued; the caller has to ask again once a slot is free.
TEST_F(TransferServerTest, ThirteenthRequestWaitsForASlot) {
    // 256 MiB is far more than the buffers between server and client hold, so an unread download
    // cannot finish and give back its slot.
    ASSERT_TRUE(sparseFile(game_ + "/big.pak", 256ll << 20));
    // Twelve downloads that read nothing stay in progress.
    std::vector<std::unique_ptr<QTcpSocket>> stalled;
    const QByteArray big =
        requestText(target("/xfer/file", kKey, kDst, "big.pak"), {tokenHeader()});
    for (int i = 0; i < GameTransferServer::kMaxRequests; ++i) {
        // Each from its own address: one PC may not hold more connections than that.
        auto s = connectFrom(20 + i, port_);
        ASSERT_TRUE(s);
        s->write(big);
        stalled.push_back(std::move(s));
    }
    ASSERT_TRUE(waitUntil([&] { return server_->requestsInProgress() == 12; }));
    // Even an empty file needs a slot, and the count below shows that the refused request did not
    // take one.
    EXPECT_EQ(get("/xfer/file", "empty.dat").status, 503);
    EXPECT_EQ(server_->requestsInProgress(), 12);

    // Breaking off the connection must free its slot without waiting for a time limit, since the
    // clock does not move in this test.
    stalled.front()->abort();
    ASSERT_TRUE(waitUntil([&] { return server_->requestsInProgress() == 11; }));
    // This request takes the twelfth slot and gives it back, which is why the count returns to
    // eleven.
    EXPECT_EQ(get("/xfer/file", "data/level1.pak").status, 200);
    EXPECT_EQ(server_->requestsInProgress(), 11);

    // Stopping ends the eleven downloads still running as well as the listening.
    server_->stop();
    EXPECT_EQ(server_->requestsInProgress(), 0);
    EXPECT_FALSE(server_->isListening());
}

TEST_F(TransferServerTest, DownloadsThatStopMovingAreDroppedSoTheThirteenthIsServed) {
    ASSERT_TRUE(sparseFile(game_ + "/big.pak", 256ll << 20));
    std::vector<std::unique_ptr<QTcpSocket>> stalled;
    const QByteArray big =
        requestText(target("/xfer/file", kKey, kDst, "big.pak"), {tokenHeader()});
    for (int i = 0; i < GameTransferServer::kMaxRequests; ++i) {
        stalled.push_back(connectFrom(20 + i, port_));
        ASSERT_TRUE(stalled.back());
        stalled.back()->write(big);
    }
    ASSERT_TRUE(waitUntil([&] { return server_->requestsInProgress() == 12; }));
    EXPECT_EQ(get("/xfer/file", "empty.dat").status, 503);

    // Time passes with no byte taken: each stalled answer is dropped, its slot freed.
    ASSERT_TRUE(waitUntil([&] {
        // Advances the clock by a second at each poll, so the stall limit passes in a moment of
        // real time and the test need not know its length.
        clock_.advance(1000);
        return server_->requestsInProgress() == 0;
    }));
    // The connections are gone too, not just the request slots, so stalled peers no longer count
    // towards the connection caps.
    EXPECT_EQ(server_->openConnections(), 0);
    EXPECT_EQ(get("/xfer/file", "data/level1.pak").status, 200);
}

// The limit runs from the last progress, not from the start of the download. The three rounds add
// up to 27 s against a limit of 10 s, so a limit on the total time would end the download early.
TEST_F(TransferServerTest, ASlowDownloadIsKeptWhileItsBytesMove) {
    ASSERT_TRUE(sparseFile(game_ + "/big.pak", 256ll << 20));
    server_->setStallTimeoutMs(10000);
    auto reader = connectFrom(1, port_, 64 * 1024);
    ASSERT_TRUE(reader);
    reader->write(requestText(target("/xfer/file", kKey, kDst, "big.pak"), {tokenHeader()}));
    qint64 received = 0;
    for (int round = 1; round <= 3; ++round) {
        // More than every buffer on the way holds, so the server has written again.
        const qint64 goal = received + (32ll << 20);
        // Three rounds read about 96 of the 256 MiB, so the file cannot run out and the request is
        // still in progress after the last one.
        ASSERT_TRUE(waitUntil(
            [&] {
                received += reader->readAll().size();
                return received >= goal;
            },
            20000));
        // The clock moves only after new bytes were read, and by less than the 10 s limit; 10000
        // or more here could end the download.
        clock_.advance(9000);  // 27 s in all by the last round, never 10 s without progress
        EXPECT_EQ(server_->requestsInProgress(), 1) << round;
    }
    // Once it stops reading, the same rule ends it.
    ASSERT_TRUE(waitUntil([&] {
        clock_.advance(1000);
        return server_->requestsInProgress() == 0;
    }));
    EXPECT_LT(received, 256ll << 20);
}

// Opens 10 x 30 = 300 connections, far above both caps, with heads that lack the closing blank
// line. They hold connections but no request slots, which is why requestsInProgress stays at 0.
TEST_F(TransferServerTest, ConnectionsBeyondTheCapsAreClosedOnAccept) {
    // Half-sent heads from ten LAN addresses, thirty each: the server keeps eight per address
    // and sixty-four in all, and closes the rest at once with a bare 503.
    const QByteArray half = "GET /xfer/file?key=local:quill HTTP/1.1\r\nhost: 127.0.0.1\r\n";
    const qint64 residentBefore = quillarene::test::processMemoryKiB("VmRSS");
    std::vector<std::pair<int, std::unique_ptr<QTcpSocket>>> peers;
    for (int host = 40; host < 50; ++host) {
        for (int i = 0; i < 30; ++i) {
            auto s = connectFrom(host, port_);
            ASSERT_TRUE(s);
            s->write(half);
            peers.emplace_back(host, std::move(s));
        }
    }
    const auto closed = [&] {
        int n = 0;
        for (const auto& [host, s] : peers) n += s->state() == QAbstractSocket::UnconnectedState;
        return n;
    };
    // Of 300 connections 64 may stay, so 236 must be closed.
    ASSERT_TRUE(waitUntil([&] { return closed() == 300 - 64; }, 10000)) << closed();
    EXPECT_EQ(server_->openConnections(), GameTransferServer::kMaxConnections);
    std::map<int, int> open;
    for (const auto& [host, s] : peers) {
        if (s->state() != QAbstractSocket::UnconnectedState) {
            ++open[host];
            continue;
        }
        // The 503 may be lost: when a connection is closed with unread data, TCP can reset it and
        // drop the answer. An empty read is therefore accepted, but any bytes that arrive must be
        // a 503.
        const QByteArray answer = s->readAll();
        if (!answer.isEmpty()) EXPECT_TRUE(answer.startsWith("HTTP/1.1 503 ")) << answer.data();
    }
    for (const auto& [host, n] : open) EXPECT_LE(n, GameTransferServer::kMaxConnectionsPerPeer);
    // With at most eight per address, 64 open connections need at least eight addresses, so a
    // count of eight means each of them is full. Which of the ten addresses these are is left
    // open.
    EXPECT_EQ(open.size(), 8u);  // 8 addresses x 8 fill the 64
    // The figures are in KiB, so the bound is 32 MiB. The client sockets live in the same process
    // and count towards it.
    EXPECT_LT(quillarene::test::processMemoryKiB("VmRSS") - residentBefore, 32 * 1024);
    EXPECT_EQ(server_->requestsInProgress(), 0);

    // Destroying the clients closes their ends. The server must notice that and take ordinary
    // requests again.
    peers.clear();
    ASSERT_TRUE(waitUntil([&] { return server_->openConnections() == 0; }));
    EXPECT_EQ(get("/xfer/file", "data/level1.pak").status, 200);
}

// A head that is never finished, sent a byte at a time.
const QByteArray kEndlessHead =
    "GET /xfer/file?key=local:quill&dst=x HTTP/1.1\r\nhost: 127.0.0.1\r\n"
    "x-padding: " +
    QByteArray(4000, 'a');

// A client that sends kEndlessHead one byte per call. It remembers its host so that a closed
// connection can be opened again from the same address.
struct Trickler {
    int host = 0;
    std::unique_ptr<QTcpSocket> socket;
    qsizetype sent = 0;

    // A null socket counts as closed, since connectFrom returns null when it cannot connect;
    // sendOneByte then does nothing.
    bool open() const { return socket && socket->state() == QAbstractSocket::ConnectedState; }
    void sendOneByte() {
        if (open() && sent < kEndlessHead.size()) socket->write(kEndlessHead.mid(sent++, 1));
    }
};

// The ten seconds run from the start of a head and are not renewed by new bytes. Eight trickling
// heads are dropped at that limit, while a connection that has already had an answer and waits for
// its next request stays.
TEST_F(TransferServerTest, HeadsThatNeverFinishAreDroppedAfterTenSeconds) {
    // A connection between answers keeps the long idle limit.
    auto kept = connectFrom(10, port_);
    ASSERT_TRUE(kept);
    QByteArray first = requestText(target("/xfer/file", kKey, kDst, "quill.exe"), {tokenHeader()});
    // Without this line the server keeps the connection open after the answer, which the last part
    // of the test needs.
    first.replace("connection: close\r\n", "");
    kept->write(first);
    QByteArray raw;
    ASSERT_TRUE(waitUntil([&] {
        raw += kept->readAll();
        return raw.endsWith("MZ-quill");
    }));

    std::vector<Trickler> heads;
    for (int i = 0; i < 8; ++i) {
        heads.push_back({2, connectFrom(2, port_)});
        ASSERT_TRUE(heads.back().socket);
    }
    // Eight heads and the kept connection. Waiting until all nine are accepted starts their time
    // before the clock moves.
    ASSERT_TRUE(waitUntil([&] { return server_->openConnections() == 9; }));
    const auto openHeads = [&] {
        return std::count_if(heads.begin(), heads.end(),
                             [](const Trickler& t) { return t.open(); });
    };
    // A byte a second: the head keeps coming but never ends.
    for (int second = 1; second <= 9; ++second) {
        for (Trickler& t : heads) t.sendOneByte();
        // The byte must have left the client before the clock advances, otherwise the head could
        // look silent for longer than it was.
        ASSERT_TRUE(waitUntil([&] {
            return std::all_of(heads.begin(), heads.end(),
                               [](const Trickler& t) { return t.socket->bytesToWrite() == 0; });
        }));
        clock_.advance(1000);
    }
    // Gives the server time to act, so that a drop after nine seconds would show in the next
    // check.
    test::spinFor(50);
    EXPECT_EQ(openHeads(), 8);
    // One more byte just before the tenth second shows that fresh data does not extend the limit.
    for (Trickler& t : heads) t.sendOneByte();
    clock_.advance(1000);
    EXPECT_TRUE(waitUntil([&] { return openHeads() == 0; })) << openHeads();
    EXPECT_EQ(server_->openConnections(), 1);

    // With the ten seconds above this makes 30 s without a request, three times the limit for
    // heads.
    clock_.advance(20000);  // 30 s since its answer
    ASSERT_EQ(kept->state(), QAbstractSocket::ConnectedState);
    // The token is made after the clock moved, and this request keeps "connection: close", so the
    // wait below ends when the server closes.
    kept->write(requestText(target("/xfer/file", kKey, kDst, "data/level1.pak"), {tokenHeader()}));
    raw.clear();
    waitUntil([&] {
        raw += kept->readAll();
        return kept->state() == QAbstractSocket::UnconnectedState;
    });
    const Reply second = parseReply(raw + kept->readAll());
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(second.body, pattern(1000));
}

// When all 64 places are taken by unfinished heads, a new connection gets in at the cost of the
// oldest head, and the others are left alone.
TEST_F(TransferServerTest, TricklingHeadsFillingTheCapMakeRoomForADownload) {
    // Eight addresses, 127.0.0.2 to 127.0.0.9, eight heads each fill the sixty-four, and each
    // head that is closed comes back at once.
    std::vector<Trickler> heads;
    for (int host = 2; host <= 9; ++host) {
        for (int i = 0; i < GameTransferServer::kMaxConnectionsPerPeer; ++i) {
            heads.push_back({host, connectFrom(host, port_)});
            ASSERT_TRUE(heads.back().socket);
            // Waiting for each connection to be counted fixes the order of arrival, so
            // heads.front() is known to be the oldest.
            ASSERT_TRUE(waitUntil([&] { return server_->openConnections() == int(heads.size()); }));
        }
    }
    ASSERT_EQ(server_->openConnections(), GameTransferServer::kMaxConnections);
    const qint64 started = clock_.monotonicMs();
    Reply download;
    int attempts = 0;
    // Eleven seconds would also cover room made by the ten-second limit on heads. The check on
    // attempts further down is what shows that no such wait was needed.
    while (clock_.monotonicMs() - started <= 11000) {
        for (Trickler& t : heads) {
            // Opened again from the same address, so the pressure on the cap stays up if another
            // round is needed.
            if (!t.open()) t = {t.host, connectFrom(t.host, port_)};
            t.sendOneByte();
        }
        ++attempts;
        auto genuine = connectFrom(10, port_);
        ASSERT_TRUE(genuine);
        genuine->write(
            requestText(target("/xfer/file", kKey, kDst, "data/level1.pak"), {tokenHeader()}));
        QByteArray raw;
        waitUntil([&] {
            raw += genuine->readAll();
            return genuine->state() == QAbstractSocket::UnconnectedState;
        });
        download = parseReply(raw + genuine->readAll());
        if (download.status == 200) break;
        clock_.advance(1000);
    }
    ASSERT_EQ(download.status, 200) << "after " << attempts << " tries";
    EXPECT_EQ(download.body, pattern(1000));
    // Room was made at once, by the head that had waited longest.
    EXPECT_EQ(attempts, 1);
    EXPECT_TRUE(waitUntil([&] { return !heads.front().open(); }));
    // Exactly one head had to go; closing more than needed would fail here.
    EXPECT_TRUE(
        std::all_of(heads.begin() + 1, heads.end(), [](const Trickler& t) { return t.open(); }));
}

// The peer address alone decides, so the server need not wait for a request and the connection
// does not linger.
TEST_F(TransferServerTest, AStrangerIsAnsweredOnAcceptWithoutReading) {
    server_->peer = QStringLiteral("8.8.8.8");
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port_);
    // The system completes the handshake for a listening socket, so this blocking wait succeeds
    // although the server, which shares the event loop, has not run yet.
    ASSERT_TRUE(socket.waitForConnected(5000));
    // Nothing sent: the answer and the close come anyway.
    QByteArray raw;
    ASSERT_TRUE(waitUntil([&] {
        raw += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    }));
    raw += socket.readAll();
    EXPECT_EQ(parseReply(raw).status, 403);
    EXPECT_EQ(server_->openConnections(), 0);
}

// Two requests sent in one write must be answered in order on one connection. The second one still
// asks for the close, which ends the wait.
TEST_F(TransferServerTest, KeepsTheConnectionForTheNextRequest) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port_);
    ASSERT_TRUE(socket.waitForConnected(5000));
    QByteArray one = requestText(target("/xfer/file", kKey, kDst, "quill.exe"), {tokenHeader()});
    one.replace("connection: close\r\n", "");
    const QByteArray two = requestText(target("/xfer/file", kKey, kDst, "data/level1.pak"),
                                       {tokenHeader(), "range: bytes=990-"});
    socket.write(one + two);  // pipelined
    QByteArray raw;
    waitUntil(
        [&] {
            raw += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        10000);
    const Reply first = parseReply(raw);
    EXPECT_EQ(first.status, 200);
    EXPECT_TRUE(first.body.startsWith("MZ-quill"));
    // The first body is the 8 bytes of "MZ-quill", and what follows is the second answer with its
    // own head.
    const Reply second = parseReply(first.body.mid(8));
    EXPECT_EQ(second.status, 206);
    // From byte 990 of 1000 the last ten bytes remain.
    EXPECT_EQ(second.body, pattern(1000).mid(990));
}

// Heads that cannot be parsed get 400, including one that names HTTP/2, and one with a 20000-byte
// header gets 431. exchange returns early only because the server closes by itself, as none of
// these requests asks for it.
TEST_F(TransferServerTest, MalformedOrOversizedHeadsCloseTheConnection) {
    EXPECT_EQ(parseReply(exchange(port_, "GARBAGE\r\n\r\n")).status, 400);
    EXPECT_EQ(parseReply(exchange(port_, "GET /xfer/file HTTP/2\r\n\r\n")).status, 400);
    EXPECT_EQ(
        parseReply(exchange(port_, "GET /x HTTP/1.1\r\nx: " + QByteArray(20000, 'a') + "\r\n\r\n"))
            .status,
        431);
    EXPECT_EQ(server_->requestsInProgress(), 0);
}

// Sends 300 MiB and checks that the file passes through in pieces: the growth in memory and the
// bytes queued on the socket must both stay far below the file's size.
TEST_F(TransferServerTest, StreamsALargeFileWithAFewMiBQueued) {
    const qint64 size = 300ll << 20;
    ASSERT_TRUE(sparseFile(game_ + "/huge.pak", size));
    QTcpSocket socket;
    // A bounded buffer makes the client read at its own pace, so the server has to hold back
    // instead of pushing the whole file into memory.
    socket.setReadBufferSize(1 << 20);
    socket.connectToHost(QHostAddress::LocalHost, port_);
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write(requestText(target("/xfer/file", kKey, kDst, "huge.pak"),
                             {tokenHeader(), "range: bytes=0-"}));

    const qint64 residentBefore = quillarene::test::processMemoryKiB("VmRSS");
    QByteArray head;
    qint64 body = 0;
    bool nonZero = false;
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] {
        QByteArray chunk = socket.readAll();
        // Until the blank line has been seen, chunks gather in head, because it may arrive in
        // pieces. The rest of that chunk is the first of the body, and head is cut after the blank
        // line so that parseReply can read it later.
        if (!head.contains("\r\n\r\n")) {
            head += chunk;
            const qsizetype end = head.indexOf("\r\n\r\n");
            if (end < 0) return;
            chunk = head.mid(end + 4);
            head.truncate(end + 4);
        }
        body += chunk.size();
        // The sparse file reads as zeros, so any other byte means that something foreign got into
        // the body.
        nonZero = nonZero || chunk.count('\0') != chunk.size();
    });
    // The loop ends when the server closes after the answer, or after 60 s, in which case the size
    // check fails instead of the test hanging.
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();

    const Reply r = parseReply(head);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("content-length"), QByteArray::number(size));
    EXPECT_EQ(body, size);
    EXPECT_FALSE(nonZero);
    // The bound is 64 MiB for client and server together, which a copy of the whole 300 MiB in
    // memory would exceed.
    EXPECT_LT(quillarene::test::processMemoryKiB("VmRSS") - residentBefore, 64 * 1024);
    // What waits on the socket stays within the write-ahead window plus one chunk.
    EXPECT_GT(server_->peakBytesQueued(), 0);
    EXPECT_LE(server_->peakBytesQueued(), 3 << 20);
    EXPECT_EQ(server_->requestsInProgress(), 0);
}

// Starting a running server succeeds and keeps its port, and stopping twice does no harm, so
// callers need not track the state. A failed start leaves the server not listening.
TEST_F(TransferServerTest, StartsOnceAndFailsOnATakenPort) {
    EXPECT_TRUE(server_->start());
    EXPECT_EQ(server_->serverPort(), port_);
    // The callbacks can stay empty because this server fails to start and so has no request to
    // answer.
    GameTransferServer other(kSource, {}, {});
    other.setBindAddress(QHostAddress::LocalHost);
    other.setPort(port_);
    EXPECT_FALSE(other.start());
    EXPECT_FALSE(other.isListening());
    server_->stop();
    server_->stop();
    EXPECT_FALSE(server_->isListening());
    EXPECT_EQ(server_->serverPort(), 0);
}

// Judges a folder by its path text. Windows is refused with everything below it, while Program
// Files and Users are refused themselves but not the folders inside them. Case and the direction
// of the slashes make no difference.
TEST(TransferShareableDir, RefusesRootsProtectedFoldersAndAnythingUnderWindows) {
    // Paths are judged by where Windows would take them: "Windows." loses its trailing dot and "..
    // " its space, so both are refused. A "." step is harmless in D:\Games\.\X, but any ".." is
    // refused. A short name such as PROGRA~1 is refused directly under the drive, yet a folder
    // below it passes.
    const struct {
        const char* dir;
        bool ok;
    } rows[] = {
        {"C:\\Program Files\\Game", true},
        {"D:\\Games\\X", true},
        {"D:/Games/X/", true},
        {"C:\\Users\\Public\\Games\\X", true},
        {"C:\\Windows\\Games\\X", false},
        {"c:\\WINDOWS", false},
        {"C:\\Users", false},
        {"C:\\Program Files", false},
        {"C:\\Program Files (x86)\\", false},
        {"C:\\ProgramData", false},
        {"C:\\$Recycle.Bin", false},
        {"C:\\System Volume Information", false},
        {"D:\\", false},
        {"D:", false},
        {"Games\\X", false},
        {"\\\\server\\share\\X", false},
        {"D:\\Games\\..\\Windows\\X", false},
        {"D:\\Games\\..\\..\\X", false},
        {"D:\\Games\\..", false},
        {"D:\\.\\Windows\\X", false},
        {"C:\\Windows.\\X", false},
        {"D:\\Games\\.\\X", true},
        {"D:\\Games\\.. \\Windows", false},
        {"C:\\Users::$INDEX_ALLOCATION", false},
        {"C:\\PROGRA~1", false},
        {"C:\\PROGRA~1\\Game", true},
        {"D:\\Games\\X?", false},
    };
    for (const auto& row : rows) EXPECT_EQ(isShareableDir(row.dir), row.ok) << row.dir;
}

// A Steam game takes its folder from installPath and gets an app manifest path but no launch
// entry. A local game without an installPath takes the folder of its target and gets a launch
// entry but no app manifest.
TEST(TransferShareableGame, ReadsTheLaunchItem) {
    LaunchItem steam;
    steam.id = "steam:4420";
    steam.target = "steam://rungameid/4420";
    steam.steamAppId = 4420;
    // The folder must lie directly under steamapps\common, matched without regard to case. The app
    // manifest is then found two levels up, named after steamAppId: here
    // steamapps\appmanifest_4420.acf.
    steam.installPath = "E:\\SteamLibrary\\steamapps\\Common\\Ridge Racer";
    const auto s = ShareableGame::fromItem(steam);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->dir, "E:\\SteamLibrary\\steamapps\\Common\\Ridge Racer");
    EXPECT_EQ(s->folderName, "Ridge Racer");
    EXPECT_EQ(s->acfPath, "E:\\SteamLibrary\\steamapps\\appmanifest_4420.acf");
    EXPECT_FALSE(s->launch);

    // Not directly under common, or a folder name that climbs out of it.
    for (const char* dir :
         {"E:\\SteamLibrary\\steamapps\\Ridge", "E:\\common\\Ridge\\Bin", "E:\\Ridge",
          "E:\\SteamLibrary\\steamapps\\common\\..\\..\\Other\\common\\Ridge",
          "E:\\SteamLibrary\\steamapps\\common\\Ridge\\..\\Ridge2"}) {
        steam.installPath = dir;
        EXPECT_FALSE(ShareableGame::fromItem(steam)) << dir;
    }

    LaunchItem local;
    local.id = "local:quill";
    local.target = "D:/Games/Quill/bin/Quill.exe";
    local.args = "-windowed";
    // The kind is reduced to lower-case letters without spaces or punctuation, so "Epic Games!"
    // becomes "epicgames".
    local.kind = "Epic Games!";
    local.cat = "game";
    const auto l = ShareableGame::fromItem(local);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->dir, "D:\\Games\\Quill\\bin");
    EXPECT_EQ(l->folderName, "bin");
    EXPECT_FALSE(l->acfPath);
    EXPECT_EQ(l->launch, (LaunchSpec{"Quill.exe", "-windowed", "game", "epicgames"}));

    // Once set, installPath decides the folder, so the acceptable target no longer helps.
    local.installPath = "C:\\Windows\\System32";
    EXPECT_FALSE(ShareableGame::fromItem(local));
    local.installPath.reset();
    // With neither an installPath nor a full path in the target, there is no folder to share.
    local.target = "quill";
    EXPECT_FALSE(ShareableGame::fromItem(local));
}

// The launch path is kept relative to the game folder with forward slashes, since the game will
// lie elsewhere on the destination. A target that is not strictly inside the folder gives no
// launch entry.
TEST(TransferLaunchSpec, NeedsAnExecutableInsideTheFolder) {
    LaunchItem item;
    item.target = "D:\\Games\\Quill\\Bin\\quill.exe";
    // The prefix is compared without regard to case, but the rest keeps its spelling:
    // Bin/quill.exe. Quill2 shares the letters of Quill and is still outside. Arguments of 301
    // characters are dropped whole, as a cut command line could mean something else, while a kind
    // of 30 is cut to 20. An empty cat becomes "app", and an empty kind becomes "game".
    const struct {
        const char* name;
        QString target;
        QString args;
        QString kind;
        QString cat;
        std::optional<LaunchSpec> spec;
    } rows[] = {
        {"inside", "d:\\games\\QUILL\\Bin\\quill.exe", "-x", "", "game",
         LaunchSpec{"Bin/quill.exe", "-x", "game", "game"}},
        {"long kind, app", "D:/Games/Quill/q.exe", QString(301, u'a'), QString(30, u'k'), "",
         LaunchSpec{"q.exe", "", "app", QString(20, u'k')}},
        {"outside", "D:\\Games\\Other\\q.exe", "", "", "game", std::nullopt},
        {"sibling prefix", "D:\\Games\\Quill2\\q.exe", "", "", "game", std::nullopt},
        {"climbs", "D:\\Games\\Quill\\..\\q.exe", "", "", "game", std::nullopt},
        {"not a drive path", "steam://run/1", "", "", "game", std::nullopt},
        {"the folder itself", "D:\\Games\\Quill", "", "", "game", std::nullopt},
    };
    for (const auto& row : rows) {
        item.target = row.target;
        item.args = row.args;
        item.kind = row.kind;
        item.cat = row.cat;
        // The folder is passed with a trailing backslash, which must not shift the relative path
        // or make the folder itself count as inside.
        EXPECT_EQ(launchSpecFromLaunchItem(item, "D:\\Games\\Quill\\"), row.spec) << row.name;
    }
}
