#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "lan/frame.h"

class QWebSocket;
class QWebSocketServer;

namespace quillarene::test {

// A cafe hub on 127.0.0.1 (port chosen by the system) that speaks the hub's side of the link:
// it challenges each new connection, checks the agent's signatures and sequence numbers, and
// sends signed or unsigned frames as the test scripts them.
class FakeHub : public QObject {
    Q_OBJECT
public:
    FakeHub(QString agentId, QByteArray secret, QObject* parent = nullptr);
    ~FakeHub() override;

    // Listens on 127.0.0.1:0; false when that fails.
    bool listen();
    quint16 port() const;

    // Script. The welcome sent to every new connection (nothing when unset).
    std::optional<QJsonObject> welcomeData = QJsonObject{{"challenge", "challenge-1"}};
    // After a valid "hello", answer with a signed active state.
    bool stateOnHello = false;
    // Answer every ping with a signed pong carrying t shifted by this many microseconds.
    std::optional<qint64> pongShiftUs;
    // A hung hub: the connection stays open and frames are still read and recorded, but
    // nothing at all is sent (no welcome, no answer). The link sends no WebSocket pings, so
    // Qt's automatic pong never speaks for it.
    bool silent = false;
    // Called for every frame the agent sends, after it has been checked and recorded.
    std::function<void(const Frame&)> onFrame;

    // What happened.
    int connections() const { return connections_; }
    bool hasClient() const;
    QString lastPath() const { return lastPath_; }
    const QList<Frame>& frames() const { return frames_; }
    QList<Frame> framesOf(const QString& kind) const;
    const QStringList& rawMessages() const { return raw_; }
    // Agent frames whose signature or sequence number was wrong.
    int badFrames() const { return badFrames_; }

    // The current connection's session key (empty before a welcome with a challenge).
    QByteArray key() const { return key_; }
    // The sequence number the next signed hub frame gets.
    qint64 nextSeq() const { return outSeq_ + 1; }

    void sendWelcome(const QJsonObject& data);
    // A signed frame with the next hub sequence number (or the given one).
    void sendSigned(const QString& kind, const QJsonObject& data,
                    const std::optional<QString>& rid = std::nullopt,
                    std::optional<qint64> seq = std::nullopt);
    void sendUnsigned(const QString& kind, const QJsonObject& data);
    void sendText(const QString& text);
    // Ends the connection with a close handshake, or drops it.
    void closeClient();
    void abortClient();

signals:
    void frameReceived(const quillarene::Frame& frame);

private:
    void onNewConnection();
    void onMessage(const QString& message);

    QString agentId_;
    QByteArray secret_;
    QWebSocketServer* server_ = nullptr;
    QPointer<QWebSocket> client_;
    int connections_ = 0;
    QString lastPath_;
    QByteArray key_;
    SeqGuard inSeq_;
    qint64 outSeq_ = 0;
    QList<Frame> frames_;
    QStringList raw_;
    int badFrames_ = 0;
};

}  // namespace quillarene::test
