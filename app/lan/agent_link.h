#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "lan/frame.h"
#include "lan/models.h"

class QWebSocket;

namespace quillarene {

// The hub connection's status; the rest of the agent only asks for online.
enum class LinkStatus { disconnected, connecting, online };

// The result of pairing: agentId (with secret and device) on success, error otherwise.
struct PairOutcome {
    std::optional<QString> agentId;
    std::optional<QString> secret;  // hex text as the hub sent it
    std::optional<QString> device;
    std::optional<QString> error;  // Persian sentence for the staff

    static PairOutcome failed(const QString& error) {
        PairOutcome out;
        out.error = error;
        return out;
    }

    bool operator==(const PairOutcome&) const = default;
};

struct AgentLinkOptions {
    std::optional<QString> agentId;
    std::optional<QByteArray> secret;
    QString appVersion = QStringLiteral("1.0.0");
};

// The agent's one WebSocket link to the cafe hub (ws://host:port/agent): answers the hub's
// challenge, signs what it sends, checks signature and sequence of what the hub sends, pings,
// reconnects after 1, 2, 4, 8, 10 ... seconds, and turns the hub's messages into signals.
// Signals are delivered from the event loop, after the code that caused them has returned.
class AgentLink : public QObject {
    Q_OBJECT
public:
    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr int kPingIntervalMs = 10000;
    static constexpr int kLoginTimeoutMs = 15000;
    static constexpr int kPairTimeoutMs = 12000;
    static constexpr int kMaxBackoffS = 10;
    // A hub that sends no frame at all for three ping periods is taken for dead: a hung hub
    // can keep the TCP connection open for ever.
    static constexpr int kSilenceLimitMs = 3 * kPingIntervalMs;
    // Hub messages are small; a larger one is refused before it is read.
    static constexpr qint64 kMaxMessageBytes = 4 * 1024 * 1024;

    AgentLink(QString host, int port, QString machineId, QString name,
              AgentLinkOptions options = {}, Clock& clock = SystemClock::instance(),
              QObject* parent = nullptr);
    ~AgentLink() override;

    // Connects and keeps connecting while it has an agent id and a secret; else does nothing.
    void start();
    // Ends the connection and stays stopped; done runs once the socket has closed.
    void stop(std::function<void()> done = {});
    // stop, then no signal is emitted any more; the link is not used again.
    void dispose(std::function<void()> done = {});

    LinkStatus status() const { return status_; }
    // The last measured round trip to the hub, or nothing.
    std::optional<qint64> hubMs() const { return hubMs_; }
    const std::optional<QString>& agentId() const { return agentId_; }
    const std::optional<QByteArray>& secret() const { return secret_; }
    const QString& host() const { return host_; }
    int port() const { return port_; }

    // One signed frame; silently nothing without a session key, lost without a socket.
    void send(const QString& kind, const QJsonObject& data,
              const std::optional<QString>& rid = std::nullopt);
    // The same with data built as a wire value, whose doubles stay doubles (2.0, not 2).
    void sendWire(const QString& kind, const WireJson& data,
                  const std::optional<QString>& rid = std::nullopt);
    // An "event" frame {kind, data}; false (and nothing sent) unless online.
    bool sendEvent(const QString& kind, const QJsonObject& data);
    bool sendWireEvent(const QString& kind, const WireJson& data);
    // Sends the ticket and waits up to 15 s for the hub's answer; the hub-offline answer when
    // offline, on time-out or when the link drops meanwhile. done runs from the event loop.
    void login(const QString& ticket, std::function<void(const LoginResult&)> done);
    void logout();
    // Pairs with the six-digit code on a connection of its own; on success the link's own
    // agentId and secret are set too. done runs from the event loop, exactly once.
    void pair(const QString& code, std::function<void(const PairOutcome&)> done);

signals:
    void states(const quillarene::AgentState& state);
    void configs(const quillarene::HubConfig& config);
    void statuses(quillarene::LinkStatus status);
    void commands(const QJsonObject& command);
    void fatalReasons(const QString& reason);

private:
    class PairRun;
    struct PendingLogin {
        std::unique_ptr<Timer> timer;
        std::function<void(const LoginResult&)> done;
    };

    void connectNow();
    void onOpened(QWebSocket* ws);
    void onSocketEnded(QWebSocket* ws);
    void onSocketError(QWebSocket* ws);
    void failConnect(QWebSocket* ws);
    void onClosed();
    void closeSocket();
    void scheduleReconnect();
    void onData(const QString& message);
    void onSilence();
    void dispatch(const Frame& frame);
    void startPing();
    void sendPing();
    void answerLogin(const QString& rid, const LoginResult& result);
    void setStatus(LinkStatus status);
    void post(std::function<void()> fn);
    void dropSocket(QWebSocket* ws);
    qint64 nowMicros() const;

    QString host_;
    int port_;
    QString machineId_;
    QString name_;
    std::optional<QString> agentId_;
    std::optional<QByteArray> secret_;
    QString appVersion_;
    Clock& clock_;

    LinkStatus status_ = LinkStatus::disconnected;
    QWebSocket* socket_ = nullptr;      // the open connection
    QWebSocket* connecting_ = nullptr;  // the attempt under way
    bool closing_ = false;
    std::optional<QByteArray> key_;
    std::optional<QString> challenge_;
    SeqGuard inSeq_;
    SeqGuard outSeq_;
    bool wanted_ = false;
    bool disposed_ = false;
    int backoff_ = 1;
    std::unique_ptr<Timer> connectTimer_;
    std::unique_ptr<Timer> reconnectTimer_;
    std::unique_ptr<Timer> pingTimer_;
    std::unique_ptr<Timer> closeGuard_;
    std::unique_ptr<Timer> silenceTimer_;  // restarted by every hub frame
    std::map<QString, PendingLogin> pending_;
    qint64 requestCounter_ = 0;
    std::optional<qint64> hubMs_;
    std::vector<std::function<void()>> stopWaiters_;
    std::vector<PairRun*> pairRuns_;
};

}  // namespace quillarene

Q_DECLARE_METATYPE(quillarene::LinkStatus)
