/*
 * Runs one discovery round over UDP: a datagram goes out to the target, replies gather in hubs_
 * until a single-shot timer fires, and then the finished signal carries the list. A failed bind or
 * send ends the round early through the same finish(), with an empty list. started_ and finished_
 * make start() and finish() one-time steps, so a second round needs a new object. discoverHubs
 * wraps this in an object that deletes itself once it has reported.
 */
#include "lan/discovery.h"

#include <QNetworkDatagram>
#include <QPointer>
#include <QUdpSocket>

#include "base/text_match.h"

namespace quillarene {

std::optional<DiscoveredHub> parseHubReply(const QByteArray& datagram, const QString& sender) {
    const QString text = QString::fromUtf8(datagram);
    const QStringList parts = text.split(u'|');
    if (parts.size() < 3 || parts[0] != QLatin1String("QUILLARENE-HUB")) return std::nullopt;
    if (!isSignedDecimal(parts[1])) return std::nullopt;
    bool ok = false;
    const int port = parts[1].toInt(&ok);
    if (!ok) return std::nullopt;
    // The name is everything after the second bar, joined again: QUILLARENE-HUB|80|a|b gives port
    // 80 and the name a|b.
    return DiscoveredHub{sender, port, parts.mid(2).join(u'|')};
}

HubDiscovery::HubDiscovery(DiscoveryTarget target, Clock& clock, QObject* parent)
    : QObject(parent), target_(std::move(target)), clock_(clock), timer_(clock.createTimer()) {
    timer_->setSingleShot(true);
    connect(timer_.get(), &Timer::timeout, this, &HubDiscovery::finish);
}

HubDiscovery::~HubDiscovery() = default;

void HubDiscovery::start() {
    if (started_) return;
    started_ = true;
    socket_ = new QUdpSocket(this);
    if (!socket_->bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
        finish();
        return;
    }
    connect(socket_, &QUdpSocket::readyRead, this, &HubDiscovery::readReplies);
    // Qt turns broadcast on for every UDP socket; the datagram goes out once.
    const QByteArray datagram(kDiscoverDatagram);
    if (socket_->writeDatagram(datagram, target_.address, target_.port) != datagram.size()) {
        finish();
        return;
    }
    timer_->start(kCollectMs);
}

void HubDiscovery::readReplies() {
    // One readyRead can stand for several datagrams, so the queue is drained here.
    while (socket_ && socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram();
        if (!datagram.isValid()) break;
        ++datagramsRead_;
        bool isIpv4 = false;
        const quint32 ipv4 = datagram.senderAddress().toIPv4Address(&isIpv4);
        if (!isIpv4) continue;
        const QString sender = QHostAddress(ipv4).toString();
        const std::optional<DiscoveredHub> hub = parseHubReply(datagram.data(), sender);
        if (!hub) continue;
        auto it = std::find_if(hubs_.begin(), hubs_.end(),
                               [&](const DiscoveredHub& h) { return h.address == sender; });
        // A repeat answer replaces its entry in place, which keeps the first-answer order and
        // still works once kMaxHubs is reached.
        if (it != hubs_.end())
            *it = *hub;
        else if (hubs_.size() < kMaxHubs)
            hubs_.append(*hub);
    }
}

void HubDiscovery::finish() {
    if (finished_) return;
    finished_ = true;
    timer_->stop();
    if (socket_) {
        socket_->close();
        socket_->deleteLater();
        socket_ = nullptr;
    }
    // The signal waits for the event loop, so a failure inside start() is not reported before
    // start() returns. The queued call is dropped if this object is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { emit finished(hubs_); }, Qt::QueuedConnection);
}

void discoverHubs(QObject* context, std::function<void(const QList<DiscoveredHub>&)> done,
                  DiscoveryTarget target, Clock& clock) {
    auto* discovery = new HubDiscovery(std::move(target), clock, context);
    QObject::connect(discovery, &HubDiscovery::finished, discovery,
                     [discovery, done = std::move(done)](const QList<DiscoveredHub>& hubs) {
                         discovery->deleteLater();
                         if (done) done(hubs);
                     });
    discovery->start();
}

}  // namespace quillarene
