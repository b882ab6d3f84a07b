#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>

class QUdpSocket;

namespace quillarene::test {

// A hub's discovery responder on a loopback address: every datagram it receives is recorded
// and answered, to its sender only, with the scripted replies.
class FakeHubResponder : public QObject {
    Q_OBJECT
public:
    explicit FakeHubResponder(QHostAddress address = QHostAddress(QHostAddress::LocalHost),
                              QObject* parent = nullptr);

    // Binds address:0; false when that fails.
    bool bind();
    quint16 port() const;

    QList<QByteArray> replies;
    const QList<QByteArray>& received() const { return received_; }
    QHostAddress lastSender() const { return lastSender_; }
    quint16 lastSenderPort() const { return lastSenderPort_; }

    // Sends one datagram from this responder to a loopback peer.
    void sendTo(const QByteArray& datagram, const QHostAddress& to, quint16 port);

private:
    void read();

    QHostAddress address_;
    QUdpSocket* socket_;
    QList<QByteArray> received_;
    QHostAddress lastSender_;
    quint16 lastSenderPort_ = 0;
};

}  // namespace quillarene::test
