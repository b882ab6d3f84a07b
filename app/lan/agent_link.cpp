#include "lan/agent_link.h"

#include <QCoreApplication>
#include <QUrl>
#include <QWebSocket>
#include <cmath>

#include "base/json_read.h"
#include "lan/texts.h"

namespace quillarene {
namespace {

constexpr int kCloseGuardMs = 2000;

QWebSocket* newSocket(QObject* parent) {
    auto* ws = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, parent);
    // Decoding runs on the UI thread before any signature check: the bound keeps one message
    // from stalling it or filling the memory.
    ws->setMaxAllowedIncomingMessageSize(quint64(AgentLink::kMaxMessageBytes));
    ws->setMaxAllowedIncomingFrameSize(quint64(AgentLink::kMaxMessageBytes));
    return ws;
}

QUrl hubUrl(const QString& host, int port) {
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(host);
    url.setPort(port);
    url.setPath(QStringLiteral("/agent"));
    return url;
}

// A value the hub should have sent as text, turned into text.
QString asText(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::String:
            return v.toString();
        case QJsonValue::Bool:
            return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Double:
        case QJsonValue::Array:
        case QJsonValue::Object:
            return canonicalJson(v);
        default:
            return QString();
    }
}

// Runs fn from the event loop even if the link is gone by then: callers wait for it.
void deliverLater(std::function<void()> fn) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

}  // namespace

// One pairing exchange on its own socket.
class AgentLink::PairRun : public QObject {
public:
    PairRun(AgentLink* link, const QString& code, std::function<void(const PairOutcome&)> done)
        : QObject(link), link_(link), code_(code.trimmed()), done_(std::move(done)) {
        connectTimer_ = link->clock_.createTimer();
        answerTimer_ = link->clock_.createTimer();
        closeGuard_ = link->clock_.createTimer();
        for (Timer* t : {connectTimer_.get(), answerTimer_.get(), closeGuard_.get()})
            t->setSingleShot(true);
        connect(connectTimer_.get(), &Timer::timeout, this, [this] { cannotConnect(); });
        connect(answerTimer_.get(), &Timer::timeout, this,
                [this] { answer(PairOutcome::failed(texts::kPairNoAnswer)); });
        connect(closeGuard_.get(), &Timer::timeout, this, [this] { ws_->abort(); });

        ws_ = newSocket(this);
        connect(ws_, &QWebSocket::connected, this, [this] {
            opened_ = true;
            connectTimer_->stop();
            answerTimer_->start(kPairTimeoutMs);
        });
        connect(ws_, &QWebSocket::textMessageReceived, this, &PairRun::onMessage);
        connect(ws_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                [this](QAbstractSocket::SocketError error) {
                    if (!opened_)
                        cannotConnect();
                    else if (error == QAbstractSocket::RemoteHostClosedError)
                        answer(PairOutcome::failed(texts::kPairSocketClosed));
                    else
                        answer(PairOutcome::failed(texts::kPairSocketError));
                });
        connect(ws_, &QWebSocket::disconnected, this, [this] {
            if (answered_) {
                deliver();
            } else if (!opened_) {
                cannotConnect();
            } else {
                answer(PairOutcome::failed(texts::kPairSocketClosed));
            }
        });
    }

    void begin(const QString& host, int port) {
        connectTimer_->start(kConnectTimeoutMs);
        ws_->open(hubUrl(host, port));
    }

    // The link is going away: whoever waits still gets an answer.
    void abandon() {
        if (delivered_) return;
        if (!answered_) outcome_ = PairOutcome::failed(texts::kPairSocketClosed);
        answered_ = true;
        ws_->disconnect(this);
        ws_->abort();
        deliver();
    }

private:
    void onMessage(const QString& message) {
        if (answered_) return;
        const std::optional<Frame> frame = Frame::decode(message);
        if (!frame || frame->f() != QLatin1String("h")) return;
        const QString& kind = frame->y();
        const QJsonObject& d = frame->d();
        if (kind == QLatin1String("welcome")) {
            // Unsigned and outside any sequence: every welcome gets the same s = 1 frame.
            QJsonObject data{
                {"code", code_}, {"machineId", link_->machineId_}, {"name", link_->name_}};
            const Frame pairFrame(QStringLiteral("a"), 1, QStringLiteral("pair"), std::nullopt,
                                  data, std::nullopt, QString());
            if (const auto text = pairFrame.encode()) ws_->sendTextMessage(*text);
        } else if (kind == QLatin1String("paired")) {
            const QJsonValue agentId = d.value("agentId"), secret = d.value("secret"),
                             device = d.value("device");
            auto textOrEmpty = [](const QJsonValue& v) -> std::optional<QString> {
                if (v.isUndefined() || v.isNull()) return QString();
                if (v.isString()) return v.toString();
                return std::nullopt;
            };
            const auto id = textOrEmpty(agentId), sec = textOrEmpty(secret);
            // Anything but text where text belongs is not an answer; the wait goes on.
            if (!id || !sec) return;
            if (!device.isUndefined() && !device.isNull() && !device.isString()) return;
            PairOutcome out;
            out.agentId = *id;
            out.secret = *sec;
            if (device.isString()) out.device = device.toString();
            answer(out);
        } else if (kind == QLatin1String("pairFail")) {
            const QJsonValue message = d.value("message");
            answer(
                PairOutcome::failed(message.isString() ? message.toString() : texts::kPairFailed));
        }
    }

    void cannotConnect() {
        if (answered_) return;
        answered_ = true;
        outcome_ = PairOutcome::failed(texts::kPairCannotConnect);
        connectTimer_->stop();
        answerTimer_->stop();
        ws_->disconnect(this);
        ws_->abort();
        deliver();
    }

    void answer(PairOutcome outcome) {
        if (answered_) return;
        answered_ = true;
        connectTimer_->stop();
        answerTimer_->stop();
        if (outcome.agentId) {
            const std::optional<QByteArray> secret = hexDecode(outcome.secret.value_or(QString()));
            if (!secret) {
                outcome = PairOutcome::failed(texts::kPairCannotConnect);
            } else {
                link_->agentId_ = outcome.agentId;
                link_->secret_ = secret;
            }
        }
        outcome_ = outcome;
        if (ws_->state() == QAbstractSocket::UnconnectedState) {
            deliver();
            return;
        }
        closeGuard_->start(kCloseGuardMs);
        ws_->close();
    }

    void deliver() {
        if (delivered_) return;
        delivered_ = true;
        closeGuard_->stop();
        std::erase(link_->pairRuns_, this);
        if (done_) deliverLater([done = std::move(done_), outcome = outcome_] { done(outcome); });
        deleteLater();
    }

    AgentLink* link_;
    QString code_;
    std::function<void(const PairOutcome&)> done_;
    QWebSocket* ws_ = nullptr;
    std::unique_ptr<Timer> connectTimer_, answerTimer_, closeGuard_;
    bool opened_ = false;
    bool answered_ = false;
    bool delivered_ = false;
    PairOutcome outcome_;
};

AgentLink::AgentLink(QString host, int port, QString machineId, QString name,
                     AgentLinkOptions options, Clock& clock, QObject* parent)
    : QObject(parent),
      host_(std::move(host)),
      port_(port),
      machineId_(std::move(machineId)),
      name_(std::move(name)),
      agentId_(std::move(options.agentId)),
      secret_(std::move(options.secret)),
      appVersion_(std::move(options.appVersion)),
      clock_(clock),
      connectTimer_(clock.createTimer()),
      reconnectTimer_(clock.createTimer()),
      pingTimer_(clock.createTimer()),
      closeGuard_(clock.createTimer()),
      silenceTimer_(clock.createTimer()) {
    connectTimer_->setSingleShot(true);
    reconnectTimer_->setSingleShot(true);
    closeGuard_->setSingleShot(true);
    silenceTimer_->setSingleShot(true);
    connect(silenceTimer_.get(), &Timer::timeout, this, &AgentLink::onSilence);
    connect(connectTimer_.get(), &Timer::timeout, this, [this] {
        if (connecting_) failConnect(connecting_);
    });
    connect(reconnectTimer_.get(), &Timer::timeout, this, &AgentLink::connectNow);
    connect(pingTimer_.get(), &Timer::timeout, this, &AgentLink::sendPing);
    connect(closeGuard_.get(), &Timer::timeout, this, [this] {
        if (socket_) socket_->abort();
    });
}

AgentLink::~AgentLink() {
    wanted_ = false;
    disposed_ = true;
    for (QWebSocket* ws : {socket_, connecting_}) {
        if (!ws) continue;
        ws->disconnect(this);
        ws->abort();
        delete ws;
    }
    socket_ = connecting_ = nullptr;
    for (auto& [rid, login] : pending_) {
        if (login.done)
            deliverLater([done = std::move(login.done)] { done(LoginResult::hubOffline()); });
    }
    pending_.clear();
    for (PairRun* run : std::vector<PairRun*>(pairRuns_)) run->abandon();
}

void AgentLink::start() {
    if (disposed_ || !agentId_ || !secret_) return;
    wanted_ = true;
    connectNow();
}

void AgentLink::connectNow() {
    if (!wanted_ || socket_ || connecting_) return;
    setStatus(LinkStatus::connecting);
    QWebSocket* ws = newSocket(this);
    connecting_ = ws;
    connect(ws, &QWebSocket::connected, this, [this, ws] { onOpened(ws); });
    connect(ws, &QWebSocket::disconnected, this, [this, ws] { onSocketEnded(ws); });
    connect(ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, ws] { onSocketError(ws); });
    connect(ws, &QWebSocket::textMessageReceived, this, [this, ws](const QString& message) {
        if (ws == socket_) onData(message);
    });
    connectTimer_->start(kConnectTimeoutMs);
    ws->open(hubUrl(host_, port_));
}

void AgentLink::onOpened(QWebSocket* ws) {
    if (ws != connecting_) return;
    connecting_ = nullptr;
    connectTimer_->stop();
    socket_ = ws;
    closing_ = false;
    key_.reset();
    challenge_.reset();
    inSeq_.reset();
    outSeq_.reset();
    silenceTimer_->start(kSilenceLimitMs);
}

void AgentLink::onSocketEnded(QWebSocket* ws) {
    if (ws == connecting_)
        failConnect(ws);
    else if (ws == socket_)
        onClosed();
}

void AgentLink::onSocketError(QWebSocket* ws) {
    if (ws == connecting_) {
        failConnect(ws);
    } else if (ws == socket_) {
        // An error ends the connection; the end runs the close handling once.
        if (ws->state() == QAbstractSocket::UnconnectedState)
            onClosed();
        else
            ws->abort();
    }
}

void AgentLink::dropSocket(QWebSocket* ws) {
    ws->disconnect(this);
    ws->abort();
    ws->deleteLater();
}

void AgentLink::failConnect(QWebSocket* ws) {
    if (ws != connecting_) return;
    connecting_ = nullptr;
    connectTimer_->stop();
    dropSocket(ws);
    if (wanted_)
        scheduleReconnect();
    else
        setStatus(LinkStatus::disconnected);
}

void AgentLink::onClosed() {
    QWebSocket* ws = socket_;
    socket_ = nullptr;
    closing_ = false;
    if (ws) dropSocket(ws);
    closeGuard_->stop();
    pingTimer_->stop();
    silenceTimer_->stop();
    hubMs_.reset();
    key_.reset();
    for (auto& [rid, login] : pending_) {
        login.timer->stop();
        if (login.done)
            deliverLater([done = std::move(login.done)] { done(LoginResult::hubOffline()); });
    }
    pending_.clear();
    setStatus(LinkStatus::disconnected);
    if (wanted_) scheduleReconnect();
    for (auto& waiter : std::exchange(stopWaiters_, {}))
        if (waiter) QMetaObject::invokeMethod(this, std::move(waiter), Qt::QueuedConnection);
}

void AgentLink::closeSocket() {
    if (!socket_ || closing_) return;
    closing_ = true;
    key_.reset();
    closeGuard_->start(kCloseGuardMs);
    socket_->close(QWebSocketProtocol::CloseCodePolicyViolated);
}

void AgentLink::scheduleReconnect() {
    setStatus(LinkStatus::disconnected);
    reconnectTimer_->stop();
    reconnectTimer_->start(qint64(backoff_) * 1000);
    backoff_ = std::clamp(backoff_ * 2, 1, kMaxBackoffS);
}

void AgentLink::stop(std::function<void()> done) {
    wanted_ = false;
    reconnectTimer_->stop();
    pingTimer_->stop();
    silenceTimer_->stop();
    if (connecting_) {
        // An attempt still under way is dropped: a stopped link stays silent.
        QWebSocket* ws = connecting_;
        connecting_ = nullptr;
        connectTimer_->stop();
        dropSocket(ws);
    }
    key_.reset();
    if (socket_) {
        stopWaiters_.push_back(std::move(done));
        if (!closing_) {
            closing_ = true;
            closeGuard_->start(kCloseGuardMs);
            socket_->close();
        }
        return;
    }
    setStatus(LinkStatus::disconnected);
    if (done) QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
}

void AgentLink::dispose(std::function<void()> done) {
    stop([this, done = std::move(done)] {
        disposed_ = true;
        if (done) done();
    });
}

void AgentLink::onData(const QString& message) {
    if (closing_) return;
    const std::optional<Frame> frame = Frame::decode(message);
    if (!frame || frame->f() != QLatin1String("h")) return;
    // Any hub frame shows the hub alive, whatever the checks below make of it.
    silenceTimer_->start(kSilenceLimitMs);
    const QString& kind = frame->y();

    if (kind == QLatin1String("welcome")) {
        challenge_ = asText(frame->d().value("challenge"));
        if (!agentId_) return;
        if (secret_ && !challenge_->isEmpty()) {
            key_ = sessionKey(*secret_, *challenge_, *agentId_);
            send(QStringLiteral("hello"),
                 QJsonObject{{"version", appVersion_}, {"machineId", machineId_}, {"name", name_}});
        }
        return;
    }
    if (kind == QLatin1String("fatal")) {
        const QJsonValue reason = frame->d().value("reason");
        const QString text =
            (reason.isUndefined() || reason.isNull()) ? QStringLiteral("unknown") : asText(reason);
        wanted_ = false;
        reconnectTimer_->stop();
        post([this, text] { emit fatalReasons(text); });
        return;
    }
    if (!key_) return;
    // The number is used up only by a frame whose signature holds.
    if (!frame->verify(*key_) || !inSeq_.accept(frame->s())) {
        closeSocket();
        return;
    }
    dispatch(*frame);
}

void AgentLink::onSilence() {
    // A dead peer answers no close handshake: drop the connection; the redial follows as after
    // any other drop.
    if (socket_) onClosed();
}

void AgentLink::dispatch(const Frame& frame) {
    const QString& kind = frame.y();
    const QJsonObject& d = frame.d();
    if (kind == QLatin1String("state")) {
        const std::optional<AgentState> state = AgentState::fromJson(d);
        if (!state) return;
        backoff_ = 1;
        setStatus(LinkStatus::online);
        startPing();
        post([this, s = *state] { emit states(s); });
    } else if (kind == QLatin1String("config")) {
        const std::optional<HubConfig> config = HubConfig::fromJson(d);
        if (!config) return;
        post([this, c = *config] { emit configs(c); });
    } else if (kind == QLatin1String("command")) {
        post([this, d] { emit commands(d); });
    } else if (kind == QLatin1String("pong")) {
        const QJsonValue t = d.value("t");
        if (!isJsonInteger(t)) return;
        const double ms = double(nowMicros() - t.toVariant().toLongLong()) / 1000.0;
        if (ms >= 0 && ms < 60000) hubMs_ = std::llround(ms);
    } else if (kind == QLatin1String("loginResult")) {
        if (!frame.r()) return;
        const std::optional<LoginResult> result = LoginResult::fromJson(d);
        // An unreadable answer leaves the login waiting; its time-out ends it.
        if (!result) return;
        answerLogin(*frame.r(), *result);
    }
}

void AgentLink::startPing() {
    if (pingTimer_->isActive()) return;
    sendPing();
    pingTimer_->start(kPingIntervalMs);
}

void AgentLink::sendPing() { send(QStringLiteral("ping"), QJsonObject{{"t", nowMicros()}}); }

qint64 AgentLink::nowMicros() const { return clock_.now().toMSecsSinceEpoch() * 1000; }

void AgentLink::send(const QString& kind, const QJsonObject& data,
                     const std::optional<QString>& rid) {
    sendWire(kind, WireJson::fromJsonValue(data), rid);
}

void AgentLink::sendWire(const QString& kind, const WireJson& data,
                         const std::optional<QString>& rid) {
    if (!key_) return;
    const qint64 s = outSeq_.next();
    const Frame frame = Frame(QStringLiteral("a"), s, kind, rid, data, agentId_).signedWith(*key_);
    if (!socket_) return;
    if (const std::optional<QString> text = frame.encode()) socket_->sendTextMessage(*text);
}

bool AgentLink::sendEvent(const QString& kind, const QJsonObject& data) {
    return sendWireEvent(kind, WireJson::fromJsonValue(data));
}

bool AgentLink::sendWireEvent(const QString& kind, const WireJson& data) {
    if (status_ != LinkStatus::online) return false;
    WireJson event = WireJson::object();
    event.add(QStringLiteral("kind"), WireJson::fromString(kind));
    event.add(QStringLiteral("data"), data);
    sendWire(QStringLiteral("event"), event);
    return true;
}

void AgentLink::logout() { send(QStringLiteral("logout"), QJsonObject{}); }

void AgentLink::login(const QString& ticket, std::function<void(const LoginResult&)> done) {
    if (status_ != LinkStatus::online) {
        if (done) deliverLater([done = std::move(done)] { done(LoginResult::hubOffline()); });
        return;
    }
    ++requestCounter_;
    const QString rid = QStringLiteral("r") + QString::number(requestCounter_);
    PendingLogin& entry = pending_[rid];
    entry.done = std::move(done);
    entry.timer = clock_.createTimer();
    entry.timer->setSingleShot(true);
    connect(entry.timer.get(), &Timer::timeout, this,
            [this, rid] { answerLogin(rid, LoginResult::hubOffline()); });
    entry.timer->start(kLoginTimeoutMs);
    send(QStringLiteral("login"), QJsonObject{{"ticket", ticket}}, rid);
}

void AgentLink::answerLogin(const QString& rid, const LoginResult& result) {
    const auto it = pending_.find(rid);
    if (it == pending_.end()) return;
    auto done = std::move(it->second.done);
    // The timer may be the one firing right now: let it go from the event loop.
    it->second.timer->stop();
    it->second.timer.release()->deleteLater();
    pending_.erase(it);
    if (done) deliverLater([done = std::move(done), result] { done(result); });
}

void AgentLink::pair(const QString& code, std::function<void(const PairOutcome&)> done) {
    auto* run = new PairRun(this, code, std::move(done));
    pairRuns_.push_back(run);
    run->begin(host_, port_);
}

void AgentLink::setStatus(LinkStatus status) {
    if (status_ == status) return;
    status_ = status;
    post([this, status] { emit statuses(status); });
}

// Signals leave from the event loop and stop with dispose.
void AgentLink::post(std::function<void()> fn) {
    QMetaObject::invokeMethod(
        this,
        [this, fn = std::move(fn)] {
            if (!disposed_) fn();
        },
        Qt::QueuedConnection);
}

}  // namespace quillarene
