#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include "game_share/launch_item.h"
#include "game_share/pc_files.h"
#include "lan/game_transfer.h"

class QTcpServer;
class QTcpSocket;

namespace quillarene {

class Clock;

// What the transfer server may send for one launch item.
struct ShareableGame {
    QString dir;                       // the install folder as the launch item gives it
    QString folderName;                // its last segment, sent as the manifest's dir
    std::optional<QString> acfPath;    // Steam games: <library>\steamapps\appmanifest_<id>.acf
    std::optional<LaunchSpec> launch;  // other games: how the copy starts

    // Nothing when the item has no install folder or one that may not be shared.
    static std::optional<ShareableGame> fromItem(const LaunchItem& item);

    bool operator==(const ShareableGame&) const = default;
};

// A Windows folder that is neither a drive root, a protected top folder nor under Windows.
// ".." segments are resolved first, so "D:\Games\..\Windows\X" counts as under Windows.
bool isShareableDir(const QString& dir);

// How the copied item starts: its target relative to dir, plus args, cat and kind.
std::optional<LaunchSpec> launchSpecFromLaunchItem(const LaunchItem& item, const QString& dir);

// True when token is "<id>.<expiry>.<mac>" with the hub's MAC over this exact transfer and an
// expiry not before nowMs. An empty key never verifies: an unpaired PC shares nothing.
bool checkTransferToken(const QString& dst, const QString& key, qint64 nowMs,
                        const QString& sourceId, const QByteArray& keyBytes, const QString& token);

// The HTTP/1.1 server the cafe's other PCs copy installed games from: GET /xfer/manifest and
// GET /xfer/file, each carrying the hub's transfer token in "x-xfer-token".
class GameTransferServer : public QObject {
    Q_OBJECT
public:
    using Lookup = std::function<std::optional<ShareableGame>(const QString& key)>;
    using KeyProvider = std::function<QByteArray()>;

    static constexpr quint16 kDefaultPort = 47836;
    static constexpr int kMaxRequests = 12;
    static constexpr int kMaxManifestFiles = 300000;

    GameTransferServer(QString sourceId, Lookup lookup, KeyProvider keyProvider,
                       QObject* parent = nullptr);
    ~GameTransferServer() override;

    // Set before start(). Port 0 picks a free port (tests).
    void setPort(quint16 port) { port_ = port; }
    void setBindAddress(const QHostAddress& address) { bindAddress_ = address; }
    void setPcFiles(PcFiles files) { files_ = std::move(files); }
    void setClock(Clock* clock);
    void setMaxManifestFiles(int max) { maxManifestFiles_ = max; }

    // True when listening (also when it already was); false leaves it stopped.
    bool start();
    // Drops the listener and every open connection.
    void stop();

    bool isListening() const;
    // The bound port while listening, else 0.
    quint16 serverPort() const;
    // Requests in progress (a file request counts until its body is out).
    int requestsInProgress() const { return running_; }
    // The most bytes ever queued on one connection's socket; bounds memory per download.
    qint64 peakBytesQueued() const { return peakQueued_; }

protected:
    // The peer's address as text; a seam for tests that need a non-LAN peer.
    virtual QString peerAddressText(const QTcpSocket& socket) const;

private:
    class Connection;
    friend class Connection;
    struct Request;

    void onNewConnection();
    bool tryAcquire();
    void release();
    // Answers one complete request head on c; returns when the answer is queued or streaming.
    void handle(Connection& c, const Request& request);
    void route(Connection& c, const Request& request);
    void serveManifest(Connection& c, const ShareableGame& game);
    void serveFile(Connection& c, const Request& request, const ShareableGame& game);
    qint64 nowMs() const;

    QString sourceId_;
    Lookup lookup_;
    KeyProvider keyProvider_;
    quint16 port_ = kDefaultPort;
    QHostAddress bindAddress_ = QHostAddress(QHostAddress::AnyIPv4);
    PcFiles files_;
    Clock* clock_ = nullptr;
    int maxManifestFiles_ = kMaxManifestFiles;
    QPointer<QTcpServer> server_;
    QSet<Connection*> connections_;
    int running_ = 0;
    qint64 peakQueued_ = 0;
};

}  // namespace quillarene
