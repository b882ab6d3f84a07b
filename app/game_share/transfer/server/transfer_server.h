#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "game_share/pc_files.h"
#include "game_share/transfer/server/http_request.h"
#include "game_share/transfer/shared/share_policy.h"
#include "lan/game_transfer.h"

class QTcpServer;
class QTcpSocket;

namespace quillarene {

class Clock;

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
    static constexpr int kMaxConnections = 64;
    static constexpr int kMaxConnectionsPerPeer = 8;
    static constexpr qint64 kStallTimeoutMs = 60 * 1000;
    static constexpr qint64 kHeadTimeoutMs = 10 * 1000;

    GameTransferServer(QString sourceId, Lookup lookup, KeyProvider keyProvider,
                       QObject* parent = nullptr);
    ~GameTransferServer() override;

    // Set before start(). Port 0 picks a free port (tests).
    void setPort(quint16 port) { port_ = port; }
    void setBindAddress(const QHostAddress& address) { bindAddress_ = address; }
    void setPcFiles(PcFiles files) { files_ = std::move(files); }
    void setClock(Clock* clock);
    void setMaxManifestFiles(int max) { maxManifestFiles_ = max; }
    // Open connections in all and from one peer address; more are refused on accept.
    void setMaxConnections(int total, int perPeer) {
        maxConnections_ = total;
        maxPerPeer_ = perPeer;
    }
    // An answer whose bytes the peer stops taking for this long is dropped with its connection.
    void setStallTimeoutMs(qint64 ms) { stallTimeoutMs_ = ms; }
    // A request head not in whole this long after it began is dropped with its connection.
    void setHeadTimeoutMs(qint64 ms) { headTimeoutMs_ = ms; }

    // True when listening (also when it already was); false leaves it stopped.
    bool start();
    // Drops the listener and every open connection.
    void stop();

    bool isListening() const;
    // The bound port while listening, else 0.
    quint16 serverPort() const;
    // Requests in progress (a file request counts until its body is out).
    int requestsInProgress() const { return running_; }
    // Connections accepted and not yet closed.
    int openConnections() const { return int(connections_.size()); }
    // The most bytes ever queued on one connection's socket; bounds memory per download.
    qint64 peakBytesQueued() const { return peakQueued_; }

protected:
    // The peer's address as text; a seam for tests that need a non-LAN peer.
    virtual QString peerAddressText(const QTcpSocket& socket) const;

private:
    class Connection;
    friend class Connection;

    void onNewConnection();
    // Answers status on a connection that is not taken, without reading from it, and closes it.
    void refuseAtOnce(QTcpSocket* socket, int status);
    void forget(Connection* c);
    // Drops the connection that has waited longest for a whole head; false when every one
    // is busy with a request.
    bool makeRoom();
    bool tryAcquire();
    void release();
    // Answers one complete request head on c; returns when the answer is queued or streaming.
    void handle(Connection& c, const HttpRequestHead& request);
    void route(Connection& c, const HttpRequestHead& request);
    void serveManifest(Connection& c, const ShareableGame& game);
    void serveFile(Connection& c, const HttpRequestHead& request, const ShareableGame& game);
    qint64 nowMs() const;

    QString sourceId_;
    Lookup lookup_;
    KeyProvider keyProvider_;
    quint16 port_ = kDefaultPort;
    QHostAddress bindAddress_ = QHostAddress(QHostAddress::AnyIPv4);
    PcFiles files_;
    Clock* clock_ = nullptr;
    int maxManifestFiles_ = kMaxManifestFiles;
    int maxConnections_ = kMaxConnections;
    int maxPerPeer_ = kMaxConnectionsPerPeer;
    qint64 stallTimeoutMs_ = kStallTimeoutMs;
    qint64 headTimeoutMs_ = kHeadTimeoutMs;
    // Stamps the moments connections start waiting for a head, in order.
    quint64 waits_ = 0;
    QPointer<QTcpServer> server_;
    QSet<Connection*> connections_;
    QHash<QString, int> perPeer_;
    int running_ = 0;
    qint64 peakQueued_ = 0;
    // Manifest walks run here, off the event loop; a stop tells the running ones to give up.
    QThreadPool walkers_;
    std::shared_ptr<std::atomic<bool>> stopWalks_;
};

}  // namespace quillarene
