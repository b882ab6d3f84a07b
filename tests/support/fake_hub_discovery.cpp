/*
 * Records each UDP datagram that reaches a loopback socket, with its sender, and sends that sender
 * all entries of replies in list order; bind() has to succeed before port() is of use.
 */
#include "support/fake_hub_discovery.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace quillarene::test {

FakeHubResponder::FakeHubResponder(QHostAddress address, QObject* parent)
    : QObject(parent), address_(std::move(address)), socket_(new QUdpSocket(this)) {
    connect(socket_, &QUdpSocket::readyRead, this, &FakeHubResponder::read);
}

// A non-loopback address gives false without touching the socket.
bool FakeHubResponder::bind() { return address_.isLoopback() && socket_->bind(address_, 0); }

quint16 FakeHubResponder::port() const { return socket_->localPort(); }

void FakeHubResponder::sendTo(const QByteArray& datagram, const QHostAddress& to, quint16 port) {
    // Tests stay on this machine.
    if (!to.isLoopback()) return;
    socket_->writeDatagram(datagram, to, port);
}

void FakeHubResponder::read() {
    // One readyRead can stand for several datagrams, and Qt may not signal again while some stay
    // unread, so the queue is emptied.
    while (socket_->hasPendingDatagrams()) {
        const QNetworkDatagram d = socket_->receiveDatagram();
        received_.append(d.data());
        lastSender_ = d.senderAddress();
        lastSenderPort_ = quint16(d.senderPort());
        for (const QByteArray& reply : replies) sendTo(reply, lastSender_, lastSenderPort_);
    }
}

}  // namespace quillarene::test
