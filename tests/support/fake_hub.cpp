/*
 * Plays the hub's end of a WebSocket link for one agent at a time. A new connection replaces the
 * current one and starts with an empty session key and fresh sequence counters; a welcome that
 * carries a challenge then sets the key. From there incoming text is kept raw, decoded, checked
 * against key and sequence, recorded, and only then answered or handed to the test. Everything
 * outgoing ends in sendText(), which the silent flag can mute.
 */
#include "support/fake_hub.h"

#include <QWebSocket>
#include <QWebSocketServer>

namespace quillarene::test {

FakeHub::FakeHub(QString agentId, QByteArray secret, QObject* parent)
    : QObject(parent), agentId_(std::move(agentId)), secret_(std::move(secret)) {
    server_ =
        new QWebSocketServer(QStringLiteral("fake-hub"), QWebSocketServer::NonSecureMode, this);
    connect(server_, &QWebSocketServer::newConnection, this, &FakeHub::onNewConnection);
}

FakeHub::~FakeHub() {
    if (client_) client_->abort();
    server_->close();
}

bool FakeHub::listen() { return server_->listen(QHostAddress::LocalHost, 0); }

quint16 FakeHub::port() const { return server_->serverPort(); }

bool FakeHub::hasClient() const {
    return client_ && client_->state() == QAbstractSocket::ConnectedState;
}

QList<Frame> FakeHub::framesOf(const QString& kind) const {
    QList<Frame> out;
    for (const Frame& f : frames_)
        if (f.y() == kind) out.append(f);
    return out;
}

void FakeHub::onNewConnection() {
    while (QWebSocket* ws = server_->nextPendingConnection()) {
        // The server hands the socket over as its own child. The hub takes it, and deleteLater on
        // disconnect ends it, after which the QPointer client_ reads as null.
        ws->setParent(this);
        ++connections_;
        lastPath_ = ws->requestUrl().path();
        if (client_) client_->abort();
        client_ = ws;
        key_.clear();
        inSeq_.reset();
        outSeq_ = 0;
        // Text still arriving from a replaced socket is dropped, so it cannot be checked against
        // the new connection's key.
        connect(ws, &QWebSocket::textMessageReceived, this, [this, ws](const QString& m) {
            if (ws == client_) onMessage(m);
        });
        connect(ws, &QWebSocket::disconnected, ws, &QObject::deleteLater);
        if (welcomeData) sendWelcome(*welcomeData);
    }
}

void FakeHub::onMessage(const QString& message) {
    raw_.append(message);
    const std::optional<Frame> frame = Frame::decode(message);
    if (!frame) return;
    // Unsigned pairing frames carry no signature; everything after the welcome must.
    if (!key_.isEmpty() && frame->y() != QLatin1String("pair")) {
        // A wrong signature stops the test before the sequence guard sees the number. A bad frame
        // is counted but still recorded and passed on below.
        if (!frame->verify(key_) || !inSeq_.accept(frame->s())) ++badFrames_;
    }
    frames_.append(*frame);
    if (frame->y() == QLatin1String("hello") && stateOnHello)
        sendSigned(QStringLiteral("state"), QJsonObject{{"mode", "active"}, {"rem", 3600}});
    // Presence is tested, not value: a shift of 0 still answers. With t 1000 and a shift of 250
    // the pong carries 1250.
    if (frame->y() == QLatin1String("ping") && pongShiftUs) {
        const qint64 t = frame->d().value("t").toVariant().toLongLong();
        sendSigned(QStringLiteral("pong"), QJsonObject{{"t", t + *pongShiftUs}});
    }
    if (onFrame) onFrame(*frame);
    emit frameReceived(*frame);
}

void FakeHub::sendWelcome(const QJsonObject& data) {
    const QJsonValue challenge = data.value("challenge");
    // A later welcome replaces the key; the agent's sequence numbers run on.
    if (challenge.isString() && !challenge.toString().isEmpty())
        key_ = sessionKey(secret_, challenge.toString(), agentId_);
    sendUnsigned(QStringLiteral("welcome"), data);
}

void FakeHub::sendSigned(const QString& kind, const QJsonObject& data,
                         const std::optional<QString>& rid, std::optional<qint64> seq) {
    // A given seq leaves outSeq_ alone: after frames 1 and 2, sending with seq 1 repeats that
    // number, and the next ordinary frame gets 3.
    const qint64 s = seq ? *seq : ++outSeq_;
    const Frame frame = Frame(QStringLiteral("h"), s, kind, rid, data).signedWith(key_);
    sendText(*frame.encode());
}

void FakeHub::sendUnsigned(const QString& kind, const QJsonObject& data) {
    sendText(*Frame(QStringLiteral("h"), 0, kind, std::nullopt, data).encode());
}

void FakeHub::sendText(const QString& text) {
    if (client_ && !silent) client_->sendTextMessage(text);
}

void FakeHub::closeClient() {
    if (client_) client_->close();
}

void FakeHub::abortClient() {
    if (client_) client_->abort();
}

}  // namespace quillarene::test
